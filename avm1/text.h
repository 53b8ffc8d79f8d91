// UTF-8 steps for the multibyte string actions and String methods of SWF 6
// and later (earlier movies count bytes).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace avm1 {

// Decodes one character at `pos` and advances; a broken sequence yields its first byte.
uint32_t NextChar(std::string_view s, size_t& pos);
size_t CharCount(std::string_view s);
// Byte offset of character `index` (clamped to the end).
size_t ByteOffset(std::string_view s, size_t index);

}  // namespace avm1
