// UTF-8 steps for the multibyte string actions and String methods of SWF 6
// and later (earlier movies count bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"

namespace avm1 {

// Decodes one character at `pos` and advances; a broken sequence yields its first byte.
uint32_t NextChar(std::string_view s, size_t& pos);

// Strings as scripts index them from SWF 6: UTF-16 code units. Writing
// units back turns a lone surrogate into U+FFFD.
std::vector<uint16_t> ToUtf16(std::string_view s);
std::string FromUtf16(const uint16_t* units, size_t count);
size_t Utf16Length(std::string_view s);
// Whether every byte belongs to a whole UTF-8 sequence.
bool IsValidUtf8(std::string_view s);

}  // namespace avm1
