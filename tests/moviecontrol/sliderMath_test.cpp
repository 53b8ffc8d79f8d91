/*
 * Checks the slider maths: converting a slider position to a frame number and back, both rounding
 * exact halves to the even neighbour, plus the test for movie names that count as no movie.
 * RoundHalfEven(n, d) rounds the quotient n / d, so 5 / 2 gives 2 and 7 / 2 gives 4, and negative
 * halves round the same way, to -2 and -4.
 */
#include "moviecontrol/sliderMath.h"

#include <gtest/gtest.h>

using namespace moviecontrol;

TEST(SliderMath, SliderToFrameRoundsHalvesToEven) {
  struct Case { int value, maximum, frames, expected; };
  // The frame is value * frames / maximum, so 50 * 41 / 100 = 20.5 gives 20. A zero maximum or
  // zero frames gives 0.
  const Case cases[] = {
      {50, 100, 41, 20},   // 20.5
      {50, 100, 45, 22},   // 22.5
      {50, 100, 43, 22},   // 21.5
      {75, 100, 10, 8},    // 7.5
      {30, 100, 5, 2},     // 1.5, where 0.3 * 5 in doubles is just below
      {10, 100, 5, 0},     // 0.5
      {0, 100, 41, 0},
      {100, 100, 41, 41},
      {33, 100, 41, 14},   // 13.53
      {50, 100, 0, 0},     // nothing loaded
      {50, 0, 41, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SliderToFrame(c.value, c.maximum, c.frames), c.expected)
        << c.value << "/" << c.maximum << " of " << c.frames;
}

TEST(SliderMath, FrameToSliderRoundsHalvesToEven) {
  struct Case { int frame, frames, maximum, expected; };
  // The position is frame * maximum / frames, so 20 * 100 / 41 = 48.78 gives 49, and zero frames
  // gives 0.
  const Case cases[] = {
      {30, 120, 100, 25},
      {10, 40, 100, 25},
      {1, 200, 100, 0},    // 0.5
      {3, 200, 100, 2},    // 1.5
      {41, 41, 100, 100},
      {20, 41, 100, 49},   // 48.78
      {5, 0, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrameToSlider(c.frame, c.frames, c.maximum), c.expected)
        << c.frame << " of " << c.frames;
}

TEST(SliderMath, RoundHalfEvenOnBothSidesOfZero) {
  EXPECT_EQ(RoundHalfEven(5, 2), 2);
  EXPECT_EQ(RoundHalfEven(7, 2), 4);
  EXPECT_EQ(RoundHalfEven(-5, 2), -2);
  EXPECT_EQ(RoundHalfEven(-7, 2), -4);
  EXPECT_EQ(RoundHalfEven(-4, 3), -1);
  EXPECT_EQ(RoundHalfEven(8, 3), 3);
}

TEST(SliderMath, BlankMovieNamesCountAsNoMovie) {
  // Empty names, and names whose file part is none.swf or nil.swf (even before a query string),
  // count as no movie. The match is case-sensitive.
  EXPECT_TRUE(CountsAsNoMovie(""));
  EXPECT_TRUE(CountsAsNoMovie("C:\\Reelkeep\\none.swf"));
  EXPECT_TRUE(CountsAsNoMovie("none.swf"));
  EXPECT_TRUE(CountsAsNoMovie("http://example.com/nil.swf?x=1"));
  EXPECT_FALSE(CountsAsNoMovie("C:\\movies\\intro.swf"));
  EXPECT_FALSE(CountsAsNoMovie("aaa"));
  EXPECT_FALSE(CountsAsNoMovie("NONE.SWF"));  // compared as written
}
