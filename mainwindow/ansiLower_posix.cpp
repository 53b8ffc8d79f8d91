// Windows-1252 lower-casing, as CharLowerBuffA does on a western system.
#include "mainwindow/ansiText.h"

namespace {
unsigned char Lower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // accented capitals, not the sign x
  switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
  }
}
}  // namespace

std::string LowerAnsi(std::string text) {
  for (char& c : text) c = static_cast<char>(Lower1252(static_cast<unsigned char>(c)));
  return text;
}
