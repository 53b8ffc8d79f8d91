// Filters on a layer holding one object: where a blur spreads, where a
// shadow falls and what covers what, and what a colour matrix makes of a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "swf/filters.h"
#include "swf/paint.h"

namespace {

// Every layer is this many pixels a side.
constexpr int kSide = 40;

// A clear layer with an opaque square of `rgb` over x, y in [from, to).
swf::Image Square(int from, int to, uint32_t rgb = 0xff0000) {
  // All pixels start clear; only the square is written, each byte of its colour in turn and alpha
  // 255.
  swf::Image layer;
  layer.width = layer.height = kSide;
  layer.rgba.assign(kSide * kSide * 4, 0);
  for (int y = from; y < to; ++y)
    for (int x = from; x < to; ++x) {
      uint8_t* p = &layer.rgba[(y * kSide + x) * 4];
      p[0] = rgb >> 16 & 255, p[1] = rgb >> 8 & 255, p[2] = rgb & 255, p[3] = 255;
    }
  return layer;
}

// Byte offsets assume a layer kSide pixels wide, as Square makes.
int Alpha(const swf::Image& layer, int x, int y) { return layer.rgba[(y * kSide + x) * 4 + 3]; }
int Red(const swf::Image& layer, int x, int y) { return layer.rgba[(y * kSide + x) * 4]; }

// A black opaque shadow moved by distance along angle, in radians; angle 0 points right and pi / 2
// points down.
swf::Filter Shadow(double distance, double angle) {
  swf::Filter f;
  f.kind = swf::FilterKind::DropShadow;
  f.colour = swf::Rgba{0, 0, 0, 255};
  f.blurX = f.blurY = 1;  // no blur: edges stay where they are
  f.distance = distance;
  f.angle = angle;
  return f;
}

}  // namespace

// The 4 x 4 square holds 16 * 255 of alpha, and the sum after blurring must stay within 4 per
// pixel of that. Columns 17 - d and 22 + d are the same distance outside the square on each side,
// and so are rows.
TEST(SwfFilters, ABlurSpreadsEvenlyBothWaysAndKeepsWhatItSpreads) {
  for (double width : {1.0, 2.0, 5.0, 4.5}) {
    SCOPED_TRACE(width);
    swf::Image layer = Square(18, 22);
    swf::Filter blur;
    blur.kind = swf::FilterKind::Blur;
    blur.blurX = blur.blurY = width;
    swf::ApplyFilter(layer, blur, 1);
    long total = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) total += Alpha(layer, x, y);
    EXPECT_NEAR(total, 16 * 255, 16 * 4) << "what a blur spreads is kept";
    for (int d = 0; d < 6; ++d) {
      EXPECT_EQ(Alpha(layer, 17 - d, 20), Alpha(layer, 22 + d, 20)) << "as far left as right, " << d;
      EXPECT_EQ(Alpha(layer, 20, 17 - d), Alpha(layer, 20, 22 + d)) << "as far up as down, " << d;
    }
    EXPECT_EQ(Alpha(layer, 17, 20) > 0, width > 1) << "a box one pixel wide changes nothing";
  }
  // Sizes are in stage pixels: twice the scale spreads twice as far.
  swf::Image layer = Square(18, 22);
  swf::Filter blur;
  blur.kind = swf::FilterKind::Blur;
  blur.blurX = blur.blurY = 5;
  swf::ApplyFilter(layer, blur, 2);
  EXPECT_GT(Alpha(layer, 14, 20), 0);
  EXPECT_EQ(Alpha(layer, 12, 20), 0);
}

TEST(SwfFilters, AShadowFallsAtItsDistanceAndAngleUnderTheObject) {
  // The shadow of the square from 10 to 19 moves to 15 through 24: column 22 is shadow only, and
  // 26 and 8 lie outside it.
  swf::Image layer = Square(10, 20);
  swf::ApplyFilter(layer, Shadow(5, 0), 1);  // to the right
  EXPECT_EQ(Red(layer, 15, 15), 255) << "the object stays on top";
  EXPECT_EQ(Alpha(layer, 22, 15), 255) << "shadow beside it";
  EXPECT_EQ(Red(layer, 22, 15), 0);
  EXPECT_EQ(Alpha(layer, 26, 15), 0) << "no further than the distance";
  EXPECT_EQ(Alpha(layer, 8, 15), 0) << "nothing on the other side";

  swf::Image down = Square(10, 20);
  // At scale 2 the 5-pixel distance is 10, so the shadow spans rows 20 to 29: row 28 is in it, 31
  // is not.
  swf::ApplyFilter(down, Shadow(5, 3.14159265358979 / 2), 2);  // downwards, at twice the scale
  EXPECT_EQ(Alpha(down, 15, 28), 255);
  EXPECT_EQ(Alpha(down, 15, 31), 0);
  EXPECT_EQ(Alpha(down, 22, 15), 0);
}

