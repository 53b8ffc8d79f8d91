// Our scan-line rasteriser: paths in device pixels go in, rows of coverage
// come out. Anti-aliasing takes kSubRows samples down each pixel row and the
// exact covered length across it; without anti-aliasing a pixel is in when
// its centre is.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/path.h"

namespace swf {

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

  void Reset(int width, int height, bool antialias);
  // The path's lines, through `transform` when there is one.
  void Add(const Path& path, const Matrix* transform = nullptr);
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
  void AddEdge(Point a, Point b);
  uint32_t Crossing(float x, int dir) const;
  uint32_t AntialiasedStep(float x) const;
  // Adds the spans inside the shape along the sample line at sy.
  void AddLineSpans(float sy, bool nonZero);
  bool AddRowSpansAtOnce(int y, bool nonZero);
  bool AddSpansBetween(const ActiveEdge& left, const ActiveEdge& right);
  void SortByCrossing();
  void SortByRow();
  void MergeLineEnds();  // into the row's sorted ends
  // Hands the row's coverage, summed from its span ends, to the sink.
  void EmitRow(int y, int samples, SpanSink& sink);
  int width_ = 0, height_ = 0;
  bool antialias_ = true;
  float rightStep_ = 0;  // the picture's right side in steps
  std::vector<REdge> edges_, sorted_;
  std::vector<uint32_t> rowStarts_;  // of the counting sort by row
  std::vector<uint8_t> row_;
  std::vector<ActiveEdge> active_;   // edges met by this row, in their last order
  std::vector<uint32_t> crossings_;  // of one sample line
  // Span ends, step << 1 and set at a start: one sample line's, and the
  // row's, sorted.
  std::vector<uint32_t> lineEnds_, spanEnds_;
};

}  // namespace swf
