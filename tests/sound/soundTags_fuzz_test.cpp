// Mangled sound tags and sample counts that lie: the sound never reads
// outside its bytes, never keeps more than its bounds, never crashes.
#include <gtest/gtest.h>

#include <random>

#include "sound/movieSound.h"
#include "sound/offline.h"
#include "tests/sound/soundFixtures.h"

namespace {

using namespace moviecontroltest;
using namespace soundtest;

// The movie gathers awkward sound tags in one place. Declared sample counts overstate the data
// (0xffffffff, 1 << 30) or understate it (7). An MP3 body holds a few fixed bytes and then filler.
// Start records carry in and out points, loops and an envelope, and a stream block sits in frame
// 0.
std::string SoundfulMovie() {
  const Samples tone = Sweep(11025, 2, 0.1);
  MoviePlan plan;
  // The frame rate is 8.8 fixed point, so 20 << 8 is 20 frames a second.
  plan.frameRate = 20 << 8;
  plan.frameCount = 4;
  plan.frameTags[0] = {
      DefineSound(1, FormatByte(1, 11025, true, 2), 0xffffffffu, AdpcmBytes(tone, 3)),
      DefineSound(2, FormatByte(3, 11025, false, 1), 7, PcmBytes(tone, false)),
      DefineSound(3, FormatByte(2, 22050, true, 1), 1u << 30, std::string("\0\0\xff\xfb\x90\x64", 6) + std::string(400, '\x21')),
      StartSound(1, {.inPoint = 10, .outPoint = 5000, .loops = 3, .envelope = {{0, 1, 2}, {100, 32768, 9}}}),
      StartSound(2, {.noMultiple = true}),
      StartSound(3),
      StreamHead(FormatByte(1, 11025, true, 2), 551),
      StreamBlock(AdpcmBytes(tone, 5)),
  };
  // Frame 2 stops sound 1 and streams a 2-bit ADPCM block after frame 0's 5-bit one. It also
  // places a sprite whose own timeline starts sound 2.
  plan.frameTags[2] = {StartSound(1, {.stop = true}), StreamBlock(AdpcmBytes(tone, 2)), Sprite(9, {{StartSound(2)}}),
                       Place(9, 1, 0, 0)};
  return MakeSwf(plan);
}

TEST(SoundFuzz, MangledTagsPlayWithoutHarm) {
  const std::string base = SoundfulMovie();
  // A fixed seed makes every round repeatable, so the round number printed on failure can be
  // replayed.
  std::mt19937 random(25);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = base;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      // The first 8 bytes of the SWF header (signature, version, length) are never changed, so
      // loading gets past the header.
      const size_t at = 8 + random() % (bytes.size() - 8);
      // Two draws in three overwrite the byte with a random value; the third flips one bit of it.
      bytes[at] = random() % 3 ? static_cast<char>(random()) : static_cast<char>(bytes[at] ^ (1 << random() % 8));
    }
    // Every fifth round also truncates the movie, always keeping the 8 header bytes.
    if (round % 5 == 0) bytes.resize(8 + random() % (bytes.size() - 8));
    const std::shared_ptr<const swf::Document> movie = swf::LoadDocument(bytes);
    const auto mix = sound::MixMovie(movie, 6);
    // The bound 2 * 6 * 44100 = 529200 is checked only when the mangled header still parses.
    if (movie->header.ok()) {
      EXPECT_LE(mix.size(), 2u * 6 * 44100) << round;
    }
  }
}

TEST(SoundFuzz, ALateBlockPadsNoFurtherThanTheBound) {
  MoviePlan plan;
  plan.frameRate = 1;  // 1/256 frame a second: frame 3 is 768 s in
  plan.frameCount = 4;
  plan.frameTags[0] = {StreamHead(FormatByte(3, 44100, true, 1), 2)};
  // The only block lies in frame 3, 768 s in. Placing it at its time would mean padding about 768
  // * 44100 = 33868800 silent frames before it, so the decoded length has to stop at
  // kMaxDecodedFrames.
  plan.frameTags[3] = {StreamBlock(std::string(4, '\x10'))};
  sound::MovieSound movie(swf::LoadDocument(MakeSwf(plan)));
  // A non-empty stream makes the bound below apply to real decoded audio rather than pass
  // trivially.
  ASSERT_FALSE(movie.stream().Empty());
  EXPECT_LE(movie.stream().pcm->Frames(), sound::kMaxDecodedFrames);
}

}  // namespace
