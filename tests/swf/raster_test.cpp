// The scan-line rasteriser against the plain way of sampling a shape, the
// painter's blending against the per-channel sums it stands for, and glyphs
// from the coverage cache against glyphs drawn in place.
#include "swf/paint.h"
#include "swf/raster.h"
#include "swf/shapeDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Outline = std::vector<swf::Point>;  // closed: the last point joins the first

// The coverage the sink is handed, one byte a pixel; fails the test where a
// pixel comes twice in one fill, or a run comes empty or off the picture.
class CoverageSink : public swf::SpanSink {
 public:
  CoverageSink(int width, int height) : width_(width), height_(height), coverage_(width * height, 0) {}
  void Span(int y, int x0, int x1, const uint8_t* coverage) override {
    for (int x = x0; x < x1; ++x) Put(x, y, coverage[x - x0]);
  }
  void Run(int y, int x0, int x1, uint8_t coverage) override {
    EXPECT_NE(coverage, 0) << "an empty run at row " << y;
    for (int x = x0; x < x1; ++x) Put(x, y, coverage);
  }
  const std::vector<uint8_t>& coverage() const { return coverage_; }

 private:
  void Put(int x, int y, uint8_t c) {
    ASSERT_TRUE(x >= 0 && x < width_ && y >= 0 && y < height_) << x << "," << y;
    const size_t at = static_cast<size_t>(y) * width_ + x;
    EXPECT_EQ(written_.count(at), 0u) << "pixel " << x << "," << y << " handed over twice";
    written_.insert(at);
    coverage_[at] = c;
  }
  int width_, height_;
  std::vector<uint8_t> coverage_;
  std::set<size_t> written_;
};

// Each sample line's crossings of every edge, sorted, the winding walked
// along them, and the inside's length in each pixel summed in 1/256 steps.
std::vector<uint8_t> PlainCoverage(const std::vector<Outline>& shape, int width, int height, bool nonZero,
                                   bool antialias) {
  std::vector<uint8_t> out(width * height, 0);
  const int lines = antialias ? swf::Rasterizer::kSubRows : 1;
  for (int y = 0; y < height; ++y) {
    std::vector<int> steps(width, 0);  // covered 1/256 pixels, over all lines
    for (int s = 0; s < lines; ++s) {
      const double sy = y + (s + 0.5) / lines;
      std::vector<std::pair<double, int>> crossings;
      for (const Outline& o : shape)
        for (size_t i = 0; i < o.size(); ++i) {
          swf::Point a = o[i], b = o[(i + 1) % o.size()];
          const int dir = a.y < b.y ? 1 : -1;
          if (a.y > b.y) std::swap(a, b);
          if (a.y != b.y && sy >= a.y && sy < b.y) crossings.push_back({a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y), dir});
        }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      double start = 0;
      for (const auto& [x, dir] : crossings) {
        const bool was = nonZero ? winding != 0 : winding % 2 != 0;
        winding += dir;
        const bool is = nonZero ? winding != 0 : winding % 2 != 0;
        if (!was && is) start = x;
        if (!was || is) continue;
        if (antialias) {
          const long from = std::clamp(std::lround(start * 256), 0L, width * 256L);
          const long to = std::clamp(std::lround(x * 256), 0L, width * 256L);
          for (long t = from; t < to; ++t) ++steps[t / 256];
        } else {
          for (int px = std::max(0, static_cast<int>(std::ceil(start - 0.5))); px < width && px + 0.5 < x; ++px)
            steps[px] += 256;
        }
      }
    }
    for (int x = 0; x < width; ++x)
      out[y * width + x] = static_cast<uint8_t>(std::min(255, (steps[x] * 255 + lines * 128) / (lines * 256)));
  }
  return out;
}

std::string Picture(const std::vector<uint8_t>& c, int width) {
  std::string s;
  for (size_t i = 0; i < c.size(); ++i) {
    s += c[i] == 0 ? '.' : c[i] == 255 ? '#' : '+';
    if ((i + 1) % width == 0) s += '\n';
  }
  return s;
}

}  // namespace

