/*
 * Plays a movie's sound with no device: each tick moves the player one frame, which starts that
 * frame's sounds through the MovieSound listener, then mixes exactly the output up to the tick's
 * end and delivers finished-voice calls. WriteWav puts interleaved samples behind a 44-byte RIFF
 * header.
 */
#include "sound/offline.h"

#include <cmath>
#include <fstream>

#include "sound/movieSound.h"

namespace sound {
namespace {

constexpr double kDefaultFramesPerSecond = 12;  // for a movie that gives a rate of 0

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

}  // namespace

std::vector<int16_t> MixMovie(const std::shared_ptr<const swf::Document>& movie, int ticks) {
  MovieSound sound(movie);
  swf::Player player(movie);
  player.SetFrameListener(&sound);
  const double fps = movie->header.frameRate > 0 ? movie->header.FramesPerSecond() : kDefaultFramesPerSecond;
  std::vector<int16_t> out;
  uint64_t mixed = 0;
  for (int tick = 1; tick <= ticks; ++tick) {
    if (tick == 1) player.GotoFrame(1);
    else player.NextFrame();
    // Counted from the start, so the ticks never drift from the rate.
    const uint64_t until = static_cast<uint64_t>(std::llround(tick * kOutputRate / fps));
    // At 12 frames a second, tick 1 ends at 3675 output frames and tick 2 at 7350. The buffer
    // grows by zeros, and Mix fills only the new part, starting 2 * mixed samples in.
    out.resize(2 * until);
    sound.mixer().Mix(out.data() + 2 * mixed, until - mixed);
    sound.DeliverFinished();
    mixed = until;
  }
  return out;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string head = "RIFF";
  PutLe(head, 36 + dataBytes, 4);
  head += "WAVEfmt ";
  PutLe(head, 16, 4);
  PutLe(head, 1, 2);  // PCM
  PutLe(head, channels, 2);
  PutLe(head, rate, 4);
  PutLe(head, rate * channels * 2, 4);
  PutLe(head, channels * 2, 2);
  PutLe(head, 16, 2);
  head += "data";
  PutLe(head, dataBytes, 4);
  std::string body;
  body.reserve(dataBytes);
  // Each sample goes out as two little-endian bytes, whatever the host's byte order.
  for (int16_t s : samples) PutLe(body, static_cast<uint16_t>(s), 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << head << body;
  return static_cast<bool>(file.flush());
}

}  // namespace sound
