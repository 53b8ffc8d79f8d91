// Windows-1252 rules, so the portable core behaves as on an English system.
#include "common/ansiText.h"

#include <cstdint>
#include <cstring>

const std::array<unsigned char, 256>& ansiLowerTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) t[c] = static_cast<unsigned char>(c + 32);
    t[0x8A] = 0x9A;  // S caron
    t[0x8C] = 0x9C;  // OE
    t[0x8E] = 0x9E;  // Z caron
    t[0x9F] = 0xFF;  // Y diaeresis
    return t;
  }();
  return table;
}

namespace {

// Eight bytes at a time while they are ASCII, whose only capitals are A-Z;
// the table for the rest.
void lowerBytes(char* bytes, size_t size) {
  const auto& table = ansiLowerTable();
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x80 * kOnes;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if (word & kHigh) {
      for (size_t k = i; k < i + 8; ++k) bytes[k] = static_cast<char>(table[static_cast<unsigned char>(bytes[k])]);
      continue;
    }
    // Below 0x80 no sum carries into the next byte: the high bit of each
    // says whether the byte is at least 'A', and whether it is past 'Z'.
    const uint64_t fromA = word + (0x80 - 'A') * kOnes;
    const uint64_t pastZ = word + (0x80 - 'Z' - 1) * kOnes;
    word |= (fromA & ~pastZ & kHigh) >> 2;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  for (; i < size; ++i) bytes[i] = static_cast<char>(table[static_cast<unsigned char>(bytes[i])]);
}

}  // namespace

void ansiLowerInPlace(std::string& text) { lowerBytes(text.data(), text.size()); }

std::string ansiLowerCase(std::string_view text) {
  std::string lowered(text);
  ansiLowerInPlace(lowered);
  return lowered;
}

std::string ansiSortKey(std::string_view text) { return ansiLowerCase(text); }

void appendAnsiSortKey(std::string_view text, std::string& keys) {
  const size_t start = keys.size();
  keys.append(text);
  lowerBytes(keys.data() + start, text.size());
}

int ansiCompareText(std::string_view a, std::string_view b) {
  const auto& table = ansiLowerTable();
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  size_t i = 0;
  // Identical bytes are equal in any case; addresses share long prefixes.
  while (i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
  for (; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const int x = table[static_cast<unsigned char>(a[i])];
    const int y = table[static_cast<unsigned char>(b[i])];
    if (x != y) return x - y;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
