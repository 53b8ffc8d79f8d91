// Lower-casing and case-blind comparison of the program's 8-bit text by the
// system's ANSI rules: the user's code page on Windows, Windows-1252 natively.
#pragma once

#include <array>
#include <string>
#include <string_view>

// `text` lower-cased letter by letter; the length never changes.
std::string ansiLowerCase(std::string_view text);
void ansiLowerInPlace(std::string& text);

// Each byte lower-cased on its own, for searching large texts in place.
const std::array<unsigned char, 256>& ansiLowerTable();

// The locale-aware order that ignores letter case: < 0, 0 or > 0.
int ansiCompareText(std::string_view a, std::string_view b);

// A key whose bytes compare, and hash, the way ansiCompareText compares the
// texts: equal keys for texts that compare equal.
std::string ansiSortKey(std::string_view text);
// The same key appended to `keys`, which keeps what it held: the keys of many
// texts kept in one buffer.
void appendAnsiSortKey(std::string_view text, std::string& keys);

// Blanks and control characters at both ends removed.
std::string TrimText(const std::string& text);
// Trimmed and lower-cased: the form in which names (tree nodes, categories)
// are compared.
std::string NodeKey(const std::string& text);

// Strict order for sorted containers.
struct TAnsiTextLess {
  bool operator()(std::string_view a, std::string_view b) const { return ansiCompareText(a, b) < 0; }
};
