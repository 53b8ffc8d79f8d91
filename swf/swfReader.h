// A cursor over the bytes of a SWF body. Every read reports running out
// instead of reading past the end; a failed read leaves zeros in its output,
// so a decoder may read a whole record and check once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace swf {

class Reader {
 public:
  Reader() = default;
  explicit Reader(std::string_view data) : data_(data) {}

  size_t Remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  size_t Pos() const { return pos_; }
  bool Failed() const { return failed_; }
  std::string_view Rest() const { return data_.substr(std::min(pos_, data_.size())); }

  bool U8(uint8_t& out) {
    AlignToByte();
    if (Remaining() < 1) return Fail(out);
    out = static_cast<uint8_t>(data_[pos_++]);
    return true;
  }
  bool U16(uint16_t& out) {
    uint8_t lo = 0, hi = 0;
    if (!U8(lo) || !U8(hi)) return Fail(out);
    out = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
  bool S16(int16_t& out) {
    uint16_t raw = 0;
    const bool ok = U16(raw);
    out = static_cast<int16_t>(raw);
    return ok;
  }
  bool U32(uint32_t& out) {
    uint16_t lo = 0, hi = 0;
    if (!U16(lo) || !U16(hi)) return Fail(out);
    out = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  // The next tag's code and body, after its header's short or long length;
  // false when the data ends before the whole tag.
  bool Tag(uint16_t& code, std::string_view& body) {
    uint16_t head = 0;
    if (!U16(head)) return false;
    code = head >> 6;
    uint32_t length = head & 0x3f;
    if (length == 0x3f && !U32(length)) return false;
    body = Bytes(length);
    return body.size() == length;
  }
  // A little-endian value of 1, 2 or 4 bytes, as a flag of its record says
  // (fonts' offsets and codes); 0 when the data ends first.
  uint32_t Sized(int bytes) {
    uint32_t value = 0;
    if (bytes == 4) {
      U32(value);
    } else if (bytes == 2) {
      uint16_t narrow = 0;
      U16(narrow);
      value = narrow;
    } else {
      uint8_t narrow = 0;
      U8(narrow);
      value = narrow;
    }
    return value;
  }
  bool Skip(size_t count) {
    AlignToByte();
    if (Remaining() < count) {
      pos_ = data_.size();
      failed_ = true;
      return false;
    }
    pos_ += count;
    return true;
  }
  // The next `count` bytes, or fewer when the data ends first.
  std::string_view Bytes(size_t count) {
    AlignToByte();
    const size_t take = std::min(count, Remaining());
    if (take < count) failed_ = true;
    std::string_view out = data_.substr(pos_, take);
    pos_ += take;
    return out;
  }
  // A zero-terminated string (the terminator is consumed, not returned).
  std::string String() {
    AlignToByte();
    std::string out;
    while (pos_ < data_.size() && data_[pos_] != '\0') out.push_back(data_[pos_++]);
    if (pos_ < data_.size()) ++pos_; else failed_ = true;
    return out;
  }

  // Unsigned bits, most significant first, starting at the current byte.
  bool Bits(unsigned count, uint32_t& out) {
    out = 0;
    if (count > 32) return Fail(out);
    for (unsigned i = 0; i < count; ++i) {
      if (pos_ >= data_.size()) return Fail(out);
      const uint8_t byte = static_cast<uint8_t>(data_[pos_]);
      out = out << 1 | ((byte >> (7 - bitPos_)) & 1u);
      if (++bitPos_ == 8) {
        bitPos_ = 0;
        ++pos_;
      }
    }
    return true;
  }
  uint32_t UB(unsigned count) {
    uint32_t out = 0;
    Bits(count, out);
    return out;
  }
  bool SignedBits(unsigned count, int32_t& out) {
    uint32_t raw = 0;
    const bool ok = Bits(count, raw);
    if (count > 0 && count < 32 && (raw >> (count - 1)) & 1u) raw |= ~0u << count;
    out = static_cast<int32_t>(raw);
    return ok;
  }
  int32_t SB(unsigned count) {
    int32_t out = 0;
    SignedBits(count, out);
    return out;
  }
  void AlignToByte() {
    if (bitPos_ != 0) {
      bitPos_ = 0;
      ++pos_;
    }
  }

 private:
  template <typename T>
  bool Fail(T& out) {
    out = 0;
    failed_ = true;
    return false;
  }

  std::string_view data_;
  size_t pos_ = 0;
  unsigned bitPos_ = 0;
  bool failed_ = false;
};

// The body of ExportAssets or SymbolClass: a count, then each character id
// with its name. `visit(name, id)` sees each whole pair; a short tag ends it.
template <class Visit>
void ReadNamedIds(Reader& r, Visit visit) {
  uint16_t count = 0;
  r.U16(count);
  for (int i = 0; i < count && !r.Failed(); ++i) {
    uint16_t id = 0;
    r.U16(id);
    std::string name = r.String();
    if (!r.Failed()) visit(std::move(name), id);
  }
}

}  // namespace swf
