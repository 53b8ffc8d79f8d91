// Decoding: every codec against the samples it was made from.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "sound/decoder.h"
#include "tests/sound/soundFixtures.h"

namespace {

using namespace soundtest;

// Builds a decoder from the format byte alone and hands it all the data in one call, into a fresh
// Pcm.
sound::Pcm Decode(uint8_t format, const std::string& data) {
  sound::Decoder decoder(sound::Format::FromByte(format));
  sound::Pcm out;
  decoder.Decode(data, out);
  return out;
}

// Copies the decoder's rate, channels and samples into a Samples so that Compare can score them.
Samples AsSamples(const sound::Pcm& pcm) { return Samples{pcm.rate, pcm.channels, pcm.samples}; }

TEST(Decoder, PcmInEveryWidthAndLayout) {
  // Codec 0 and codec 3 are both fed the same PcmBytes layout, and 5512.5 Hz falls into
  // FormatByte's lowest rate index.
  struct Case {
    int codec;
    double rate;
    bool sixteenBit;
    int channels;
  } cases[] = {{3, 44100, true, 2}, {3, 22050, true, 1}, {0, 11025, true, 2}, {0, 5512.5, false, 1}, {3, 44100, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codec << " " << c.rate << " " << c.sixteenBit << " " << c.channels);
    const Samples source = Sweep(c.rate, c.channels, 0.25);
    const sound::Pcm pcm = Decode(FormatByte(c.codec, c.rate, c.sixteenBit, c.channels), PcmBytes(source, c.sixteenBit));
    EXPECT_EQ(pcm.rate, c.rate);
    EXPECT_EQ(pcm.channels, c.channels);
    ASSERT_EQ(pcm.samples.size(), source.data.size());
    // Every 97th sample is checked; 8-bit cases allow 256 because PcmBytes keeps only each
    // sample's high byte, so up to 255 of the low byte is lost.
    for (size_t i = 0; i < source.data.size(); i += 97)
      EXPECT_NEAR(pcm.samples[i], source.data[i], c.sixteenBit ? 0 : 256) << i;
  }
}

TEST(Decoder, PcmDropsAHalfFrameAtTheEnd) {
  // Five bytes are one whole 16-bit stereo frame (samples 1 and 2) and a lone byte; only the whole
  // frame comes out.
  const sound::Pcm pcm = Decode(FormatByte(3, 44100, true, 2), std::string("\x01\x00\x02\x00\x03", 5));
  EXPECT_EQ(pcm.samples, (std::vector<int16_t>{1, 2}));
}

// The encoder knows the decoder's steps, so the only loss is the code size's own.
TEST(Decoder, AdpcmOfEveryCodeSizeFollowsTheSound) {
  for (int channels : {1, 2}) {
    const Samples source = Sweep(22050, channels, 0.6);  // more than three 4096-frame packets
    for (int bits = 2; bits <= 5; ++bits) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " channels");
      const sound::Pcm pcm = Decode(FormatByte(1, 22050, true, channels), AdpcmBytes(source, bits));
      // The last byte's padding bits may read as up to three more codes.
      ASSERT_GE(pcm.samples.size(), source.data.size());
      // The overshoot allowed is one byte's worth of codes per channel, 8 / bits: 4 for 2-bit
      // codes, 1 for 5-bit.
      EXPECT_LE(pcm.samples.size() - source.data.size(), static_cast<size_t>(channels * (8 / bits)));
      const Agreement a = Compare(source, AsSamples(pcm), 0);
      EXPECT_GT(a.correlation, bits == 2 ? 0.9 : 0.98);
      EXPECT_LT(std::abs(a.levelDb), bits == 2 ? 1.5 : 0.5);
    }
  }
}

TEST(Decoder, Mp3MadeByLameDecodesToItsSource) {
  for (const char* name : {"sweep22m", "sweep44s"}) {
    SCOPED_TRACE(name);
    std::ifstream mp3File(std::string(REELKEEP_SOUND_FIXTURES) + "/" + name + ".mp3", std::ios::binary);
    std::ifstream wavFile(std::string(REELKEEP_SOUND_FIXTURES) + "/" + name + ".wav", std::ios::binary);
    ASSERT_TRUE(mp3File && wavFile);
    const std::string mp3((std::istreambuf_iterator<char>(mp3File)), std::istreambuf_iterator<char>());
    const std::string wav((std::istreambuf_iterator<char>(wavFile)), std::istreambuf_iterator<char>());
    Samples source;
    ASSERT_TRUE(ReadWav(wav, source));
    std::string frames;
    // Only the frames Mp3Frames finds are joined, so an ID3 tag and stray bytes between frames
    // never reach the decoder.
    for (const Mp3Frame& frame : Mp3Frames(mp3)) frames += frame.bytes;
    const sound::Pcm pcm = Decode(FormatByte(2, source.rate, true, source.channels), frames);
    EXPECT_EQ(pcm.rate, source.rate);
    EXPECT_EQ(pcm.channels, source.channels);
    // Up to 2400 frames of lag cover the delay that MP3 encoding and decoding add.
    const Agreement a = Compare(source, AsSamples(pcm), 2400);
    EXPECT_GT(a.correlation, 0.99);
    EXPECT_LT(std::abs(a.levelDb), 0.5);
  }
}

TEST(Decoder, CodecsNotDecodedGiveNothing) {
  for (int codec : {4, 5, 6, 11, 15}) {
    // 0x0e under the codec nibble gives rate index 3, 16-bit and mono, so only the codec differs;
    // 1000 bytes of input still yield no samples.
    sound::Decoder decoder(sound::Format::FromByte(static_cast<uint8_t>(codec << 4 | 0x0e)));
    EXPECT_FALSE(decoder.Supported()) << codec;
    sound::Pcm out;
    decoder.Decode(std::string(1000, '\x55'), out);
    EXPECT_TRUE(out.samples.empty()) << codec;
  }
}

}  // namespace
