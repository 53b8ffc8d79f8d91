// Upper and lower case of one UTF-16 code unit, as Flash Player maps them
// (String's toUpperCase and toLowerCase, and names that ignore case).
#pragma once

#include <cstdint>

namespace avm1 {

uint16_t ToUpperUnit(uint16_t unit);
uint16_t ToLowerUnit(uint16_t unit);

}  // namespace avm1
