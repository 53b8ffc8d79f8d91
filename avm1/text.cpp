#include "avm1/text.h"

namespace avm1 {

uint32_t NextChar(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = byte(pos);
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0 || pos + static_cast<size_t>(extra) >= s.size()) {
    ++pos;
    return b;
  }
  uint32_t code = b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const uint8_t c = byte(pos + static_cast<size_t>(i));
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return b;
    }
    code = code << 6 | (c & 0x3F);
  }
  pos += static_cast<size_t>(extra) + 1;
  return code;
}

size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); ++n) NextChar(s, pos);
  return n;
}

size_t ByteOffset(std::string_view s, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < s.size(); ++i) NextChar(s, pos);
  return pos;
}

}  // namespace avm1
