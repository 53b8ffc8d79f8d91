// The arithmetic between a position slider (0 to its maximum) and the frames
// of a movie, shared by every pane that shows a movie with a slider.
//
// Frames are numbered from 1, as the movie control counts them. Both ways
// round to the nearest integer with halves going to the even neighbour, and
// work on the exact ratio, so 20.5 is 20 however the operands are written.
#pragma once

#include <string_view>

namespace moviecontrol {

// value ÷ maximum × totalFrames; 0 when maximum or totalFrames is not positive.
int SliderToFrame(int value, int maximum, int totalFrames);

// currentFrame ÷ totalFrames × maximum; 0 when totalFrames is not positive.
int FrameToSlider(int currentFrame, int totalFrames, int maximum);

// numerator ÷ denominator to the nearest integer, halves to even; denominator > 0.
long long RoundHalfEven(long long numerator, long long denominator);

// A movie name the slider ignores: empty, or naming the blank "none.swf" or
// "nil.swf" (compared as written, anywhere in the name).
bool CountsAsNoMovie(std::string_view movie);

}  // namespace moviecontrol
