/*
 * Converts between the UTF-8 bytes strings are held in and the UTF-16 code units scripts index
 * from SWF 6. NextChar is the only decoder. ToUtf16, IsValidUtf8 and Utf16Length each step through
 * a string with it and take a one-byte step that returned 0x80 or more as a broken sequence.
 * FromUtf16 goes the other way, pairing surrogates and encoding through AppendUtf8.
 */
#include "avm1/text.h"

namespace avm1 {

uint32_t NextChar(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = byte(pos);
  // The lead byte gives the count of continuation bytes: 0xE2 gives 2. Bytes 0x80 to 0xBF give 0
  // and come back as themselves.
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  // A sequence whose last byte would lie past the end is taken as one byte.
  if (extra == 0 || pos + static_cast<size_t>(extra) >= s.size()) {
    ++pos;
    return b;
  }
  // Keeps the lead's payload bits: with 2 extra bytes the mask is 0x3F >> 2 = 0x0F.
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

std::vector<uint16_t> ToUtf16(std::string_view s) {
  std::vector<uint16_t> units;
  units.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    const uint32_t c = NextChar(s, pos);
    // A one-byte step that returned 0x80 or more is how NextChar reports a broken sequence.
    if (c >= 0x80 && pos - start == 1) {
      units.push_back(0xFFFD);  // a broken sequence
    } else if (c < 0x10000) {
      units.push_back(static_cast<uint16_t>(c));
    } else {
      // U+1F600 gives 0xF600 after the subtraction, so the pair is 0xD83D, 0xDE00.
      units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return units;
}

std::string FromUtf16(const uint16_t* units, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t u = units[i];
    const bool high = u >= 0xD800 && u < 0xDC00, low = u >= 0xDC00 && u < 0xE000;
    if (high && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      // A surrogate without its partner becomes U+FFFD, so every unit produces valid UTF-8.
      AppendUtf8(out, high || low ? 0xFFFD : u);
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    const size_t start = pos;
    if (NextChar(s, pos) >= 0x80 && pos - start == 1) return false;
  }
  return true;
}

size_t Utf16Length(std::string_view s) {
  size_t n = 0;
  // A broken byte counts as one unit, matching the single U+FFFD that ToUtf16 makes for it.
  for (size_t pos = 0; pos < s.size();) n += NextChar(s, pos) < 0x10000 ? 1 : 2;
  return n;
}

}  // namespace avm1