TEST(SwfFilters, KnockoutInnerAndHiddenObjectShadowsCoverWhatTheySay) {
  struct Case {
    const char* name;
    bool inner, knockout, hideObject;
    int alphaInside, redInside;  // at the object's middle, away from its edges
    int alphaBeside;             // where only the outer shadow falls
  };
  // A shadow moved 3 to the right spans columns 13 to 22, so column 21 is beside the object, under
  // the outer shadow only, and column 16 lies under both. An inner shadow is cast from the left
  // edge, darkening columns 10 to 12 and reaching nothing outside.
  const Case cases[] = {
      {"knockout: the shadow only, with a hole where the object was", false, true, false, 0, 0, 255},
      {"object hidden: the whole shadow without the object", false, false, true, 255, 0, 255},
      {"inner: the object, darkened where the outside casts in", true, false, false, 255, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    swf::Image layer = Square(10, 20);
    swf::Filter f = Shadow(3, 0);
    f.inner = c.inner, f.knockout = c.knockout, f.hideObject = c.hideObject;
    swf::ApplyFilter(layer, f, 1);
    EXPECT_EQ(Alpha(layer, 16, 15), c.alphaInside);
    EXPECT_EQ(Red(layer, 16, 15), c.redInside);
    EXPECT_EQ(Alpha(layer, 21, 15), c.alphaBeside);
    if (c.inner) {
      EXPECT_EQ(Red(layer, 10, 15), 0) << "the shadow lies along the edge it is cast from";
    }
  }
}

TEST(SwfFilters, AColourMatrixWorksOnStraightColour) {
  // Pixel 0 is then overwritten with 0x204080 at alpha 128 in premultiplied form: 0x20 * 128 / 255
  // is about 0x10.
  swf::Image layer = Square(0, kSide, 0x204080);
  uint8_t* p = layer.rgba.data();
  p[0] = 0x10, p[1] = 0x20, p[2] = 0x40, p[3] = 128;  // pixel 0: 0x204080 half transparent
  swf::Filter swap;
  swap.kind = swf::FilterKind::ColourMatrix;
  // Rows of five give each output channel as weights of R, G, B, A plus an offset: this one swaps
  // red and blue and keeps green and alpha.
  const float matrix[20] = {0, 0, 1, 0, 0,  0, 1, 0, 0, 0,  1, 0, 0, 0, 0,  0, 0, 0, 1, 0};
  std::copy(std::begin(matrix), std::end(matrix), swap.matrix);
  swf::ApplyFilter(layer, swap, 1);
  // The half transparent pixel is swapped in straight colour, 0x204080 to 0x804020, then
  // premultiplied back to 0x40, 0x20, 0x10.
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{0x40, 0x20, 0x10, 128}));
  EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{0x80, 0x40, 0x20, 255}));

  swf::Filter fade = swap;
  // Red gets 255 added and is clamped to 255; alpha is halved, 255 to 128; premultiplying by 128
  // makes red 128, green 0x40 becomes 0x20 and blue 0x20 becomes 0x10.
  const float halfAlphaPlusRed[20] = {1, 0, 0, 0, 255,  0, 1, 0, 0, 0,  0, 0, 1, 0, 0,  0, 0, 0, 0.5f, 0};
  std::copy(std::begin(halfAlphaPlusRed), std::end(halfAlphaPlusRed), fade.matrix);
  swf::ApplyFilter(layer, fade, 1);
  EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{128, 0x20, 0x10, 128}))
      << "red full before premultiplying by the new alpha";
}

namespace {

swf::Filter Bevel(swf::FilterKind kind, bool inner, bool onTop) {
  swf::Filter f;
  f.kind = kind;
  f.colour = swf::Rgba{0, 0, 0, 255};          // shadow
  f.highlight = swf::Rgba{255, 255, 255, 255};  // light
  // The gradient runs from opaque white through clear at 128 to opaque black, so its ends match
  // the plain bevel's highlight and shadow.
  f.gradient = {{0, {255, 255, 255, 255}}, {128, {0, 0, 0, 0}}, {255, {0, 0, 0, 255}}};
  f.blurX = f.blurY = 1;
  f.distance = 2;
  f.angle = 0;  // light from the left, shadow to the right
  f.inner = inner;
  f.onTop = onTop;
  return f;
}

}  // namespace

