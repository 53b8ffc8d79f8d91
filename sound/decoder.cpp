#include "sound/decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

#include "swf/swfReader.h"

namespace sound {
namespace {

constexpr int kAdpcmPacketFrames = 4096;  // the first of them is the stored initial sample

struct AdpcmChannel {
  int sample = 0;
  int index = 0;

  // One code of `bits` bits: the top bit is the sign, the others add the
  // step, half the step, a quarter... to a base of the step's last fraction.
  int16_t Next(uint32_t code, unsigned bits) {
    const uint32_t sign = 1u << (bits - 1);
    int step = kAdpcmSteps[index];
    int delta = step >> (bits - 1);
    for (uint32_t mask = sign >> 1; mask; mask >>= 1, step >>= 1)
      if (code & mask) delta += step;
    sample = std::clamp(code & sign ? sample - delta : sample + delta, -32768, 32767);
    index = std::clamp(index + AdpcmIndexChange(bits, code & (sign - 1)), 0, 88);
    return static_cast<int16_t>(sample);
  }
};

bool Full(const Pcm& out) { return out.Frames() >= kMaxDecodedFrames; }

}  // namespace

int AdpcmIndexChange(unsigned bits, uint32_t magnitude) {
  static constexpr int kIndex2[] = {-1, 2};
  static constexpr int kIndex3[] = {-1, -1, 2, 4};
  static constexpr int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
  static constexpr int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
  static constexpr const int* kTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};
  return kTables[bits - 2][magnitude];
}

// libmpg123 in feed mode: the stream's bytes go in as they come, samples
// come out at the MP3's own rate with the channel count the tag gives.
struct Decoder::Mp3 {
  mpg123_handle* handle = nullptr;
  bool open = false;

  explicit Mp3(bool stereo) {
    static std::once_flag init;
    std::call_once(init, [] { mpg123_init(); });
    handle = mpg123_new(nullptr, nullptr);
    if (!handle) return;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | (stereo ? MPG123_FORCE_STEREO : MPG123_FORCE_MONO), 0);
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    open = mpg123_open_feed(handle) == MPG123_OK;
  }
  ~Mp3() {
    if (handle) mpg123_delete(handle);
  }

  void Decode(std::string_view data, Pcm& out) {
    if (!open) return;
    if (mpg123_feed(handle, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != MPG123_OK) return;
    constexpr size_t kChunk = 1152 * 2 * 4;  // samples read per call: a few frames' worth
    while (!Full(out)) {
      const size_t at = out.samples.size();
      out.samples.resize(at + kChunk);
      size_t bytes = 0;
      const int status =
          mpg123_read(handle, reinterpret_cast<unsigned char*>(out.samples.data() + at), kChunk * 2, &bytes);
      out.samples.resize(at + bytes / 2);
      if (status == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(handle, &rate, &channels, &encoding);
        out.rate = static_cast<double>(rate);
        out.channels = channels;
      } else if (status != MPG123_OK) {
        break;  // needs more data, or the data is damaged: what came out is kept
      }
    }
    out.samples.resize(std::min(out.samples.size(), kMaxDecodedFrames * out.channels));
  }
};

Decoder::Decoder(Format format) : format_(format) {
  if (format_.codec == Codec::Mp3) mp3_ = std::make_unique<Mp3>(format_.stereo);
}

Decoder::~Decoder() = default;

bool Decoder::Supported() const {
  switch (format_.codec) {
    case Codec::PcmNative: case Codec::PcmLittle: case Codec::Adpcm: return true;
    case Codec::Mp3: return mp3_ && mp3_->open;
    default: return false;
  }
}

void Decoder::Decode(std::string_view data, Pcm& out) {
  if (out.samples.empty()) {
    out.rate = format_.Rate();
    out.channels = format_.Channels();
  }
  switch (format_.codec) {
    case Codec::PcmNative: case Codec::PcmLittle: return DecodePcm(data, out);
    case Codec::Adpcm: return DecodeAdpcm(data, out);
    case Codec::Mp3: if (mp3_) mp3_->Decode(data, out); return;
    default: return;
  }
}

// Code 0 is the authoring machine's byte order; every movie met was written
// on a little-endian one, so both codes read little-endian. 8-bit samples are
// unsigned.
void Decoder::DecodePcm(std::string_view data, Pcm& out) const {
  const size_t width = format_.sixteenBit ? 2 : 1;
  const size_t room = (kMaxDecodedFrames - std::min(out.Frames(), kMaxDecodedFrames)) * out.channels;
  const size_t count = std::min(data.size() / width / out.channels * out.channels, room);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  out.samples.reserve(out.samples.size() + count);
  for (size_t i = 0; i < count; ++i) {
    const int value = width == 2 ? static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8) : (bytes[i] - 128) << 8;
    out.samples.push_back(static_cast<int16_t>(value));
  }
}

// ADPCM: a 2-bit code size (bits - 2), then packets of 4096 frames: per
// channel a 16-bit first sample and a 6-bit step index, then the codes of
// the other 4095 frames, channels interleaved. The last packet may be short.
void Decoder::DecodeAdpcm(std::string_view data, Pcm& out) const {
  swf::Reader r(data);
  const unsigned bits = r.UB(2) + 2;
  const int channels = out.channels;
  AdpcmChannel state[2];
  while (!Full(out)) {
    for (int c = 0; c < channels; ++c) {
      int32_t first = 0;
      if (!r.SignedBits(16, first)) return;
      state[c].sample = first;
      state[c].index = static_cast<int>(r.UB(6));
      if (r.Failed()) return;
    }
    for (int c = 0; c < channels; ++c) out.samples.push_back(static_cast<int16_t>(state[c].sample));
    for (int frame = 1; frame < kAdpcmPacketFrames; ++frame) {
      int16_t decoded[2];
      for (int c = 0; c < channels; ++c) {
        uint32_t code = 0;
        if (!r.Bits(bits, code)) return;  // a short last packet ends here, mid-frame or not
        decoded[c] = state[c].Next(code, bits);
      }
      out.samples.insert(out.samples.end(), decoded, decoded + channels);
      if (Full(out)) return;
    }
  }
}

}  // namespace sound
