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
