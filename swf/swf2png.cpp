// swf2png MOVIE.swf OUT.png [--frame N] [--size WxH] [--quality low|high]
//
// Plays the movie N ticks from the start (default 1; N may pass the last
// frame, as every timeline keeps playing) and writes that picture as an RGBA
// PNG, the stage scaled to fit the size ("show all"; default: the stage size
// in pixels). Any failure prints one line to stderr
// and exits with 1; a usage mistake exits with 2.
#include <cmath>
#include <cstdio>
#include <string>

#include "swf/player.h"
#include "swf/png.h"
#include "swf/toolInput.h"

namespace {

const char kUsage[] = "usage: swf2png MOVIE.swf OUT.png [--frame N] [--size WxH] [--quality low|high]";

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "swf2png: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  int frame = 1, width = 0, height = 0;
  swf::Quality quality = swf::Quality::High;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--frame") {
      if (!hasValue || !swf::ParseDecimal(argv[++i], frame) || frame < 1) return Fail("--frame needs a number from 1", 2);
    } else if (arg == "--size") {
      const std::string value = hasValue ? argv[++i] : "";
      const size_t x = value.find('x');
      if (x == std::string::npos || !swf::ParseDecimal(value.substr(0, x), width) || !swf::ParseDecimal(value.substr(x + 1), height) ||
          width < 1 || height < 1)
        return Fail("--size needs WIDTHxHEIGHT in pixels, such as 550x400", 2);
      if (width > swf::kMaxPictureSide || height > swf::kMaxPictureSide)
        return Fail("--size is larger than " + std::to_string(swf::kMaxPictureSide) + " pixels a side", 2);
    } else if (arg == "--quality") {
      const std::string value = hasValue ? argv[++i] : "";
      if (value == "low") quality = swf::Quality::Low;
      else if (value == "high") quality = swf::Quality::High;
      else return Fail("--quality is low or high", 2);
    } else if (!arg.empty() && arg[0] == '-') {
      return Fail("unknown option " + arg + "\n" + kUsage, 2);
    } else if (input.empty()) {
      input = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      return Fail(kUsage, 2);
    }
  }
  if (input.empty() || output.empty()) return Fail(kUsage, 2);

  std::string error;
  std::shared_ptr<const swf::Document> movie = swf::LoadMovieFile(input, error);
  if (!movie) return Fail(error);
  swf::Player player(movie);
  if (width == 0) {
    width = static_cast<int>(std::lround(movie->header.frameSize.Width() / 20.0));
    height = static_cast<int>(std::lround(movie->header.frameSize.Height() / 20.0));
    if (width < 1 || height < 1) return Fail(input + " has an empty stage; give --size");
    if (width > swf::kMaxPictureSide || height > swf::kMaxPictureSide)
      return Fail(input + " has a stage larger than " + std::to_string(swf::kMaxPictureSide) +
                  " pixels a side; give a smaller --size");
  }
  for (int i = 0; i < frame; ++i) player.Tick();
  swf::Image picture;
  picture.width = width;
  picture.height = height;
  player.Render(picture, quality);
  error = swf::WritePng(output, picture);
  if (!error.empty()) return Fail(error);
  return 0;
}
