/*
 * Builds the signals and files the sound tests need, then scores what comes back. Synthesized
 * sweeps, or samples read from WAV files, are encoded as raw PCM or as ADPCM that tracks the
 * decoder's own prediction, or MP3 files are cut into frames. StreamMovie spreads any of these
 * over movie frames as stream blocks under a packed format byte. Compare lines decoded output up
 * with its source at the lag of best normalized correlation and reports the level difference.
 */
#include "tests/sound/soundFixtures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound/decoder.h"

namespace soundtest {

using namespace moviecontroltest;

namespace {

// Reads a little-endian value of up to 4 bytes from the last byte down, so 0x34 0x12 gives 0x1234;
// callers keep at + bytes within s.
uint32_t Le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes; i-- > 0;) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

}  // namespace

Samples Sweep(double rate, int channels, double seconds, double from, double to) {
  Samples out;
  out.rate = rate;
  out.channels = channels;
  const size_t frames = static_cast<size_t>(rate * seconds);
  double phase[2] = {0, 0};
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / frames;
    for (int c = 0; c < channels; ++c) {
      // The frequency rises linearly from `from` toward `to`, the right channel 1.25 times higher;
      // accumulating the phase keeps the wave continuous as frequency changes.
      const double freq = (from + (to - from) * t) * (c ? 1.25 : 1);
      phase[c] += 2 * std::numbers::pi * freq / rate;
      out.data.push_back(static_cast<int16_t>(16000 * std::sin(phase[c])));
    }
  }
  return out;
}

uint8_t FormatByte(int codec, double rate, bool sixteenBit, int channels) {
  // Codec 3 at 44100 Hz, 16-bit stereo packs as 0x30 | 0x0c | 2 | 1 = 0x3f.
  const int index = rate < 8000 ? 0 : rate < 16000 ? 1 : rate < 32000 ? 2 : 3;
  return static_cast<uint8_t>(codec << 4 | index << 2 | (sixteenBit ? 2 : 0) | (channels == 2 ? 1 : 0));
}

std::string PcmBytes(const Samples& samples, bool sixteenBit) {
  std::string out;
  for (int16_t s : samples.data) {
    if (sixteenBit) U16(out, static_cast<uint16_t>(s));
    else out.push_back(static_cast<char>((s >> 8) + 128));
  }
  return out;
}

// Each code is the best the decoder can reach from its last value, so the
// encoder runs the decoder's own steps alongside.
std::string AdpcmBytes(const Samples& samples, int bits) {
  BitWriter out;
  // The first two bits hold the code size less two, 0 to 3 for 2- to 5-bit codes.
  out.Put(bits - 2, 2);
  const int channels = samples.channels;
  const size_t frames = samples.Frames();
  int predicted[2] = {0, 0}, index[2] = {0, 0};
  for (size_t f = 0; f < frames; ++f) {
    // Every 4096 frames a packet header carries the exact sample and the step index per channel;
    // that frame gets no code, and the index carries on across packets.
    if (f % 4096 == 0) {
      for (int c = 0; c < channels; ++c) {
        predicted[c] = samples.data[f * channels + c];
        index[c] = std::min(index[c], 63);  // six bits hold the first index
        out.Put(static_cast<uint16_t>(predicted[c]), 16);
        out.Put(index[c], 6);
      }
      continue;
    }
    for (int c = 0; c < channels; ++c) {
      const int target = samples.data[f * channels + c];
      int step = sound::kAdpcmSteps[index[c]];
      int diff = target - predicted[c];
      uint32_t code = 0;
      const uint32_t sign = 1u << (bits - 1);
      if (diff < 0) {
        code = sign;
        diff = -diff;
      }
      // Delta starts at the smallest step fraction and each lower bit halves the step: 4-bit, step
      // 16, diff +23 sets the bits for 16 and 4, code 5, delta 2 + 16 + 4 = 22.
      int delta = step >> (bits - 1);
      for (uint32_t mask = sign >> 1; mask; mask >>= 1, step >>= 1) {
        if (diff >= step) {
          code |= mask;
          diff -= step;
          delta += step;
        }
      }
      // Prediction and index change exactly as in the decoder, the index by the magnitude bits
      // only, so the next code starts from the value the decoder reaches.
      predicted[c] = std::clamp(code & sign ? predicted[c] - delta : predicted[c] + delta, -32768, 32767);
      index[c] = std::clamp(index[c] + sound::AdpcmIndexChange(bits, code & (sign - 1)), 0, 88);
      out.Put(code, bits);
    }
  }
  return out.Bytes();
}

std::vector<Mp3Frame> Mp3Frames(const std::string& file) {
  static const int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  static const int kRates[3] = {44100, 48000, 32000};
  std::vector<Mp3Frame> frames;
  size_t at = 0;
  // An ID3v2 tag is skipped by its ten-byte header plus a size in four 7-bit bytes: 00 00 02 01
  // gives 257, so the scan starts at 267.
  if (file.compare(0, 3, "ID3") == 0 && file.size() > 10)
    at = 10 + ((file[6] & 0x7f) << 21 | (file[7] & 0x7f) << 14 | (file[8] & 0x7f) << 7 | (file[9] & 0x7f));
  while (at + 4 <= file.size()) {
    const auto b = [&](size_t i) { return static_cast<uint8_t>(file[at + i]); };
    if (b(0) != 0xff || (b(1) & 0xe0) != 0xe0) {
      ++at;
      continue;
    }
    const int version = b(1) >> 3 & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int bitrate = kBitrates[version == 3 ? 0 : 1][b(2) >> 4];
    const int rateIndex = b(2) >> 2 & 3;
    if (version == 1 || bitrate == 0 || rateIndex == 3) {
      ++at;
      continue;
    }
    const int rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int perFrame = version == 3 ? 1152 : 576;
    // Samples per frame over 8, times bitrate over rate, plus the padding bit: MPEG-1 at 128 kbps
    // and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes.
    const size_t length = perFrame / 8 * bitrate * 1000 / rate + (b(2) >> 1 & 1);
    frames.push_back(Mp3Frame{file.substr(at, length), perFrame});
    at += length;
  }
  return frames;
}

