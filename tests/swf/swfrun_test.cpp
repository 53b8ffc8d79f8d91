// The swfrun tool as people run it: trace lines on stdout, tick by tick, the
// quit command honoured, mistakes refused with one line and a non-zero exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/ToolRun.h"
#include "tests/swf/swfBuilder.h"

using namespace moviecontroltest;
using testsupport::RunTool;
using testsupport::ToolRun;

namespace {

// The tool path comes from the REELKEEP_SWFRUN macro and is joined to the arguments with one
// space, so the arguments are split as a shell would split them.
ToolRun SwfRun(const std::string& args) { return RunTool(std::string(REELKEEP_SWFRUN) + " " + args); }

std::string Push(const std::string& text) {
  // The length counts the zero byte before the text and the zero byte after it, so "frame 1" (7
  // bytes) is written with length 9.
  const uint16_t size = static_cast<uint16_t>(text.size() + 2);
  return std::string("\x96", 1) + static_cast<char>(size & 255) + static_cast<char>(size >> 8) + std::string(1, '\0') +
         text + std::string(1, '\0');
}

// A DoAction tag tracing `text`, then calling fscommand("quit") if asked.
std::string TraceAction(const std::string& text, bool quit = false) {
  std::string code = Push(text) + "\x26";
  if (quit) {
    // The two zero bytes end the command string and an empty second string; "FSCommand:quit" has
    // 14 characters, so the length written is 16.
    const std::string url = std::string("FSCommand:quit") + '\0' + '\0';
    // The length goes out as two little-endian bytes with the high byte always zero, which holds
    // while the command stays under 256 bytes.
    code += std::string("\x83", 1) + static_cast<char>(url.size()) + '\0' + url;
  }
  // The action bytes end with a zero byte before they are wrapped in tag 12.
  return Tag(12, code + '\0');
}

// Each of the three frames traces "frame N"; a quitFrame of 0 matches no frame, since f + 1 is at
// least 1, so nothing quits.
std::string MakeMovie(const testsupport::TempDir& dir, const std::string& name, int quitFrame) {
  MoviePlan plan;
  plan.frameCount = 3;
  for (int f = 0; f < 3; ++f) plan.frameTags[f] = {TraceAction("frame " + std::to_string(f + 1), f + 1 == quitFrame)};
  const std::string path = dir.file(name);
  testsupport::WriteFileBytes(path, MakeSwf(plan));
  return path;
}

}  // namespace

TEST(SwfRun, PrintsTraceLinesTickByTickUntilQuit) {
  testsupport::TempDir dir;
  const std::string plain = MakeMovie(dir, "plain.swf", 0), quits = MakeMovie(dir, "quits.swf", 2);
  struct Case { std::string args; std::string output; };
  const Case cases[] = {
      {plain, "frame 1\nframe 2\nframe 3\n"},                           // the header's frame count
      {plain + " --frames 5", "frame 1\nframe 2\nframe 3\nframe 1\nframe 2\n"},  // the main timeline loops
      {plain + " --frames 0", ""},
      {quits + " --frames 10", "frame 1\nframe 2\n"},                   // the quitting frame is the last
  };
  for (const Case& c : cases) {
    const ToolRun run = SwfRun(c.args);
    // Every case here must exit with 0, including --frames 0, which prints nothing.
    EXPECT_EQ(run.status, 0) << c.args;
    EXPECT_EQ(run.output, c.output) << c.args;
  }
}

TEST(SwfRun, RefusesWhatItCannotDo) {
  testsupport::TempDir dir;
  const std::string movie = MakeMovie(dir, "m.swf", 0), notes = dir.file("notes.swf");
  testsupport::WriteFileBytes(notes, "notes, not a movie");
  struct Case { std::string args; int status; const char* says; };
  // From the table: problems with the file exit with 1, and bad command lines exit with 2. Each
  // case only has to mention the given words somewhere in the output.
  const Case cases[] = {
      {notes, 1, "not a SWF movie"},
      {dir.file("missing.swf"), 1, "cannot open"},
      {movie + " --frames x", 2, "--frames"},
      {movie + " --frames", 2, "--frames"},
      {movie + " --fast", 2, "unknown option"},
      {"", 2, "usage"},
      {movie + " " + movie, 2, "usage"},
  };
  for (const Case& c : cases) {
    const ToolRun run = SwfRun(c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << ": " << run.output;
  }
}

// A script's sound plays on the movie's clock: its duration is known once
// attached, and onSoundComplete comes in the frame its end is heard.
TEST(SwfRun, ScriptSoundsPlayOnTheMoviesClock) {
  constexpr uint32_t kSamples = 9922;  // 0.45 s at 22 kHz
  std::string pcm;
  // Each sample is one little-endian 16-bit value, so the PCM data is 2 * 9922 = 19844 bytes.
  for (uint32_t i = 0; i < kSamples; ++i) U16(pcm, 8000);
  std::string onComplete = PushAll({"done"}) + "\x26";
  std::string defineFunction = "\x9b";
  // The 5 counts the header that follows: one zero byte for an empty name, two for a zero
  // parameter count, and two for the body size; the body onComplete comes after and is not
  // counted.
  U16(defineFunction, 5);
  defineFunction += std::string("\0\0\0", 3);
  U16(defineFunction, static_cast<uint32_t>(onComplete.size()));
  const std::string code =
      PushAll({"s", "#0", "Sound"}) + "\x40\x1d" +                                           // s = new Sound()
      PushAll({"beep", "#1", "s"}) + "\x1c" + PushAll({"attachSound"}) + "\x52\x17" +       // s.attachSound("beep")
      PushAll({"s"}) + "\x1c" + PushAll({"onSoundComplete"}) + defineFunction + onComplete + "\x4f" +
      PushAll({"#0", "s"}) + "\x1c" + PushAll({"start"}) + "\x52\x17" +                     // s.start()
      PushAll({"s"}) + "\x1c" + PushAll({"duration"}) + "\x4e\x26";                        // trace(s.duration)
  MoviePlan plan;
  plan.frameRate = 10 << 8;
  plan.frameCount = 8;
  for (int f = 0; f < 8; ++f) plan.frameTags[f] = {TraceAction("frame " + std::to_string(f + 1))};
  // These go before frame 1's own trace, so the script runs first and its trace of the duration,
  // "450", leads the output.
  plan.frameTags[0].insert(plan.frameTags[0].begin(), {DefineSound(1, 0x3a, kSamples, pcm), ExportAsset(1, "beep"),
                                                       Tag(12, code + '\0')});
  testsupport::TempDir dir;
  const std::string path = dir.file("sound.swf");
  testsupport::WriteFileBytes(path, MakeSwf(plan));
  // Seven ticks of an eight-frame movie, so the run stops before frame 8 and the timeline never
  // loops.
  const ToolRun run = SwfRun(path + " --frames 7");
  EXPECT_EQ(run.status, 0);
  // At 10 frames a second the 0.45 s sound spans 4.5 frame intervals after frame 1, so "done"
  // falls between the traces of frames 5 and 6.
  EXPECT_EQ(run.output, "450\nframe 1\nframe 2\nframe 3\nframe 4\nframe 5\ndone\nframe 6\nframe 7\n");
}
