// The swf2png tool as people run it: pictures written, mistakes refused with
// one line and a non-zero exit.
#include <gtest/gtest.h>

#include <cstdio>

#include "swf/png.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/swf/swfBuilder.h"

using namespace moviecontroltest;
using testsupport::RunTool;
using testsupport::ToolRun;

namespace {

// Runs the built tool named by REELKEEP_SWF2PNG with args appended after one space; the returned
// ToolRun carries the exit status and the printed output that the tests check.
ToolRun Swf2Png(const std::string& args) { return RunTool(std::string(REELKEEP_SWF2PNG) + " " + args); }

}  // namespace

// Renders frame 1 at the stage's own size, then frame 2 squeezed into 100x100 at low quality.
TEST(Swf2Png, WritesTheFrameAtTheStageOrTheGivenSize) {
  testsupport::TempDir dir;
  MoviePlan plan;  // 200 x 100
  plan.frameCount = 2;
  plan.background = 0x336699;
  plan.frameTags[0] = {RectShape(1, 0, 0, 20, 20, 0xff0000), Place(1, 1, 0, 0)};
  plan.frameTags[1] = {Move(1, 100, 0)};
  const std::string movie = dir.file("m.swf");
  testsupport::WriteFileBytes(movie, MakeSwf(plan));

  ASSERT_EQ(Swf2Png(movie + " " + dir.file("a.png")).status, 0);
  swf::Image picture;
  ASSERT_EQ(swf::ReadPng(dir.file("a.png"), picture), "");
  EXPECT_EQ(picture.width, 200);
  EXPECT_EQ(picture.height, 100);
  EXPECT_EQ(picture.rgba[0], 0xff);  // red square at the top left in frame 1

  ASSERT_EQ(Swf2Png(movie + " " + dir.file("b.png") + " --frame 2 --size 100x100 --quality low").status, 0);
  ASSERT_EQ(swf::ReadPng(dir.file("b.png"), picture), "");
  EXPECT_EQ(picture.width, 100);
  EXPECT_EQ(picture.rgba[(30 * 100 + 0) * 4 + 2], 0x99);  // stage colour above and below the scaled stage
  // Halving the 200-pixel stage width to 100 puts the square, moved to x 100 to 120 on the stage,
  // near x 50 to 60, so column 55 lies inside it.
  EXPECT_EQ(picture.rgba[(30 * 100 + 55) * 4], 0xff);      // the square, moved in frame 2
}

// The movie has a single frame of its own, yet --frame counts ticks. The two-frame clip loops,
// showing its first frame on ticks 1 and 3 and its moved frame on ticks 2 and 4.
TEST(Swf2Png, FramesAreTicksSoOneFrameMoviesStillAnimate) {
  testsupport::TempDir dir;
  const std::string movie = dir.file("clip.swf");
  MoviePlan plan;  // one frame of its own, a clip of two frames on it
  plan.frameCount = 1;
  plan.frameTags[0] = {RectShape(1, 0, 0, 20, 20, 0xff0000),
                       Sprite(2, {{Place(1, 1, 0, 0)}, {Move(1, 100, 0)}}), Place(2, 1, 0, 0)};
  testsupport::WriteFileBytes(movie, MakeSwf(plan));
  struct Case { int frame; bool atStart; };
  for (const Case c : {Case{1, true}, Case{2, false}, Case{3, true}, Case{4, false}}) {
    const std::string out = dir.file("f" + std::to_string(c.frame) + ".png");
    ASSERT_EQ(Swf2Png(movie + " " + out + " --frame " + std::to_string(c.frame) + " --size 200x100 --quality low").status, 0);
    swf::Image picture;
    ASSERT_EQ(swf::ReadPng(out, picture), "");
    // Pixel (5,5) is pure red only while the square sits at the origin; pixel (105,5) has zero
    // green only when the square has moved over it.
    EXPECT_EQ(picture.rgba[(5 * 200 + 5) * 4] == 0xff && picture.rgba[(5 * 200 + 5) * 4 + 1] == 0, c.atStart) << c.frame;
    EXPECT_EQ(picture.rgba[(5 * 200 + 105) * 4 + 1] == 0, !c.atStart) << c.frame;
  }
}

// Each mistake must exit with 1 for an unreadable movie or 2 for bad arguments, and must print
// text containing the expected words.
TEST(Swf2Png, RefusesWhatItCannotDo) {
  testsupport::TempDir dir;
  const std::string movie = dir.file("m.swf"), notes = dir.file("notes.swf"), out = dir.file("o.png");
  MoviePlan plan;
  plan.frameCount = 3;
  testsupport::WriteFileBytes(movie, MakeSwf(plan));
  testsupport::WriteFileBytes(notes, "notes, not a movie");
  struct Case { std::string args; int status; const char* says; };
  const Case cases[] = {
      {notes + " " + out, 1, "not a SWF movie"},
      {dir.file("missing.swf") + " " + out, 1, "cannot open"},
      {movie + " " + out + " --frame 0", 2, "--frame"},
      {movie + " " + out + " --size 10", 2, "--size"},
      {movie + " " + out + " --size 9000x10", 2, "larger than"},
      {movie + " " + out + " --quality best", 2, "--quality"},
      {movie + " " + out + " --fast", 2, "unknown option"},
      {movie, 2, "usage"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Swf2Png(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << ": " << run.output;
    // rfind with position 0 looks only at the start of the string, so this checks that the output
    // begins with "swf2png: ".
    EXPECT_EQ(run.output.rfind("swf2png: ", 0), 0u) << run.output;  // one line naming the tool
  }
}
