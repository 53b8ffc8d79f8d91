#include "swf/scriptRun.h"

#include <algorithm>

#include "swf/player.h"

namespace swf {

int RunMovie(const std::shared_ptr<const Document>& movie, int ticks,
             const std::function<void(const std::string&)>& trace) {
  PlayerOutput output;
  output.trace = [&trace](std::string line) {
    std::replace(line.begin(), line.end(), '\r', '\n');  // Flash Player ends a line at each \r too
    trace(line);
  };
  Player player(movie, output);
  int played = 0;
  while (played < ticks && !player.QuitRequested()) {
    player.Tick();
    ++played;
  }
  return played;
}

}  // namespace swf
