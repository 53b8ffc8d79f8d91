// The timeline and the renderer on small made movies: what each frame shows,
// where, and through which mask.
#include "swf/player.h"

#include <gtest/gtest.h>

#include "tests/swf/swfBuilder.h"

using namespace moviecontroltest;

namespace {

constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kGreen = 0x00ff00, kStage = 0x336699;

class Frames {
 public:
  explicit Frames(const MoviePlan& plan) : movie_(swf::LoadDocument(MakeSwf(plan))) {}

  // 0xRRGGBB of pixel (x, y) after `frame` ticks from the start, drawn at
  // width x height.
  uint32_t At(int frame, int x, int y, int width = 200, int height = 100,
              swf::Quality quality = swf::Quality::Low) {
    if (!player_ || frame < ticks_) {
      player_ = std::make_unique<swf::Player>(movie_);
      ticks_ = 0;
    }
    for (; ticks_ < frame; ++ticks_) player_->Tick();
    swf::Image picture;
    picture.width = width;
    picture.height = height;
    player_->Render(picture, quality);
    const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * width + x) * 4];
    return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
  }

 private:
  std::shared_ptr<const swf::Document> movie_;
  std::unique_ptr<swf::Player> player_;
  int ticks_ = 0;
};

}  // namespace

TEST(SwfRenderer, ShapesArePlacedMovedAndRemovedFrameByFrame) {
  MoviePlan plan;
  plan.frameCount = 3;
  plan.background = kStage;
  plan.frameTags[0] = {RectShape(1, 0, 0, 20, 10, kRed), Place(1, 1, 10, 10)};
  plan.frameTags[1] = {Move(1, 100, 50)};
  plan.frameTags[2] = {Remove(1)};
  Frames frames(plan);
  struct Case { int frame, x, y; uint32_t colour; };
  const Case cases[] = {
      {1, 10, 10, kRed},   {1, 29, 19, kRed},   {1, 30, 10, kStage}, {1, 10, 20, kStage}, {1, 9, 10, kStage},
      {2, 100, 50, kRed},  {2, 10, 10, kStage}, {3, 100, 50, kStage},
      {1, 10, 10, kRed},  // back to the start: the timeline plays again from frame 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(frames.At(c.frame, c.x, c.y), c.colour) << "frame " << c.frame << " at " << c.x << "," << c.y;
}

TEST(SwfRenderer, TheStageIsScaledToFitWithItsColourAround) {
  MoviePlan plan;  // 200 x 100 stage
  plan.background = kStage;
  plan.frameTags[0] = {RectShape(1, 0, 0, 200, 100, kRed), Place(1, 1, 0, 0)};
  Frames frames(plan);
  // Into 300 x 100: 50-pixel bars of stage colour left and right.
  EXPECT_EQ(frames.At(1, 40, 50, 300, 100), kStage);
  EXPECT_EQ(frames.At(1, 60, 50, 300, 100), kRed);
  EXPECT_EQ(frames.At(1, 260, 50, 300, 100), kStage);
  // Into 400 x 400: doubled, centred down the middle.
  EXPECT_EQ(frames.At(1, 200, 90, 400, 400), kStage);
  EXPECT_EQ(frames.At(1, 200, 110, 400, 400), kRed);
}

TEST(SwfRenderer, EdgesAreAntiAliasedOnlyAtHighQuality) {
  MoviePlan plan;
  plan.background = 0xffffff;
  plan.frameTags[0] = {RectShape(1, 0, 0, 10, 10, 0x000000), Place(1, 1, 0, 0)};
  Frames frames(plan);
  // Half the stage size: the square's 10 pixels become 5, and pixel 5 is
  // outside; at 0.75 scale the edge falls in the middle of pixel 7.
  EXPECT_EQ(frames.At(1, 4, 4, 100, 50), 0x000000u);
  EXPECT_EQ(frames.At(1, 5, 4, 100, 50), 0xffffffu);
  const uint32_t edge = frames.At(1, 7, 3, 150, 75, swf::Quality::High);
  EXPECT_GT(edge & 0xff, 0x40u);
  EXPECT_LT(edge & 0xff, 0xc0u);
  const uint32_t hard = frames.At(1, 7, 3, 150, 75, swf::Quality::Low);
  EXPECT_TRUE(hard == 0 || hard == 0xffffff) << std::hex << hard;
}

TEST(SwfRenderer, AClipLayerMasksTheDepthsUpToItsClipDepth) {
  MoviePlan plan;
  plan.background = kStage;
  plan.frameTags[0] = {RectShape(1, 0, 0, 50, 100, kGreen),   // mask: left quarter
                       RectShape(2, 0, 0, 200, 100, kRed),    // masked
                       RectShape(3, 0, 0, 200, 20, kBlue),    // above the clip depth
                       Place(1, 1, 0, 0, 2), Place(2, 2, 0, 0), Place(3, 3, 0, 0)};
  Frames frames(plan);
  EXPECT_EQ(frames.At(1, 10, 50), kRed);     // inside the mask
  EXPECT_EQ(frames.At(1, 100, 50), kStage);  // outside: masked away, and the mask itself is not drawn
  EXPECT_EQ(frames.At(1, 100, 10), kBlue);   // depth 3 is not masked
}

TEST(SwfRenderer, SpritesPlayTheirOwnTimelineAndLoop) {
  MoviePlan plan;
  plan.frameCount = 4;
  plan.background = kStage;
  plan.frameTags[0] = {RectShape(1, 0, 0, 10, 10, kRed), RectShape(2, 0, 0, 10, 10, kBlue),
                       Sprite(3, {{Place(1, 1, 0, 0)}, {Remove(1), Place(2, 1, 0, 0)}}), Place(3, 1, 50, 50)};
  Frames frames(plan);
  EXPECT_EQ(frames.At(1, 55, 55), kRed);
  EXPECT_EQ(frames.At(2, 55, 55), kBlue);
  EXPECT_EQ(frames.At(3, 55, 55), kRed);
  EXPECT_EQ(frames.At(4, 55, 55), kBlue);
}

TEST(SwfRenderer, DamagedAndHugeInputsAreRefusedNotDrawn) {
  swf::Image picture;
  EXPECT_FALSE(swf::RenderMovieFrame(swf::LoadDocument("not a movie"), 1, 10, 10, swf::Quality::High, picture));
  MoviePlan plan;
  plan.frameTags[0] = {RectShape(1, 0, 0, 10, 10, kRed), Place(1, 1, 0, 0)};
  const std::shared_ptr<const swf::Document> movie = swf::LoadDocument(MakeSwf(plan));
  EXPECT_FALSE(swf::RenderMovieFrame(movie, 1, swf::kMaxPictureSide + 1, 10, swf::Quality::High, picture));
  EXPECT_TRUE(swf::RenderMovieFrame(movie, 1, 10, 10, swf::Quality::High, picture));
}

// Stops whose ratios go back are met in list order, and stops sharing a
// ratio each keep a step of the table.
TEST(SwfRenderer, GradientStopsAreMetInListOrderAndNoneSharingARatioIsLost) {
  const auto table = [](std::vector<std::pair<uint8_t, uint32_t>> stops) {
    swf::Gradient g;
    for (auto [ratio, rgb] : stops)
      g.stops.push_back({ratio, swf::Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}});
    std::vector<uint32_t> lut(256);
    swf::BuildGradientTable(g, swf::ColorTransform{}, lut.data());
    for (uint32_t& c : lut) c = (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff);  // as 0xRRGGBB
    return lut;
  };
  // red 0, green 100, blue 50 (back), white 200.
  const auto back = table({{0, kRed}, {100, kGreen}, {50, kBlue}, {200, 0xffffff}});
  EXPECT_EQ(back[100], kGreen);
  EXPECT_EQ(back[200], 0xffffffu);
  EXPECT_EQ(back[150] & 0xffff00, 0xaaaa00u) << "blue from 50 to white: two thirds of the way at 150";
  EXPECT_EQ(back[255], 0xffffffu);

  const auto shared = table({{0, kRed}, {100, kGreen}, {100, kBlue}, {100, 0xffffff}});
  EXPECT_EQ(shared[100], kGreen);
  EXPECT_EQ(shared[101], kBlue);
  EXPECT_EQ(shared[102], 0xffffffu);
  EXPECT_EQ(shared[50] >> 16, 0x80u) << "red to green halfway";
}

