/*
 * Flattens quadratic curves into straight lines and adds closed polygons to a Path, each turned to
 * wind +1 by its signed area. AddQuad asks QuadPieces how many pieces to cut, samples the curve
 * with QuadAt at equal steps of t and joins each sample to the one before.
 */
#include "swf/path.h"

#include <algorithm>
#include <cmath>

namespace swf {

int QuadPieces(Point a, Point c, Point b) {
  // a − 2c + b is half the curve's constant second derivative; a straight curve gives 0 and one
  // piece.
  const double dx = a.x - 2 * c.x + b.x, dy = a.y - 2 * c.y + b.y;
  const double dd = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(dd)) return 1;
  // Flattening error is dd / (8 n^2); a tenth of a pixel is enough.
  return std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 1.25))), 1, 100);
}

Point QuadAt(Point a, Point c, Point b, double t) {
  const double u = 1 - t;
  return Point{u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

void Path::AddQuad(Point a, Point c, Point b) {
  const int n = QuadPieces(a, c, b);
  Point prev = a;
  for (int i = 1; i <= n; ++i) {
    const Point p = QuadAt(a, c, b, static_cast<double>(i) / n);
    AddLine(prev, p);
    prev = p;
  }
}

void Path::AddPolygon(const Point* points, size_t count) {
  if (count < 3) return;
  // Twice the signed area, by the shoelace sum; a zero area keeps the given order.
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const Point& p = points[i];
    const Point& q = points[(i + 1) % count];
    area += p.x * q.y - q.x * p.y;
  }
  for (size_t i = 0; i < count; ++i) {
    const Point& p = points[i];
    const Point& q = points[(i + 1) % count];
    if (area >= 0) AddLine(p, q);
    else AddLine(q, p);
  }
}

}  // namespace swf
