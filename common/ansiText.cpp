// The parts of the ANSI text rules that are the same on every system.
#include "common/ansiText.h"

std::string TrimText(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

std::string NodeKey(const std::string& text) { return ansiLowerCase(TrimText(text)); }
