// Number <-> string as Flash Player converts them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "avm1/conversions.h"

using avm1::NumberToString;
using avm1::StringToNumber;

// Up to 15 significant digits: 123456789012345 prints plainly but 1e15 takes an exponent, as do
// values below 0.00001. A negative exponent has no sign padding, -0 prints 0, and 0.1 + 0.2 rounds
// to 0.3.
TEST(Avm1Conversions, NumbersPrintWithFifteenDigitsAndFlashExponents) {
  const struct { double value; const char* text; } kCases[] = {
      {0, "0"}, {-0.0, "0"}, {3, "3"}, {-7, "-7"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"}, {1e15, "1e+15"}, {1e21, "1e+21"}, {2e19, "2e+19"},
      {-2.2222222222222222e16, "-2.22222222222222e+16"}, {0.00001, "0.00001"}, {0.000001, "1e-6"},
      {5e-25, "5e-25"}, {1.5e-7, "1.5e-7"}, {123.456, "123.456"}, {-0.5, "-0.5"},
      {std::nan(""), "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
      {1.7976931348623157e308, "1.79769313486232e+308"}, {4294967295, "4294967295"},
  };
  // The expected text is streamed as the failure label.
  for (const auto& c : kCases) EXPECT_EQ(NumberToString(c.value), c.text) << c.text;
}

// The same text can read differently by version, so each case carries the SWF version it is read
// under.
TEST(Avm1Conversions, StringsReadAsNumbersByTheMovieVersion) {
  const double nan = std::nan("");
  const struct { const char* text; int version; double value; } kCases[] = {
      {"12", 8, 12}, {"  -3.5", 8, -3.5}, {"1e3", 8, 1000}, {".5", 8, 0.5}, {"5.", 8, 5}, {"+7", 8, 7},
      {"12abc", 8, nan}, {"abc", 8, nan}, {"", 8, nan}, {"   ", 8, nan}, {"1e", 8, nan}, {"-", 8, nan},
      // Hexadecimal and octal from SWF 6, wrapped to 32 bits.
      {"0x1F", 6, 31}, {"0xffffffff", 7, -1}, {"0x-10", 6, -16}, {"0xg", 6, nan}, {"010", 6, 8},
      {"-010", 6, -8}, {"019", 6, 19}, {"010.5", 6, 10.5}, {"0x10", 5, nan}, {"010", 5, 10},
      // SWF 4 reads the number at the front, and 0 where there is none.
      {"100ABC", 4, 100}, {"0x10", 4, 0}, {"true", 4, 0}, {"", 4, 0}, {" 2.5e1z", 4, 25},
  };
  for (const auto& c : kCases) {
    const double got = StringToNumber(c.text, c.version);
    // NaN is checked with isnan, since NaN never compares equal under EXPECT_EQ.
    if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(got)) << c.text << " in SWF " << c.version;
    else EXPECT_EQ(got, c.value) << c.text << " in SWF " << c.version;
  }
}

TEST(Avm1Conversions, Int32WrapsModuloTwoToThe32) {
  // Wraps modulo 2^32: 2^32 + 5 gives 5 and 2^31 gives -2^31. The fraction of -1.9 truncates
  // toward zero, and NaN and infinity give 0.
  EXPECT_EQ(avm1::DoubleToInt32(4294967296.0 + 5), 5);
  EXPECT_EQ(avm1::DoubleToInt32(2147483648.0), -2147483648);
  EXPECT_EQ(avm1::DoubleToInt32(-1.9), -1);
  EXPECT_EQ(avm1::DoubleToInt32(std::nan("")), 0);
  EXPECT_EQ(avm1::DoubleToInt32(INFINITY), 0);
}
