#include "moviecontrol/sliderMath.h"

namespace moviecontrol {

long long RoundHalfEven(long long numerator, long long denominator) {
  long long quotient = numerator / denominator;
  long long remainder = numerator % denominator;
  if (remainder < 0) {  // floor division, so the remainder is in [0, denominator)
    --quotient;
    remainder += denominator;
  }
  const long long twice = 2 * remainder;
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
  return quotient;
}

int SliderToFrame(int value, int maximum, int totalFrames) {
  if (maximum <= 0 || totalFrames <= 0) return 0;
  return static_cast<int>(RoundHalfEven(static_cast<long long>(value) * totalFrames, maximum));
}

int FrameToSlider(int currentFrame, int totalFrames, int maximum) {
  if (totalFrames <= 0) return 0;
  return static_cast<int>(RoundHalfEven(static_cast<long long>(currentFrame) * maximum, totalFrames));
}

bool CountsAsNoMovie(std::string_view movie) {
  return movie.empty() || movie.find("none.swf") != std::string_view::npos ||
         movie.find("nil.swf") != std::string_view::npos;
}

}  // namespace moviecontrol
