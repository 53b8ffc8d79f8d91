// swfrun MOVIE.swf [--frames N]
//
// Plays the movie headless for N ticks (default: the header's frame count)
// on its own clock and prints every trace() line to stdout; a frame that
// calls fscommand("quit") is the last. Any failure prints one line to
// stderr and exits with 1; a usage mistake exits with 2.
#include <cstdio>
#include <string>

#include "swf/scriptRun.h"
#include "swf/toolInput.h"

namespace {

const char kUsage[] = "usage: swfrun MOVIE.swf [--frames N]";

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "swfrun: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input;
  int frames = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--frames") {
      if (i + 1 >= argc || !swf::ParseDecimal(argv[++i], frames)) return Fail("--frames needs a number from 0", 2);
    } else if (!arg.empty() && arg[0] == '-') {
      return Fail("unknown option " + arg + "\n" + kUsage, 2);
    } else if (input.empty()) {
      input = arg;
    } else {
      return Fail(kUsage, 2);
    }
  }
  if (input.empty()) return Fail(kUsage, 2);

  std::string error;
  std::shared_ptr<const swf::Document> movie = swf::LoadMovieFile(input, error);
  if (!movie) return Fail(error);
  if (frames < 0) frames = movie->header.PlayableFrames();
  swf::RunMovie(movie, frames, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the output");
}
