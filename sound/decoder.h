// Turns a sound's stored bytes into 16-bit samples: PCM, ADPCM (2 to 5 bits
// a sample) and MP3 (through libmpg123). Nellymoser and Speex are not
// decoded: their sounds stay silent.
//
// A decoder is made for one event sound or for one stream; a stream's blocks
// go through the same decoder one after another, so an MP3 stream keeps its
// decoder state (the bit reservoir) from block to block. Decoding never
// keeps more than kMaxDecodedFrames frames, whatever the data or a tag's
// sample count says, and damaged data ends the decode quietly with what came
// before it.
#pragma once

#include <memory>
#include <string_view>

#include "sound/soundFormat.h"

namespace sound {

// The ADPCM step sizes, and how the step index moves after a code of `bits`
// bits (2 to 5) by its magnitude (the code less its sign bit).
inline constexpr int kAdpcmSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
int AdpcmIndexChange(unsigned bits, uint32_t magnitude);

class Decoder {
 public:
  explicit Decoder(Format format);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool Supported() const;
  // Appends the samples `data` holds to `out`, setting its rate and channels.
  // For MP3 `data` is bare MP3 frames (the caller strips the SWF's sample
  // counts); for ADPCM it is one whole ADPCM unit (a sound or a stream block).
  void Decode(std::string_view data, Pcm& out);

 private:
  void DecodePcm(std::string_view data, Pcm& out) const;
  void DecodeAdpcm(std::string_view data, Pcm& out) const;

  struct Mp3;
  Format format_;
  std::unique_ptr<Mp3> mp3_;
};

}  // namespace sound
