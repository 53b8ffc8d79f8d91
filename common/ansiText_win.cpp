// The system's own ANSI rules.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "common/ansiText.h"

// Lowers the text in place by the user's code page, in chunks of at most 2^30 bytes so each
// chunk's length fits the DWORD the call takes.
void ansiLowerInPlace(std::string& text) {
  // CharLowerBuffA takes a DWORD length; pages are far below that, but stay safe.
  for (size_t done = 0; done < text.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
    CharLowerBuffA(text.data() + done, chunk);
    done += chunk;
  }
}

// Lowers a copy, so the caller's text stays as it was.
std::string ansiLowerCase(std::string_view text) {
  std::string lowered(text);
  ansiLowerInPlace(lowered);
  return lowered;
}

// The table is built once, on first use, by lowering each byte value alone; byte 0 maps to itself
// without a call.
const std::array<unsigned char, 256>& ansiLowerTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      char byte = static_cast<char>(c);
      if (c != 0) CharLowerBuffA(&byte, 1);
      t[c] = static_cast<unsigned char>(byte);
    }
    return t;
  }();
  return table;
}

// Built by appending to an empty buffer, so both forms share one path.
std::string ansiSortKey(std::string_view text) {
  std::string key;
  appendAnsiSortKey(text, key);
  return key;
}

// Two LCMapStringA calls: the first asks for the key's size, the second writes it. A failed size
// query, and empty text, leave `keys` unchanged. A failed second call trims the buffer back to
// what it held before. NORM_IGNORECASE gives texts that differ only in case the same bytes.
void appendAnsiSortKey(std::string_view text, std::string& keys) {
  // The length is passed as an int.
  if (text.size() > INT_MAX) throw std::length_error("ansiSortKey: text too long");
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  const int length = static_cast<int>(text.size());
  const int needed = LCMapStringA(LOCALE_USER_DEFAULT, flags, text.data(), length, nullptr, 0);
  if (needed <= 0) return;
  const size_t start = keys.size();
  keys.resize(start + static_cast<size_t>(needed));
  const int written = LCMapStringA(LOCALE_USER_DEFAULT, flags, text.data(), length, keys.data() + start, needed);
  keys.resize(start + static_cast<size_t>(written > 0 ? written : 0));
}

// CompareStringA answers CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2 or 3); subtracting
// CSTR_EQUAL turns these into -1, 0 or 1.
int ansiCompareText(std::string_view a, std::string_view b) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) throw std::length_error("ansiCompareText: text too long");
  const int result = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                                    b.data(), static_cast<int>(b.size()));
  return result - CSTR_EQUAL;
}
