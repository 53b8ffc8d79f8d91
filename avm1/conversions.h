// Number <-> string as Flash Player converts them.
#pragma once

#include <string>
#include <string_view>

namespace avm1 {

// Integral values without a point, others with at most 15 significant
// digits, exponent form below 1e-5 and from 1e15 on ("1e+21", "1.5e-7").
std::string NumberToString(double d);
// A whole string as a number: optional blanks and sign, decimal with an
// optional exponent, or 0x hex; anything else NaN. An empty string is
// `emptyValue` (0 for SWF 4, NaN after).
double StringToNumber(std::string_view s, double emptyValue);
// ECMAScript ToInt32 of a number (wraps modulo 2^32; NaN and infinities 0).
int32_t DoubleToInt32(double d);
bool IsBlank(char c);

}  // namespace avm1
