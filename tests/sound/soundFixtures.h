// What the sound tests build their movies from: tones and sweeps made here,
// an ADPCM encoder (no packaged tool writes SWF ADPCM), MP3 files cut into
// frames, WAV files read back, and the comparison of two recordings after
// lining them up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/swf/swfBuilder.h"

namespace soundtest {

struct Samples {
  double rate = 44100;
  int channels = 1;
  std::vector<int16_t> data;  // interleaved
  size_t Frames() const { return data.size() / channels; }
};

// A sweep from `from` to `to` Hz at half full scale; a second channel sweeps
// a quarter higher, so a swapped or folded channel shows.
Samples Sweep(double rate, int channels, double seconds, double from = 300, double to = 2000);

// The format byte of the sound tags: codec << 4 | rate << 2 | 16-bit << 1 | stereo.
uint8_t FormatByte(int codec, double rate, bool sixteenBit, int channels);
// Little-endian 16-bit or unsigned 8-bit PCM.
std::string PcmBytes(const Samples& samples, bool sixteenBit);
// SWF ADPCM of `bits` (2 to 5) bits a sample, as one unit.
std::string AdpcmBytes(const Samples& samples, int bits);
// The frames of an MP3 file (tags before and between them dropped), and how
// many sample frames each holds.
struct Mp3Frame {
  std::string bytes;
  int samples = 0;
};
std::vector<Mp3Frame> Mp3Frames(const std::string& file);

// A movie of `frames` frames at `fps` whose root streams `samples` in the
// given codec (0/3 PCM, 1 ADPCM 4-bit, 2 MP3 from `mp3`), one block a frame.
std::string StreamMovie(int codec, const Samples& samples, double fps, int frames, const std::string& mp3 = "");

bool ReadWav(const std::string& bytes, Samples& out);

// How two recordings agree once the second is shifted to where it matches
// the first best (within `maxLag` frames).
struct Agreement {
  double correlation = 0;
  double levelDb = 0;  // the second's level against the first's
  long lag = 0;        // frames the second is late by
};
Agreement Compare(const Samples& a, const Samples& b, long maxLag);

}  // namespace soundtest