// Corners on an eighth of a pixel and slopes of powers of two keep every
// crossing exact, so the two ways must agree to the byte.
TEST(SwfRaster, CoverageIsWhatSamplingEachLineGives) {
  struct Case {
    const char* name;
    std::vector<Outline> shape;
  };
  const Case cases[] = {
      {"overlapping squares, winding 2 where they meet",
       {{{2, 2}, {10, 2}, {10, 10}, {2, 10}}, {{6.5, 6.25}, {14.75, 6.25}, {14.75, 13.5}, {6.5, 13.5}}}},
      {"diamond", {{{10, 1}, {18.5, 9.5}, {10, 18}, {1.5, 9.5}}}},
      {"two slivers leaning so far their lines reach past each other",
       {{{1, 1}, {2, 1}, {18, 5}, {17, 5}}, {{2.5, 1}, {3.5, 1}, {19.5, 5}, {18.5, 5}}}},
      {"bow tie: edges cross inside a row", {{{2, 1.5}, {14, 13.5}, {14, 1.5}, {2, 13.5}}}},
      {"a square inside another, turning the other way", {{{1, 1}, {19, 1}, {19, 19}, {1, 19}},
                                                          {{5.125, 5.125}, {5.125, 12.875}, {12.875, 12.875}, {12.875, 5.125}}}},
      {"beyond every side of the picture", {{{-5, -3}, {8.5, -3}, {8.5, 40}, {-5, 40}}, {{12, 4}, {44, 12}, {12, 20}}}},
      {"thinner than a sample line apart", {{{3, 3.25}, {17, 3.25}, {17, 3.375}, {3, 3.375}}}},
      {"upright sides, rows repeating until a second box comes and the first ends inside a row",
       {{{2.375, 1}, {9.625, 1}, {9.625, 15.375}, {2.375, 15.375}}, {{5.125, 6.625}, {20, 6.625}, {20, 18}, {5.125, 18}}}},
      {"upright sides with a slanted edge starting below them", {{{1.5, 2}, {6.875, 2}, {6.875, 17}, {1.5, 17}},
                                                                  {{4, 9.5}, {12, 9.5}, {15.5, 16.5}}}},
  };
  constexpr int kWidth = 20, kHeight = 20;
  swf::Rasterizer raster;
  for (const Case& c : cases)
    for (const bool antialias : {true, false})
      for (const bool nonZero : {true, false}) {
        swf::Path path;
        for (const Outline& o : c.shape)
          for (size_t i = 0; i < o.size(); ++i) path.AddLine(o[i], o[(i + 1) % o.size()]);
        raster.Reset(kWidth, kHeight, antialias);
        raster.Add(path);
        CoverageSink sink(kWidth, kHeight);
        raster.Fill(nonZero, sink);
        const std::vector<uint8_t> expected = PlainCoverage(c.shape, kWidth, kHeight, nonZero, antialias);
        EXPECT_EQ(sink.coverage(), expected) << c.name << (antialias ? ", anti-aliased" : ", aliased")
                                             << (nonZero ? ", non-zero" : ", even-odd") << "\ngot\n"
                                             << Picture(sink.coverage(), kWidth) << "expected\n"
                                             << Picture(expected, kWidth);
      }
}

