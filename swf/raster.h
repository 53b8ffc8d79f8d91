// Our scan-line rasteriser: edges in device pixels go in, rows of coverage
// come out. Anti-aliasing takes kSubRows samples down each pixel row and the
// exact covered length across it; without anti-aliasing a pixel is in when
// its centre is. Pictures are premultiplied RGBA, 8 bits a channel.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/swfDocument.h"

namespace swf {

struct Image {  // premultiplied RGBA, rows top to bottom
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct Point {
  double x, y;
};

// A fill hands each pixel to its sink at most once; a run is never of
// coverage 0.
class SpanSink {
 public:
  virtual ~SpanSink() = default;
  // Coverage 0..255 of pixels x0 .. x1-1 of row y.
  virtual void Span(int y, int x0, int x1, const uint8_t* coverage) = 0;
  // Pixels x0 .. x1-1 of row y all take the one coverage 1..255: the inside
  // of a shape comes as runs, so a sink can fill them at once.
  virtual void Run(int y, int x0, int x1, uint8_t coverage) = 0;
};

class Rasterizer {
 public:
  static constexpr int kSubRows = 4;
  // A fill never holds more edges than this; the rest of a monstrous path is dropped.
  static constexpr size_t kMaxEdges = 1u << 21;
  static constexpr int kMaxCircleSegments = 64;

  void Reset(int width, int height, bool antialias);
  void Line(Point a, Point b);
  void Quad(Point a, Point c, Point b);  // flattened to lines
  // A closed polygon added so that its inside winds +1, whatever its direction,
  // through the polygon transform when one is set.
  void Polygon(const Point* points, size_t count);
  void SetPolygonTransform(const Matrix* m) {
    hasTransform_ = m != nullptr;
    if (m) transform_ = *m;
  }
  // Segments for a whole circle of radius `r` to stay within about a tenth
  // of a pixel of the true one, as it comes out of the polygon transform.
  int CircleSegments(double r) const;
  bool Empty() const { return edges_.empty(); }
  size_t EdgeCount() const { return edges_.size(); }
  void Fill(bool nonZero, SpanSink& sink);

 private:
  struct REdge {
    float x0, y0, x1, y1, slope;
    int dir;
  };
  struct ActiveEdge {
    uint32_t crossing[kSubRows];  // on the sample lines of a row taken at once, see Crossing()
    uint32_t edge;                // into edges_
  };
  static constexpr uint32_t kDown = 1;
  uint32_t Crossing(float x, int dir) const;
  uint32_t AntialiasedStep(float x) const;
  // Adds the spans inside the shape along the sample line at sy.
  void AddLineSpans(float sy, bool nonZero);
  bool AddRowSpansAtOnce(int y, bool nonZero);
  bool AddSpansBetween(const ActiveEdge& left, const ActiveEdge& right);
  void SortByCrossing();
  void MergeLineEnds();  // into the row's sorted ends
  // Hands the row's coverage, summed from its span ends, to the sink.
  void EmitRow(int y, int samples, SpanSink& sink);
  int width_ = 0, height_ = 0;
  bool antialias_ = true;
  float rightStep_ = 0;  // the picture's right side in steps
  std::vector<REdge> edges_;
  std::vector<uint8_t> row_;
  std::vector<ActiveEdge> active_;   // edges met by this row, in their last order
  std::vector<uint32_t> crossings_;  // of one sample line
  // Span ends, step << 1 and set at a start: one sample line's, and the
  // row's, sorted.
  std::vector<uint32_t> lineEnds_, spanEnds_;
  std::vector<Point> mapped_;
  Matrix transform_;
  bool hasTransform_ = false;
};

// Adds the outline of a stroke along `points` (device pixels) as polygons
// whose union is the stroke; fill it with the non-zero rule.
void StrokePath(Rasterizer& raster, const std::vector<Point>& points, const std::vector<bool>& corner,
                double width, Cap startCap, Cap endCap, Join join, double miterLimit);

// What a fill paints with: a premultiplied colour, a gradient or a bitmap,
// over `target`, through an optional mask (one byte a pixel, 255 = open).
struct Paint {
  FillKind kind = FillKind::Solid;
  uint8_t premul[4] = {0, 0, 0, 0};
  uint32_t lut[256] = {};  // gradients: premultiplied colours 0xAABBGGRR
  const Gradient* gradient = nullptr;
  const Image* image = nullptr;
  bool repeat = true, smooth = true;
  Matrix toPaint;  // device pixel centre into gradient square or bitmap pixels
  const ColorTransform* bitmapColor = nullptr;  // applied to bitmap pixels when set
};

// Builds a gradient's colour table, colour transform applied.
void BuildGradientTable(const Gradient& gradient, const ColorTransform& cx, uint32_t lut[256]);

class Painter : public SpanSink {
 public:
  Painter(Image& target, const Paint& paint, const uint8_t* mask) : target_(target), paint_(paint), mask_(mask) {}
  void Span(int y, int x0, int x1, const uint8_t* coverage) override;
  void Run(int y, int x0, int x1, uint8_t coverage) override;

 private:
  template <typename CoverageAt>
  void Blend(int y, int x0, int x1, CoverageAt coverageAt);
  void RunOfSolid(uint8_t* pixels, int count, uint8_t coverage) const;
  uint32_t Sample(double x, double y) const;
  Image& target_;
  const Paint& paint_;
  const uint8_t* mask_;
  std::vector<uint32_t> colours_;
};

// Writes coverage into a mask (max of what is there), for clip layers.
class MaskSink : public SpanSink {
 public:
  MaskSink(std::vector<uint8_t>& mask, int width) : mask_(mask), width_(width) {}
  void Span(int y, int x0, int x1, const uint8_t* coverage) override;
  void Run(int y, int x0, int x1, uint8_t coverage) override;

 private:
  std::vector<uint8_t>& mask_;
  int width_;
};

}  // namespace swf
