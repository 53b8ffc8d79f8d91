// How a SWF movie stores a sound: the one-byte format of DefineSound and the
// stream heads, and the decoded samples every codec produces.
//
//   bits 7-4  codec: 0 PCM in the writer's byte order, 1 ADPCM, 2 MP3,
//             3 PCM little-endian, 4-6 Nellymoser, 11 Speex
//   bits 3-2  rate: 0 5512.5 Hz, 1 11025 Hz, 2 22050 Hz, 3 44100 Hz
//   bit  1    16-bit samples (else 8-bit; compressed codecs are always 16)
//   bit  0    stereo
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

enum class Codec : uint8_t { PcmNative = 0, Adpcm = 1, Mp3 = 2, PcmLittle = 3, Nelly16k = 4, Nelly8k = 5,
                             Nelly = 6, Speex = 11 };

// The mixer's output: 44.1 kHz, two channels, 16-bit.
inline constexpr int kOutputRate = 44100;

// No decode keeps more than this many sample frames (ten minutes at
// 44.1 kHz, about 100 MB as stereo 16-bit), whatever a movie claims.
inline constexpr size_t kMaxDecodedFrames = size_t{10} * 60 * kOutputRate;

struct Format {
  Codec codec = Codec::PcmLittle;
  uint8_t rateIndex = 3;
  bool sixteenBit = true;
  bool stereo = false;

  static Format FromByte(uint8_t byte) {
    return Format{static_cast<Codec>(byte >> 4), static_cast<uint8_t>(byte >> 2 & 3), (byte & 2) != 0,
                  (byte & 1) != 0};
  }
  double Rate() const {
    static constexpr double kRates[] = {5512.5, 11025, 22050, 44100};
    return kRates[rateIndex & 3];
  }
  int Channels() const { return stereo ? 2 : 1; }
};

// Decoded sound: interleaved signed 16-bit samples at their own rate.
struct Pcm {
  double rate = kOutputRate;
  int channels = 1;
  std::vector<int16_t> samples;

  size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
  // A sample of channel `c` (0 left, 1 right; a mono sound gives its one
  // channel for both).
  int16_t At(size_t frame, int c) const { return samples[frame * channels + (channels == 2 ? c : 0)]; }
};

}  // namespace sound
