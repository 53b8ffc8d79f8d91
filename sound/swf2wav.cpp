// swf2wav MOVIE.swf OUT.wav [--frames N]
//
// Plays N ticks of the movie (default: its frame count) with no device and
// no clock, and writes the sound they play as a 44.1 kHz stereo 16-bit WAV
// file. Any failure prints one line to stderr and exits with 1; a usage
// mistake exits with 2.
#include <cstdio>
#include <string>

#include "sound/offline.h"
#include "sound/soundFormat.h"
#include "swf/toolInput.h"

namespace {

const char kUsage[] = "usage: swf2wav MOVIE.swf OUT.wav [--frames N]";
constexpr int kMaxTicks = 1000000;

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "swf2wav: %s\n", message.c_str());
  return code;
}

bool ParseCount(const std::string& text, int& out) {
  return swf::ParseDecimal(text, out) && out >= 1 && out <= kMaxTicks;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  int frames = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames") {
      if (i + 1 >= argc || !ParseCount(argv[++i], frames))
        return Fail("--frames needs a number from 1 to " + std::to_string(kMaxTicks), 2);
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
  if (output.empty()) return Fail(kUsage, 2);

  std::string error;
  std::shared_ptr<const swf::Document> movie = swf::LoadMovieFile(input, error);
  if (!movie) return Fail(error);
  if (frames == 0) frames = movie->header.PlayableFrames();
  if (!sound::WriteWav(output, sound::MixMovie(movie, frames), 2, sound::kOutputRate))
    return Fail("cannot write " + output);
  return 0;
}
