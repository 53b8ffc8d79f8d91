// flash.display.BitmapData as movies use it: sizes past Flash Player's bound
// make a disposed bitmap instead of allocating, and colours come back
// through the premultiplied store with Flash Player's rounding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/scriptRun.h"
#include "tests/swf/swfBuilder.h"

using namespace moviecontroltest;

namespace {

// b = new flash.display.BitmapData(args...)
std::string NewBitmap(const std::vector<std::string>& args) {
  std::vector<std::string> pushed = {"b"};
  pushed.insert(pushed.end(), args.rbegin(), args.rend());
  pushed.push_back("#" + std::to_string(args.size()));
  pushed.push_back("flash");
  return PushAll(pushed) + "\x1c" + PushAll({"display"}) + "\x4e" + PushAll({"BitmapData"}) + "\x53\x1d";
}

// trace(b.name(args...))
std::string TraceCall(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> pushed(args.rbegin(), args.rend());
  pushed.push_back("#" + std::to_string(args.size()));
  pushed.push_back("b");
  return PushAll(pushed) + "\x1c" + PushAll({name}) + "\x52\x26";
}

std::string TraceWidth() { return PushAll({"b"}) + "\x1c" + PushAll({"width"}) + "\x4e\x26"; }

std::vector<std::string> Play(const std::string& actions) {
  MoviePlan plan;
  plan.frameCount = 1;
  plan.frameTags[0] = {Tag(12, actions + '\0')};
  std::shared_ptr<const swf::Document> movie = swf::LoadDocument(MakeSwf(plan));
  std::vector<std::string> lines;
  swf::RunMovie(movie, 1, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

}  // namespace

TEST(ScriptBitmapData, SizesPastTheBoundMakeNoPixels) {
  struct Case {
    const char* width;
    const char* height;
    const char* traced;
  };
  const Case cases[] = {
      {"#3", "#3", "3"},           {"#2880", "#1", "2880"},    {"#2881", "#1", "-1"}, {"#1", "#2881", "-1"},
      {"#0", "#5", "-1"},          {"#-4", "#5", "-1"},        {"#1000000", "#1000000", "-1"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Play(NewBitmap({c.width, c.height}) + TraceWidth());
    ASSERT_EQ(lines.size(), 1u) << c.width << "x" << c.height;
    EXPECT_EQ(lines[0], c.traced) << c.width << "x" << c.height;
  }
}

TEST(ScriptBitmapData, ColoursComeBackAsFlashPlayerRoundsThem) {
  const std::string fill = "#" + std::to_string(static_cast<int32_t>(0xAABBCCDDu));
  const std::vector<std::string> lines = Play(
      NewBitmap({"#1", "#1", "#1", fill}) + TraceCall("getPixel32", {"#0", "#0"}) +
      TraceCall("setPixel32", {"#0", "#0", "#305419896"}) + TraceCall("getPixel32", {"#0", "#0"}) +
      TraceCall("getPixel32", {"#1", "#0"}) +  // outside
      TraceCall("getPixel32", {"#0"}) +        // too few arguments
      NewBitmap({"#1", "#1", "#0", fill}) + TraceCall("getPixel32", {"#0", "#0"}) +
      TraceCall("dispose", {}) + TraceCall("getPixel32", {"#0", "#0"}) + TraceWidth());
  const std::vector<std::string> expected = {
      "-1430532900",  // 0xAABBCCDC: blue loses one through the premultiplied store
      "0",            // setPixel32 done
      "305747313",    // 0x12395571 from 0x12345678
      "0", "-1",
      "-4469539",     // an opaque bitmap keeps the colour whole, at full alpha
      "undefined", "-1", "-1"};
  EXPECT_EQ(lines, expected);
}