// On a red square: an inner bevel lights the edge facing the light and
// shades the opposite one inside the object, an outer one does so outside
// it, and a bevel on top does both; the gradient form picks the same
// colours from the ends of its gradient.
TEST(SwfFilters, BevelsLightOneSideAndShadeTheOther) {
  struct Case {
    const char* name;
    bool inner, onTop;
    int litX, shadedX;  // columns of row 15 that take the light and the shade
    int clearX;         // a column the bevel leaves as it was
  };
  // With light from the left, an inner bevel lights column 10 and shades 19, the square's own
  // edges; an outer one works on columns 9 and 20 just outside; on top, the lit and shaded columns
  // are 10 and 20.
  const Case cases[] = {
      {"inner", true, false, 10, 19, 15},
      {"outer", false, false, 9, 20, 15},
      {"on top", false, true, 10, 20, 15},
  };
  for (const swf::FilterKind kind : {swf::FilterKind::Bevel, swf::FilterKind::GradientBevel})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == swf::FilterKind::Bevel ? ", plain" : ", gradient"));
      swf::Image layer = Square(10, 20);
      // A copy is kept so the middle column can be compared with what it held before.
      const swf::Image before = layer;
      swf::ApplyFilter(layer, Bevel(kind, c.inner, c.onTop), 1);
      const uint8_t* lit = &layer.rgba[(15 * kSide + c.litX) * 4];
      const uint8_t* shaded = &layer.rgba[(15 * kSide + c.shadedX) * 4];
      EXPECT_EQ((std::vector<int>{lit[0], lit[1], lit[2], lit[3]}), (std::vector<int>{255, 255, 255, 255}));
      EXPECT_EQ((std::vector<int>{shaded[0], shaded[1], shaded[2], shaded[3]}), (std::vector<int>{0, 0, 0, 255}));
      const size_t clear = (15 * kSide + c.clearX) * 4;
      EXPECT_EQ(layer.rgba[clear], before.rgba[clear]);
      EXPECT_EQ(Alpha(layer, 2, 2), 0) << "far from the edges nothing changes";
    }
}

TEST(SwfFilters, AGradientGlowTakesItsColourFromHowStrongTheGlowIs) {
  swf::Image layer = Square(15, 25);
  swf::Filter f;
  f.kind = swf::FilterKind::GradientGlow;
  // The gradient runs from clear blue to opaque blue, so the glow's strength picks its alpha.
  f.gradient = {{0, {0, 0, 255, 0}}, {255, {0, 0, 255, 255}}};  // from clear to blue
  f.blurX = f.blurY = 8;
  swf::ApplyFilter(layer, f, 1);
  EXPECT_EQ(Red(layer, 20, 20), 255) << "the object stays on top";
  const int near = Alpha(layer, 26, 20), far = Alpha(layer, 28, 20);
  EXPECT_GT(near, far);
  EXPECT_GT(far, 0);
  // The premultiplied blue of opaque blue scaled by the glow equals that glow's alpha.
  EXPECT_EQ(layer.rgba[(20 * kSide + 26) * 4 + 2], near) << "blue, as opaque as the glow is strong";
  EXPECT_EQ(Alpha(layer, 35, 20), 0);
}

TEST(SwfFilters, AConvolutionWeighsTheNeighboursAndKeepsWithinItsBounds) {
  // Each call filters a fresh square; rows come from the kernel's length over its columns, and
  // blue is the colour of pixels past the layer's edge when clamp is off.
  const auto convolve = [](std::vector<float> kernel, int columns, bool clamp) {
    swf::Image layer = Square(10, 20);
    swf::Filter f;
    f.kind = swf::FilterKind::Convolution;
    f.columns = columns;
    f.rows = static_cast<int>(kernel.size()) / columns;
    f.kernel = std::move(kernel);
    f.divisor = 3;
    f.clamp = clamp;
    f.colour = swf::Rgba{0, 0, 255, 255};
    swf::ApplyFilter(layer, f, 1);
    return layer;
  };
  // Each result is a sum over three in a row divided by 3: column 9 sees one square pixel, 255 / 3
  // = 85; column 10 sees two, 170; column 15 sees three, 255.
  const swf::Image across = convolve({1, 1, 1}, 3, true);  // the mean of three in a row
  EXPECT_EQ(Alpha(across, 9, 15), 85);
  EXPECT_EQ(Alpha(across, 10, 15), 170);
  EXPECT_EQ(Alpha(across, 15, 15), 255);
  EXPECT_EQ(Red(across, 10, 15), 170) << "premultiplied: the edge stays pure red";
  // Column 0's left neighbour lies past the layer and counts as opaque blue, giving alpha and blue
  // 85.
  const swf::Image outside = convolve({1, 1, 1}, 3, false);  // past the edges: the filter's blue
  EXPECT_EQ(Alpha(outside, 0, 15), 85);
  EXPECT_EQ(outside.rgba[(15 * kSide) * 4 + 2], 85);
  // A 16 x 16 kernel leaves the layer exactly as Square made it.
  const swf::Image huge = convolve(std::vector<float>(16 * 16, 1), 16, true);
  EXPECT_EQ(huge.rgba, Square(10, 20).rgba) << "a kernel past 15 a side is not drawn";
}

