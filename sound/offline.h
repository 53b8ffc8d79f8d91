// Playing a movie's sound without a device or a clock, for swf2wav and the
// tests: tick by tick, each tick followed by exactly the output one frame
// lasts, and the result written as a WAV file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "swf/swfDocument.h"

namespace sound {

// What `ticks` ticks of the movie play, as interleaved 44.1 kHz stereo
// samples. Tick 1 enters frame 1; tick k starts at (k - 1) / rate seconds.
std::vector<int16_t> MixMovie(const std::shared_ptr<const swf::Document>& movie, int ticks);

// A 16-bit PCM WAV file of interleaved samples; false when it cannot be written.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate);

}  // namespace sound
