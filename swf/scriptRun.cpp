#include "swf/scriptRun.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/movieSound.h"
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
  sound::MovieSound sound(movie);
  player.SetFrameListener(&sound);
  player.SetScriptSounds(&sound);
  const double fps = movie->header.FramesPerSecond() > 0 ? movie->header.FramesPerSecond() : 12;
  std::vector<int16_t> heard;
  uint64_t mixed = 0;
  int played = 0;
  while (played < ticks && !player.QuitRequested()) {
    player.Tick();
    ++played;
    // The sound of one frame interval, counted from the start so it never drifts.
    const uint64_t until = static_cast<uint64_t>(std::llround(played * sound::kOutputRate / fps));
    heard.resize(2 * (until - mixed));
    sound.mixer().Mix(heard.data(), until - mixed);
    mixed = until;
    sound.DeliverFinished();
  }
  player.SetScriptSounds(nullptr);
  return played;
}

}  // namespace swf
