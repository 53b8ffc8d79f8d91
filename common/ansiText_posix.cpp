// Windows-1252 rules, so the portable core behaves as on an English system.
#include "common/ansiText.h"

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

void ansiLowerInPlace(std::string& text) {
  const auto& table = ansiLowerTable();
  for (char& c : text) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
}

std::string ansiLowerCase(std::string_view text) {
  std::string lowered(text);
  ansiLowerInPlace(lowered);
  return lowered;
}

std::string ansiSortKey(std::string_view text) { return ansiLowerCase(text); }

void appendAnsiSortKey(std::string_view text, std::string& keys) {
  const auto& table = ansiLowerTable();
  const size_t start = keys.size();
  keys.append(text);
  for (size_t i = start; i < keys.size(); ++i) keys[i] = static_cast<char>(table[static_cast<unsigned char>(keys[i])]);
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
