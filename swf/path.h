// Paths before scan conversion: curves flattened into lines, and strokes
// turned into outlines to fill. Nothing here knows the movie format.
#pragma once

#include <cstddef>
#include <vector>

#include "swf/geometry.h"

namespace swf {

// Lines to fill. A fill's lines need not join up: only their directions
// count, for the winding.
class Path {
 public:
  struct Line {
    Point a, b;
  };
  // A path never holds more lines than this; the rest of a monstrous one is dropped.
  static constexpr size_t kMaxLines = 1u << 21;

  void Clear() { lines_.clear(); }
  bool Empty() const { return lines_.empty(); }
  bool Full() const { return lines_.size() >= kMaxLines; }
  const std::vector<Line>& lines() const { return lines_; }

  void AddLine(Point a, Point b) {
    if (!Full()) lines_.push_back({a, b});
  }
  void AddQuad(Point a, Point c, Point b);  // flattened
  // A closed polygon whose inside winds +1, whatever its direction.
  void AddPolygon(const Point* points, size_t count);

 private:
  std::vector<Line> lines_;
};

// The pieces a quadratic curve from a over c to b (device pixels) is cut
// into for the lines to stay within about a tenth of a pixel of it.
int QuadPieces(Point a, Point c, Point b);
Point QuadAt(Point a, Point c, Point b, double t);

// An open or closed run of points with the corners it turns at: `corner[i]`
// is false for the points inside a flattened curve, where the pieces meet
// without a join. Closed when the last point is the first.
struct Polyline {
  std::vector<Point> points;
  std::vector<bool> corner;

  void Clear() {
    points.clear();
    corner.clear();
  }
  void Add(Point p, bool isCorner) {
    points.push_back(p);
    corner.push_back(isCorner);
  }
};

struct StrokeStyle {
  double width = 1;
  Cap startCap = Cap::Round, endCap = Cap::Round;
  Join join = Join::Round;
  double miterLimit = 3;
};

// Turns lines into the polygons whose union is their stroke, to fill with
// the non-zero rule. `scale` is how much the path grows on its way to the
// picture: round parts take as many corners as their size there needs.
class Stroker {
 public:
  static constexpr int kMaxCircleSegments = 64;

  void Stroke(const Polyline& line, const StrokeStyle& style, double scale, Path& out);

 private:
  std::vector<Point> outline_, right_;  // scratch
};

}  // namespace swf