// A cached object with an opaque background shows the colour over its whole
// box, gaps between its parts included, and lies on whole pixels.
TEST(SwfRenderer, ACachedObjectsOpaqueBackgroundFillsItsBox) {
  const auto placeCached = [](uint16_t id, uint16_t depth, uint32_t rgb) {
    std::string body = std::string("\x06\x44", 2) + static_cast<char>(depth) + '\0' + static_cast<char>(id) + '\0';
    body += std::string(1, '\0') + '\x01';  // no matrix to speak of; cached
    body += std::string{static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8), static_cast<char>(rgb), '\xff'};
    return Tag(70, body);
  };
  MoviePlan plan;
  plan.background = kStage;
  plan.frameTags[0] = {RectShape(1, 10, 10, 20, 20, kRed), RectShape(2, 40, 10, 50, 20, kRed),
                       Sprite(3, {{Place(1, 1, 0, 0), Place(2, 2, 0, 0)}}), placeCached(3, 1, kBlue)};
  Frames frames(plan);
  EXPECT_EQ(frames.At(1, 15, 15), kRed);
  EXPECT_EQ(frames.At(1, 30, 15), kBlue) << "between the parts";
  EXPECT_EQ(frames.At(1, 30, 25), kStage) << "below the box";
  EXPECT_EQ(frames.At(1, 5, 15), kStage) << "left of the box";
}
