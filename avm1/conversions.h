// Number <-> string as Flash Player converts them.
#pragma once

#include <string>
#include <string_view>

namespace avm1 {

// Integral values without a point, others with at most 15 significant
// digits, exponent form below 1e-5 and from 1e15 on ("1e+21", "1.5e-7").
std::string NumberToString(double d);
// A string as a number by the movie's version. SWF 4 reads the decimal at
// the front (0 for none). Later versions read the whole string (optional
// blanks and sign, a decimal with an optional exponent) or give NaN; from
// SWF 6 also 0x hexadecimal (a sign may follow the 0x) and octal with a
// leading 0. Hexadecimal and octal wrap to 32-bit integers.
double StringToNumber(std::string_view s, int swfVersion);
// ECMAScript ToInt32 of a number (wraps modulo 2^32; NaN and infinities 0).
int32_t DoubleToInt32(double d);
bool IsBlank(char c);

}  // namespace avm1
