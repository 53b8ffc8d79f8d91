// Our scan-line rasteriser: paths in device pixels go in, rows of coverage
// come out. Anti-aliasing takes kSubRows samples down each pixel row and the
// exact covered length across it; without anti-aliasing a pixel is in when
// its centre is.
#pragma once

#include <climits>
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
  // What a row needs of an edge.
  struct ActiveEdge {
    uint32_t crossing[kSubRows];  // on the sample lines of a row taken at once, see Crossing()
    float x0, y0, y1, slope;
    uint32_t down;     // kDown where the edge goes down
    unsigned present;  // a bit for each sample line it crosses, in a row where some start or end
  };
  // One pixel's share of the row's span ends: a span starting at step f of
  // the pixel covers kFix - f of it and all of every pixel after it; an end
  // takes as much away.
  struct Cell {
    int32_t area;   // covered steps in this pixel, less what the spans open before it give
    int32_t cover;  // spans opened here less those closed
  };
  // A piece of a row handed to the sink, kept to hand over again: a run's
  // coverage with kRunBit, else where its bytes start in keptBytes_.
  struct KeptPiece {
    int x0, x1;
    uint32_t at;
  };
  static constexpr uint32_t kDown = 1;
  static constexpr uint32_t kRunBit = 1u << 31;
  void AddEdge(Point a, Point b);
  uint32_t Crossing(float x, int dir) const;
  uint32_t AntialiasedStep(float x) const;
  // Adds the spans inside the shape along the sample line at sy.
  void AddLineSpans(float sy, bool nonZero);
  bool AddRowSpansAtOnce(int y, bool nonZero, bool partial);
  bool AddPartialRowSpans(const float* lines, int mask);
  void SortByCrossing();
  void AddSpan(uint32_t from, uint32_t to);
  void AddEnd(uint32_t step, int sign);
  void SortByRow();
  // Hands the row's coverage, summed over its cells, to the sink, and
  // keeps what it handed over when asked.
  void EmitRow(int y, int lines, SpanSink& sink, bool keep);
  void ReplayRow(int y, SpanSink& sink);
  int width_ = 0, height_ = 0;
  bool antialias_ = true;
  float rightStep_ = 0;  // the picture's right side in steps
  std::vector<REdge> edges_, sorted_;
  std::vector<uint32_t> rowStarts_;  // of the counting sort by row
  std::vector<uint8_t> row_;
  std::vector<ActiveEdge> active_, merged_;  // edges met by this row, in their last order
  size_t fresh_ = 0;                         // of them, the row's new ones at the end
  std::vector<uint32_t> crossings_;  // of one sample line
  // The row's cells, with a bit for each one touched; all zero between rows.
  std::vector<Cell> cells_;
  std::vector<uint64_t> touched_;
  int firstCell_ = INT_MAX, lastCell_ = -1;  // the row's touched cells lie between
  std::vector<KeptPiece> kept_;  // the last row, where the rows below may repeat it
  std::vector<uint8_t> keptBytes_;
};

}  // namespace swf