// What a filter's reach promises: filtering only the object's box grown by
// the reach gives the pixels filtering the whole layer gives, and leaves
// everything outside that box clear. A filter that may colour clear pixels
// anywhere says so instead.
TEST(SwfFilters, AFilterReachesNoFurtherThanItSays) {
  // Bevel kinds start from the test bevel and the rest from a shadow at an angle; all get uneven
  // blur widths and two passes before adjust changes what the case needs.
  const auto make = [](swf::FilterKind kind, auto adjust) {
    swf::Filter f = kind == swf::FilterKind::Bevel || kind == swf::FilterKind::GradientBevel
                        ? Bevel(kind, false, false)
                        : Shadow(3, 0.7);
    f.kind = kind;
    f.blurX = 4.5;
    f.blurY = 3;
    f.passes = 2;
    adjust(f);
    return f;
  };
  const auto same = [](swf::Filter&) {};
  struct Case {
    const char* name;
    swf::Filter filter;
    bool reaches;
  };
  // Reach is refused where a flat or clear pixel can gain colour: a gradient bevel's middle made
  // opaque, a gradient glow whose low end has alpha 9, a matrix that adds 40 to alpha, and an
  // unclamped convolution that reads opaque blue past the edge.
  const Case cases[] = {
      {"blur", make(swf::FilterKind::Blur, same), true},
      {"drop shadow at an angle", make(swf::FilterKind::DropShadow, same), true},
      {"inner knockout shadow", make(swf::FilterKind::DropShadow, [](swf::Filter& f) { f.inner = f.knockout = true; }), true},
      {"glow", make(swf::FilterKind::Glow, same), true},
      {"bevel", make(swf::FilterKind::Bevel, same), true},
      {"gradient bevel, clear when flat", make(swf::FilterKind::GradientBevel, same), true},
      {"gradient bevel, coloured when flat",
       make(swf::FilterKind::GradientBevel, [](swf::Filter& f) { f.gradient[1].colour.a = 255; }), false},
      {"gradient glow from clear", make(swf::FilterKind::GradientGlow,
                                        [](swf::Filter& f) { f.gradient = {{0, {0, 0, 255, 0}}, {255, {0, 0, 255, 255}}}; }),
       true},
      {"gradient glow from blue", make(swf::FilterKind::GradientGlow,
                                       [](swf::Filter& f) { f.gradient = {{0, {0, 0, 255, 9}}, {255, {0, 0, 255, 255}}}; }),
       false},
      {"colour matrix", make(swf::FilterKind::ColourMatrix, [](swf::Filter& f) { f.matrix[0] = f.matrix[18] = 1; }), true},
      {"colour matrix adding alpha", make(swf::FilterKind::ColourMatrix, [](swf::Filter& f) { f.matrix[19] = 40; }), false},
      {"clamped convolution", make(swf::FilterKind::Convolution,
                                   [](swf::Filter& f) {
                                     f.columns = 5, f.rows = 3, f.kernel.assign(15, 1), f.divisor = 15, f.clamp = true;
                                   }),
       true},
      {"convolution past blue edges", make(swf::FilterKind::Convolution,
                                           [](swf::Filter& f) {
                                             f.columns = f.rows = 3, f.kernel.assign(9, 1), f.clamp = false;
                                             f.colour = swf::Rgba{0, 0, 255, 255};
                                           }),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int across = -1, down = -1;
    // FilterReach fills across and down only with a reach; for a refused case the test stops after
    // the returned value.
    ASSERT_EQ(swf::FilterReach(c.filter, 1, across, down), c.reaches);
    if (!c.reaches) continue;
    swf::Image whole = Square(17, 23);
    // The box is the square grown by the reach and kept within the layer.
    const swf::PixelBox box = swf::PixelBox{17, 17, 23, 23}.Grown(across, down, kSide, kSide);
    // A box covering the whole layer would make the comparison below prove nothing.
    ASSERT_FALSE(box.Width() == kSide && box.Height() == kSide) << "the case shows nothing";
    swf::Image part = swf::Cropped(whole, box);
    swf::ApplyFilter(whole, c.filter, 1);
    swf::ApplyFilter(part, c.filter, 1);
    const auto pixel = [](const swf::Image& image, int x, int y) {
      return swf::Load(&image.rgba[(static_cast<size_t>(y) * image.width + x) * 4]);
    };
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
        // Inside the box the whole layer must match the cropped copy at the box's offset; outside
        // it every pixel must stay zero.
        ASSERT_EQ(pixel(whole, x, y), inside ? pixel(part, x - box.x0, y - box.y0) : 0u) << x << ", " << y;
      }
  }
}