// Every coverage of a see-through colour over a grey, through a span and
// through a run, against the rounded per-channel sums.
TEST(SwfRaster, PaintingBlendsEachChannelRounded) {
  const auto div255 = [](int v) { return (2 * v + 255) / 510; };
  swf::Paint paint;
  const uint8_t colour[4] = {200, 17, 90, 201};  // premultiplied
  paint.colour = swf::Pack(colour[0], colour[1], colour[2], colour[3]);
  const uint8_t under[4] = {37, 255, 128, 255};
  for (const bool asRun : {false, true}) {
    swf::Image picture;
    picture.width = 256;
    picture.height = 1;
    for (int x = 0; x < 256; ++x) picture.rgba.insert(picture.rgba.end(), under, under + 4);
    swf::Painter painter(picture, paint, nullptr);
    std::vector<uint8_t> coverage(256);
    for (int x = 0; x < 256; ++x) coverage[x] = static_cast<uint8_t>(x);
    if (asRun) {
      for (int x = 1; x < 256; ++x) painter.Run(0, x, x + 1, static_cast<uint8_t>(x));
    } else {
      painter.Span(0, 0, 256, coverage.data());
    }
    for (int cov = 0; cov < 256; ++cov) {
      const int alpha = div255(colour[3] * cov);
      for (int c = 0; c < 4; ++c) {
        const int expected = div255(colour[c] * cov) + div255(under[c] * (255 - alpha));
        ASSERT_EQ(picture.rgba[cov * 4 + c], expected)
            << (asRun ? "run" : "span") << ", coverage " << cov << ", channel " << c;
      }
    }
  }
  // Long runs are blended several pixels at a time: every pixel the same.
  for (const int cov : {1, 77, 254, 255}) {
    swf::Image picture;
    picture.width = 23;
    picture.height = 1;
    for (int x = 0; x < picture.width; ++x) picture.rgba.insert(picture.rgba.end(), under, under + 4);
    swf::Painter(picture, paint, nullptr).Run(0, 0, picture.width, static_cast<uint8_t>(cov));
    const int alpha = div255(colour[3] * cov);
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(picture.rgba[x * 4 + c], div255(colour[c] * cov) + div255(under[c] * (255 - alpha)))
            << "a run of " << cov << ", pixel " << x << ", channel " << c;
  }
}

