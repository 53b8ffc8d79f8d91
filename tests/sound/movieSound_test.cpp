// A movie's sound as a listener hears it: event sounds at their frames with
// their SoundInfo, streams in step with the root, all through MixMovie, so
// each case is what swf2wav writes.
#include <gtest/gtest.h>

#include <cmath>

#include "sound/movieSound.h"
#include "sound/offline.h"
#include "swf/player.h"
#include "tests/sound/soundFixtures.h"

namespace {

using namespace moviecontroltest;
using namespace soundtest;
using sound::MixMovie;

constexpr uint16_t kFps20 = 20 << 8;
constexpr size_t kPerFrame = 2205;  // output frames a frame lasts at 20 fps

std::shared_ptr<const swf::Document> Load(const std::string& bytes) { return swf::LoadDocument(bytes); }

// A 44.1 kHz mono tone of `frames` frames at a constant level, as a DefineSound.
std::string Constant(uint16_t id, size_t frames, int16_t level = 10000) {
  Samples s;
  s.data.assign(frames, level);
  return DefineSound(id, FormatByte(3, 44100, true, 1), static_cast<uint32_t>(frames), PcmBytes(s, true));
}

// The first and one past the last output frame whose left sample is not silent.
std::pair<size_t, size_t> Audible(const std::vector<int16_t>& mix) {
  size_t first = mix.size() / 2, end = 0;
  for (size_t f = 0; f < mix.size() / 2; ++f) {
    if (mix[2 * f] != 0) {
      first = std::min(first, f);
      end = f + 1;
    }
  }
  return {first, end};
}

MoviePlan Movie(int frames) {
  MoviePlan plan;
  plan.frameRate = kFps20;
  plan.frameCount = static_cast<uint16_t>(frames);
  return plan;
}

TEST(MovieSound, AnEventSoundStartsAtItsFramesTime) {
  MoviePlan plan = Movie(20);
  plan.frameTags[0] = {Constant(1, 4410)};
  plan.frameTags[9] = {StartSound(1)};
  const auto mix = MixMovie(Load(MakeSwf(plan)), 20);
  ASSERT_EQ(mix.size(), 2 * 20 * kPerFrame);
  EXPECT_EQ(Audible(mix), std::make_pair(9 * kPerFrame, 9 * kPerFrame + 4410));  // 450 ms in
  EXPECT_EQ(mix[2 * 9 * kPerFrame], 10000);
  EXPECT_EQ(mix[2 * 9 * kPerFrame + 1], 10000);  // mono on both sides
}

TEST(MovieSound, ASpritesFrameStartsItsSoundToo) {
  MoviePlan plan = Movie(10);
  plan.frameTags[0] = {Constant(1, 1000), Sprite(2, {{}, {}, {StartSound(1)}})};
  plan.frameTags[1] = {Place(2, 1, 0, 0)};
  // Placed on frame 2, the sprite enters its third frame on the root's fourth.
  EXPECT_EQ(Audible(MixMovie(Load(MakeSwf(plan)), 10)).first, 3 * kPerFrame);
}

TEST(MovieSound, SoundInfoShapesWhatPlays) {
  struct Case {
    const char* name;
    SoundInfoPlan info;
    size_t first, end;
  } cases[] = {
      {"plain", {}, 0, 4000},
      {"in and out points", {.inPoint = 1000, .outPoint = 3000}, 0, 2000},
      {"three loops", {.loops = 3}, 0, 12000},
      {"loops of a cut", {.inPoint = 3000, .loops = 2}, 0, 2000},
      {"out beyond the end", {.outPoint = 90000}, 0, 4000},
      {"in beyond the end", {.inPoint = 90000}, 30 * kPerFrame, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoviePlan plan = Movie(30);
    plan.frameTags[0] = {Constant(1, 4000), StartSound(1, c.info)};
    EXPECT_EQ(Audible(MixMovie(Load(MakeSwf(plan)), 30)), std::make_pair(c.first, c.end));
  }
}

TEST(MovieSound, AnEnvelopeFadesEachSide) {
  MoviePlan plan = Movie(5);
  plan.frameTags[0] = {Constant(1, 8000, 16000),
                       StartSound(1, {.envelope = {{0, 32768, 0}, {4000, 0, 32768}, {8000, 0, 32768}}})};
  const auto mix = MixMovie(Load(MakeSwf(plan)), 5);
  EXPECT_EQ(mix[0], 16000);
  EXPECT_EQ(mix[1], 0);
  EXPECT_NEAR(mix[2 * 2000], 8000, 10);  // half way down the fade
  EXPECT_NEAR(mix[2 * 2000 + 1], 8000, 10);
  EXPECT_EQ(mix[2 * 6000], 0);
  EXPECT_EQ(mix[2 * 6000 + 1], 16000);
}

TEST(MovieSound, StopAndNoMultipleFlags) {
  MoviePlan plan = Movie(20);
  plan.frameTags[0] = {Constant(1, 20 * kPerFrame), StartSound(1)};
  plan.frameTags[2] = {StartSound(1, {.noMultiple = true})};  // already playing: not doubled
  plan.frameTags[5] = {StartSound(1, {.stop = true})};
  plan.frameTags[7] = {StartSound(1), StartSound(1)};  // two at once add up
  const auto mix = MixMovie(Load(MakeSwf(plan)), 10);
  EXPECT_EQ(mix[2 * (3 * kPerFrame)], 10000);
  EXPECT_EQ(mix[2 * (6 * kPerFrame)], 0);
  EXPECT_EQ(mix[2 * (8 * kPerFrame)], 20000);
}

TEST(MovieSound, TheMixClipsInsteadOfWrappingRound) {
  MoviePlan plan = Movie(2);
  plan.frameTags[0] = {Constant(1, 100, 30000), StartSound(1), StartSound(1)};
  EXPECT_EQ(MixMovie(Load(MakeSwf(plan)), 1)[0], 32767);
}

TEST(MovieSound, StreamsPlayTheirBlocksAtEveryRate) {
  for (double rate : {5512.5, 11025.0, 22050.0, 44100.0}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channels");
      const Samples source = Sweep(rate, channels, 1.0, 200, rate / 5);
      const auto mix = MixMovie(Load(StreamMovie(3, source, 20, 22)), 22);
      Samples heard{44100, 2, mix};
      // The source brought to 44.1 kHz stereo by straight lines between its
      // samples is close to the mix's curve below a fifth of the rate: the
      // mix must have it in order, in place, on the right side.
      Samples expected{44100, 2, {}};
      for (size_t f = 0; f < heard.Frames(); ++f) {
        const double at = f * rate / 44100;
        const size_t i = std::min(static_cast<size_t>(at), source.Frames() - 1), j = std::min(i + 1, source.Frames() - 1);
        for (int c = 0; c < 2; ++c) {
          if (at >= source.Frames()) {  // the movie goes on after its sound
            expected.data.push_back(0);
            continue;
          }
          const int k = channels == 2 ? c : 0;
          const double a = source.data[i * channels + k], b = source.data[j * channels + k];
          expected.data.push_back(static_cast<int16_t>(a + (b - a) * (at - static_cast<double>(i))));
        }
      }
      const Agreement a = Compare(expected, heard, 8);
      EXPECT_GT(a.correlation, 0.995);
      EXPECT_LT(std::abs(a.levelDb), 0.5);
      EXPECT_EQ(a.lag, 0);
    }
  }
}

TEST(MovieSound, AStreamWithAGapWaitsForItsFrame) {
  // Four blocks of a sweep on frames 6 to 9: frames 1 to 5 are silent.
  const Samples source = Sweep(44100, 1, 0.2);
  MoviePlan gap = Movie(12);
  gap.frameTags[0] = {StreamHead(FormatByte(3, 44100, true, 1), 2205)};
  for (int f = 0; f < 4; ++f) {
    Samples part{44100, 1, {source.data.begin() + f * 2205, source.data.begin() + (f + 1) * 2205}};
    gap.frameTags[5 + f].push_back(StreamBlock(PcmBytes(part, true)));
  }
  const auto mix = MixMovie(Load(MakeSwf(gap)), 12);
  const size_t first = Audible(mix).first;
  EXPECT_GE(first, 5 * kPerFrame);
  EXPECT_LT(first, 5 * kPerFrame + 20);  // the sweep starts near zero
}

TEST(MovieSound, TheStreamStartsAgainWhenTheMovieLoops) {
  MoviePlan plan = Movie(4);
  plan.frameTags[0] = {StreamHead(FormatByte(3, 44100, true, 1), 2205)};
  Samples ramp{44100, 1, {}};
  for (int i = 0; i < 4 * 2205; ++i) ramp.data.push_back(static_cast<int16_t>(i));
  for (int f = 0; f < 4; ++f) {
    Samples part{44100, 1, {ramp.data.begin() + f * 2205, ramp.data.begin() + (f + 1) * 2205}};
    plan.frameTags[f].push_back(StreamBlock(PcmBytes(part, true)));
  }
  const auto mix = MixMovie(Load(MakeSwf(plan)), 8);
  EXPECT_EQ(mix[2 * 100], 100);
  EXPECT_EQ(mix[2 * (4 * kPerFrame + 100)], 100);  // frame 1 again, its sound again
  EXPECT_EQ(mix[2 * (6 * kPerFrame + 7)], 2 * 2205 + 7);
}

}  // namespace

