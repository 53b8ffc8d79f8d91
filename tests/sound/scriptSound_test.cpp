// The script Sound object's calls over a movie's sound.
#include <gtest/gtest.h>

#include "sound/scriptSound.h"
#include "tests/sound/soundFixtures.h"

namespace {

using namespace moviecontroltest;
using namespace soundtest;

class ScriptSoundTest : public testing::Test {
 protected:
  // Sound 7 is a 22050 Hz mono constant of 8000 lasting 11025 frames, exported as beep so
  // AttachSound can find it by name.
  ScriptSoundTest() {
    MoviePlan plan;
    Samples tone{22050, 1, std::vector<int16_t>(11025, 8000)};  // half a second
    plan.frameTags[0] = {DefineSound(7, FormatByte(3, 22050, true, 1), 11025, PcmBytes(tone, true)),
                         ExportAsset(7, "beep")};
    movie_ = std::make_unique<sound::MovieSound>(swf::LoadDocument(MakeSwf(plan)));
  }

  // Mixes the given number of stereo output frames into an interleaved buffer, then calls
  // DeliverFinished so tests can check onSoundComplete right after a mix.
  std::vector<int16_t> Mix(size_t frames) {
    std::vector<int16_t> out(2 * frames);
    movie_->mixer().Mix(out.data(), frames);
    movie_->DeliverFinished();
    return out;
  }

  std::unique_ptr<sound::MovieSound> movie_;
};

TEST_F(ScriptSoundTest, AttachStartAndComplete) {
  sound::ScriptSound s(*movie_);
  EXPECT_FALSE(s.AttachSound("nothing"));
  ASSERT_TRUE(s.AttachSound("beep"));
  EXPECT_DOUBLE_EQ(s.DurationMs(), 500);
  int completed = 0;
  s.onSoundComplete = [&] { ++completed; };
  s.Start(0.25, 2);  // from a quarter second in, twice: the second loop from the start
  EXPECT_EQ(Mix(100)[0], 8000);
  // The 250 ms start plus 100 output frames at 44.1 kHz, about 2.27 ms.
  EXPECT_NEAR(s.PositionMs(), 250 + 100 * 1000.0 / 44100, 0.1);
  // The two loops last 0.25 s plus 0.5 s, 33075 output frames; after 100 and this mix, 100 remain,
  // so the next 200 pass the end.
  Mix(44100 * 3 / 4 - 200);
  EXPECT_EQ(completed, 0);
  Mix(200);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(s.PositionMs(), 0);
}

TEST_F(ScriptSoundTest, VolumePanAndTransform) {
  sound::ScriptSound s(*movie_);
  ASSERT_TRUE(s.AttachSound("beep"));
  s.Start();
  s.SetVolume(50);
  EXPECT_EQ(s.GetVolume(), 50);
  auto mix = Mix(10);
  EXPECT_EQ(mix[0], 4000);
  EXPECT_EQ(mix[1], 4000);
  s.SetPan(-100);  // left only
  EXPECT_EQ(s.GetPan(), -100);
  mix = Mix(10);
  EXPECT_EQ(mix[0], 4000);
  EXPECT_EQ(mix[1], 0);
  s.SetPan(40);
  mix = Mix(10);
  // Pan 40 leaves the right side whole and scales the left to 60 percent: 4000 becomes 2400.
  EXPECT_EQ(mix[0], 2400);
  EXPECT_EQ(mix[1], 4000);
  s.SetTransform({.ll = 0, .lr = 100, .rr = 0, .rl = 100});  // swapped sides, a mono sound is the same
  mix = Mix(10);
  EXPECT_EQ(mix[0], 4000);
  EXPECT_EQ(mix[1], 4000);
  // A later start keeps the object's settings.
  s.Stop();
  EXPECT_EQ(Mix(10)[0], 0);
  s.SetVolume(25);
  s.Start();
  EXPECT_EQ(Mix(10)[0], 2000);
}

TEST_F(ScriptSoundTest, StopByNameEndsEveryInstance) {
  sound::ScriptSound a(*movie_), b(*movie_);
  ASSERT_TRUE(a.AttachSound("beep"));
  ASSERT_TRUE(b.AttachSound("beep"));
  a.Start();
  b.Start();
  // Two instances of the same sound add: 8000 each.
  EXPECT_EQ(Mix(10)[0], 16000);
  b.Stop();
  EXPECT_EQ(Mix(10)[0], 8000);
  b.Stop("beep");
  EXPECT_EQ(Mix(10)[0], 8000);  // another object's instance of it plays on
  a.Stop("beep");
  EXPECT_EQ(Mix(10)[0], 0);
}

TEST_F(ScriptSoundTest, AGoneObjectIsNotCalled) {
  auto s = std::make_unique<sound::ScriptSound>(*movie_);
  ASSERT_TRUE(s->AttachSound("beep"));
  bool called = false;
  s->onSoundComplete = [&] { called = true; };
  s->Start();
  s.reset();
  // A second of mixing covers the half-second sound, so its end passes after the object is gone.
  Mix(44100);
  EXPECT_FALSE(called);
}

}  // namespace
