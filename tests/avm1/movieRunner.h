// A test-only player of a movie's main timeline: the DoAction and
// DoInitAction blocks of each frame through the VM, with a host that records
// trace lines and keeps one timeline (play, stop, goto). Enough for movies
// that exercise the language, not the display list.
#pragma once

#include <string>
#include <vector>

namespace avm1test {

struct MovieRun {
  bool loaded = false;
  std::vector<std::string> lines;
};

MovieRun RunMovie(const std::string& swfBytes, int frames);

}  // namespace avm1test