std::string StreamMovie(int codec, const Samples& samples, double fps, int frames, const std::string& mp3) {
  MoviePlan plan;
  plan.frameRate = static_cast<uint16_t>(std::lround(fps * 256));
  plan.frameCount = static_cast<uint16_t>(frames);
  const uint8_t format = FormatByte(codec, samples.rate, true, samples.channels);
  // Each block runs to the rounded cumulative total: 5512.5 Hz at 20 fps is 275.625 per frame, so
  // blocks end at 276, 551, 827.
  const double perFrame = samples.rate / fps;
  plan.frameTags[0].push_back(StreamHead(format, static_cast<uint16_t>(std::lround(perFrame))));
  const std::vector<Mp3Frame> mp3Frames = Mp3Frames(mp3);
  size_t sent = 0, mp3At = 0;
  for (int f = 0; f < frames; ++f) {
    const size_t until = std::min(samples.Frames(), static_cast<size_t>(std::llround((f + 1) * perFrame)));
    std::string block;
    if (codec == 2) {
      std::string data;
      int count = 0;
      // Whole MP3 frames go in until the target is reached, so a block can run ahead and later
      // frames may get none; each block starts with its sample count and a 16-bit zero.
      while (mp3At < mp3Frames.size() && sent < until) {
        data += mp3Frames[mp3At].bytes;
        count += mp3Frames[mp3At].samples;
        sent += mp3Frames[mp3At++].samples;
      }
      if (count == 0) continue;
      U16(block, count);
      U16(block, 0);
      block += data;
    } else {
      if (sent >= until) continue;
      Samples part;
      part.rate = samples.rate;
      part.channels = samples.channels;
      part.data.assign(samples.data.begin() + sent * samples.channels, samples.data.begin() + until * samples.channels);
      block = codec == 1 ? AdpcmBytes(part, 4) : PcmBytes(part, true);
      sent = until;
    }
    plan.frameTags[f].push_back(StreamBlock(block));
  }
  return MakeSwf(plan);
}

bool ReadWav(const std::string& bytes, Samples& out) {
  // Chunks are walked after the 12-byte RIFF header; a fmt chunk giving 16-bit samples must come
  // before data.
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  size_t at = 12;
  int bitsPerSample = 0;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = Le(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      out.channels = static_cast<int>(Le(bytes, body + 2, 2));
      out.rate = Le(bytes, body + 4, 4);
      bitsPerSample = static_cast<int>(Le(bytes, body + 14, 2));
    } else if (id == "data") {
      if (bitsPerSample != 16 || out.channels < 1) return false;
      const size_t end = std::min(bytes.size(), body + size);
      out.data.clear();
      for (size_t i = body; i + 1 < end; i += 2) out.data.push_back(static_cast<int16_t>(Le(bytes, i, 2)));
      return true;
    }
    // Odd-sized chunk bodies are padded by one byte, which is skipped too.
    at = body + size + (size & 1);
  }
  return false;
}

Agreement Compare(const Samples& a, const Samples& b, long maxLag) {
  const long channels = std::min(a.channels, b.channels);
  const auto at = [](const Samples& s, long frame, long c) { return static_cast<double>(s.data[frame * s.channels + c]); };
  // Correlation is ab over the root of aa times bb, from -1 to 1, and 0 if either side is silent;
  // levelDb is 10 log10 of b's energy over a's, so half amplitude gives about -6 dB; b's frame f +
  // lag is compared with a's frame f.
  const auto score = [&](long lag, long from, long to, double* levelDb) {
    double ab = 0, aa = 0, bb = 0;
    for (long f = std::max(from, -lag); f < to && f + lag < static_cast<long>(b.Frames()); ++f) {
      for (long c = 0; c < channels; ++c) {
        const double x = at(a, f, c), y = at(b, f + lag, c);
        ab += x * y;
        aa += x * x;
        bb += y * y;
      }
    }
    if (levelDb) *levelDb = aa > 0 && bb > 0 ? 10 * std::log10(bb / aa) : 0;
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
  };
  // The lag is found on a stretch from the middle, then judged over the whole.
  const long frames = static_cast<long>(a.Frames());
  const long from = frames / 2 - 2048, to = frames / 2 + 2048;
  Agreement best;
  // Starting below any possible correlation lets the first lag win; the strict comparison keeps
  // the earliest lag on a tie.
  best.correlation = -2;
  for (long lag = -maxLag; lag <= maxLag; ++lag) {
    const double c = score(lag, std::max(0L, from), std::max(0L, to), nullptr);
    if (c > best.correlation) {
      best.correlation = c;
      best.lag = lag;
    }
  }
  // The winning lag is rescored over all of a's frames, which also fills levelDb.
  best.correlation = score(best.lag, 0, frames, &best.levelDb);
  return best;
}

}  // namespace soundtest
