// Reads an action's data bytes; running out gives zeros and sets `failed`,
// so a decoder reads a whole record and checks once.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace avm1 {

class Operands {
 public:
  explicit Operands(std::string_view data) : d_(data) {}
  bool failed = false;
  size_t Remaining() const { return d_.size() - pos_; }
  size_t Pos() const { return pos_; }

  uint8_t U8() {
    if (pos_ >= d_.size()) return Fail();
    return static_cast<uint8_t>(d_[pos_++]);
  }
  uint16_t U16() {
    const uint8_t lo = U8(), hi = U8();
    return static_cast<uint16_t>(lo | hi << 8);
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    const uint32_t lo = U16(), hi = U16();
    return lo | hi << 16;
  }
  float F32() {
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // SWF stores a double as its high word first, each word little-endian.
  double F64() {
    const uint64_t hi = U32(), lo = U32();
    const uint64_t bits = hi << 32 | lo;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  std::string_view String() {
    const size_t start = pos_;
    while (pos_ < d_.size() && d_[pos_] != '\0') ++pos_;
    const std::string_view s = d_.substr(start, pos_ - start);
    if (pos_ < d_.size()) ++pos_;
    else failed = true;
    return s;
  }

 private:
  uint8_t Fail() {
    failed = true;
    return 0;
  }
  std::string_view d_;
  size_t pos_ = 0;
};

}  // namespace avm1