namespace {

// The host's side of the stream: which frame is heard, after a mix and
// through the device's latency, and where a jump leaves it.
TEST(MovieSound, TheHeardFrameFollowsTheMixAndAJump) {
  MoviePlan plan = Movie(10);
  const Samples sweep = Sweep(44100, 1, 0.5);
  plan.frameTags[0] = {StreamHead(FormatByte(3, 44100, true, 1), 2205), Constant(1, 100)};
  for (int f = 0; f < 10; ++f) {
    Samples part{44100, 1, {sweep.data.begin() + f * 2205, sweep.data.begin() + (f + 1) * 2205}};
    plan.frameTags[f].push_back(StreamBlock(PcmBytes(part, true)));
  }
  plan.frameTags[8].push_back(StartSound(1));
  const auto doc = Load(MakeSwf(plan));
  sound::MovieSound sound(doc);
  swf::Player player(doc);
  player.SetFrameListener(&sound);
  EXPECT_FALSE(sound.StreamFrame());
  player.GotoFrame(1);
  std::vector<int16_t> out(2 * 8000);
  sound.mixer().Mix(out.data(), 3 * kPerFrame + 100);
  EXPECT_EQ(sound.StreamFrame(), 3);
  sound.SetLatency(kPerFrame);
  EXPECT_EQ(sound.StreamFrame(), 2);

  // A jump past frame 9 starts none of the passed frames' sounds; the
  // stream is heard from the frame jumped to.
  sound.BeginSeek();
  player.GotoFrame(10);
  sound.EndSeek(9);
  EXPECT_EQ(sound.StreamFrame(), 9);
  EXPECT_FALSE(sound.mixer().OwnerPlaying(1));
  sound.BeginSeek();
  player.GotoFrame(2);
  sound.EndSeek(1);
  EXPECT_EQ(sound.StreamFrame(), 1);
  player.NextFrame();  // in step: the stream is left alone
  EXPECT_EQ(sound.StreamFrame(), 1);
}

}  // namespace