// The pieces of one flattened curve go in as one outline; it must cover what
// the pieces' quads and plain joins cover. Gentle arcs take the outline;
// bends whose inner corners would fold over the outline fall back to quads.
TEST(SwfRaster, ACurveStrokedAsOneOutlineCoversWhatItsPiecesDo) {
  constexpr int kW = 120, kH = 90;
  struct Case {
    const char* name;
    std::vector<swf::Point> points;
    double width;
    swf::Cap caps;
  };
  const auto arc = [](double cx, double cy, double r, double from, double to, int pieces) {
    std::vector<swf::Point> out;
    for (int i = 0; i <= pieces; ++i) {
      const double t = from + (to - from) * i / pieces;
      out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return out;
  };
  const Case cases[] = {
      {"gentle arc, round caps", arc(60, 45, 30, 0.2, 2.8, 12), 6, swf::Cap::Round},
      {"arc turning the other way, square caps", arc(60, 10, 40, 2.6, 0.4, 9), 9, swf::Cap::Square},
      {"closed circle", arc(60, 45, 25, 0, 2 * 3.14159265358979, 16), 4, swf::Cap::None},
      {"tight zigzag", {{10, 10}, {14, 40}, {18, 10}, {22, 40}, {26, 10}}, 8, swf::Cap::Round},
      {"wide stroke on short pieces", arc(60, 45, 6, 0, 3, 10), 14, swf::Cap::Round},
      {"hairpin narrower than the stroke", {{30, 20}, {90, 20}, {90, 24}, {30, 24}}, 10, swf::Cap::None},
      {"bend past its own width", {{20, 60}, {60, 60}, {61, 58}, {62, 62}, {100, 62}}, 12, swf::Cap::Square},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stroke = [&](bool inner, swf::Join join) {
      swf::Polyline line;
      for (size_t i = 0; i < c.points.size(); ++i) line.Add(c.points[i], !inner || i == 0 || i + 1 == c.points.size());
      swf::Path path;
      swf::Stroker().Stroke(line, swf::StrokeStyle{c.width, c.caps, c.caps, join, 3}, 1, path);
      swf::Rasterizer raster;
      raster.Reset(kW, kH, true);
      raster.Add(path);
      CoverageSink sink(kW, kH);
      raster.Fill(true, sink);
      return sink.coverage();
    };
    // Inner points join plainly; every point a corner with a plain join is the same stroke piece by piece.
    const std::vector<uint8_t> outline = stroke(true, swf::Join::Bevel), pieces = stroke(false, swf::Join::Bevel);
    int worst = 0;
    for (size_t i = 0; i < outline.size(); ++i) worst = std::max(worst, std::abs(outline[i] - pieces[i]));
    EXPECT_LE(worst, 2);
  }
}

// A glyph painted from the cache, when first made and when found again,
// looks as the glyph drawn in place wherever it lands, also partly off the
// picture and into a clip layer's mask. Only the position's rounding to a
// fraction of a pixel may move its edges a little.
TEST(SwfRaster, AGlyphFromTheCacheLooksAsOneDrawnInPlace) {
  constexpr int kW = 64, kH = 40;
  swf::Shape glyph;  // a diamond with one bulging side and a square hole, in twips
  glyph.fills.push_back(swf::FillStyle{});
  swf::SubPath outer, hole;
  outer.fill1 = hole.fill1 = 1;
  outer.edges = {{0, 200, 0, 0, 200, 0, false}, {200, 0, 420, 0, 400, 200, true},
                 {400, 200, 0, 0, 200, 400, false}, {200, 400, 0, 0, 0, 200, false}};
  hole.edges = {{150, 150, 0, 0, 250, 150, false}, {250, 150, 0, 0, 250, 250, false},
                {250, 250, 0, 0, 150, 250, false}, {150, 250, 0, 0, 150, 150, false}};
  glyph.paths = {outer, hole};
  const swf::Rgba colour{200, 30, 90, 220};
  const auto blank = [] {
    swf::Image picture;
    picture.width = kW;
    picture.height = kH;
    picture.rgba.assign(kW * kH * 4, 0);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) picture.rgba[i + 1] = picture.rgba[i + 3] = 255;
    return picture;
  };
  struct Case {
    double x, y, scale;
  };
  swf::ShapeDrawer drawer;
  swf::GlyphCache cache;
  for (const Case& c : {Case{10.3, 12.7, 1}, Case{-6.55, 3.2, 1}, Case{55.9, 28.05, 1}, Case{20.52, 10.5, 2.5}}) {
    const swf::Matrix m{c.scale / 20, 0, 0, c.scale / 20, c.x, c.y};
    for (const bool mask : {false, true}) {
      swf::Image inPlace = blank(), made = blank(), found = blank();
      std::vector<uint8_t> inPlaceMask(kW * kH), madeMask(kW * kH), foundMask(kW * kH);
      const auto target = [&](swf::Image& picture, std::vector<uint8_t>& maskOut) {
        return swf::ShapeTarget{&picture, mask ? &maskOut : nullptr, nullptr, true, true, 1};
      };
      drawer.Draw(glyph, m, swf::ColorTransform{}, target(inPlace, inPlaceMask), &colour, nullptr);
      drawer.DrawGlyph(glyph, m, swf::ColorTransform{}, target(made, madeMask), colour, cache);
      drawer.DrawGlyph(glyph, m, swf::ColorTransform{}, target(found, foundMask), colour, cache);
      const std::vector<uint8_t>& want = mask ? inPlaceMask : inPlace.rgba;
      const std::vector<uint8_t>& first = mask ? madeMask : made.rgba;
      const std::vector<uint8_t>& again = mask ? foundMask : found.rgba;
      EXPECT_EQ(first, again) << "at " << c.x << "," << c.y;
      int worst = 0;
      for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(want[i] - first[i]));
      EXPECT_LE(worst, 12) << "at " << c.x << "," << c.y << (mask ? " into a mask" : "");
      EXPECT_NE(want, mask ? std::vector<uint8_t>(kW * kH) : blank().rgba) << "the glyph lands on the picture";
    }
  }
  // Far off, or at no number, a glyph draws nothing and counts no pixels.
  for (const double far : {1e300, std::nan("")}) {
    swf::Image picture = blank();
    drawer.DrawGlyph(glyph, swf::Matrix{0.05, 0, 0, 0.05, far, 3}, swf::ColorTransform{},
                     swf::ShapeTarget{&picture, nullptr, nullptr, true, true, 1}, colour, cache);
    EXPECT_EQ(picture.rgba, blank().rgba) << far;
  }
}
