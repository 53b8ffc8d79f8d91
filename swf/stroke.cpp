// Strokes into outlines: each straight piece a quad, joins and caps as
// polygons beside them, and the pieces of one flattened curve as one outline
// where it does not fold.
#include <algorithm>
#include <cmath>

#include "swf/path.h"

namespace swf {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The corners of a unit circle cut into n segments, for every n a circle
// can take: round joins and caps want them by the thousand.
class UnitCircles {
 public:
  UnitCircles() {
    for (int n = 1; n <= Stroker::kMaxCircleSegments; ++n)
      for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        corners_[n][i] = Point{std::cos(t), std::sin(t)};
      }
  }
  const Point* operator[](int n) const { return corners_[n]; }

 private:
  Point corners_[Stroker::kMaxCircleSegments + 1][Stroker::kMaxCircleSegments];
};

// Segments for a whole circle of radius `r` to stay within about a tenth of
// a pixel of the true one, at `scale` times its size.
int CircleSegments(double r, double scale) {
  return std::clamp(static_cast<int>(std::ceil(r * scale * 2.5)), 8, Stroker::kMaxCircleSegments);
}

void Circle(Path& out, Point c, double r, double scale) {
  static const UnitCircles circles;
  const int n = CircleSegments(r, scale);
  const Point* unit = circles[n];
  Point pts[Stroker::kMaxCircleSegments];
  for (int i = 0; i < n; ++i) pts[i] = Point{c.x + r * unit[i].x, c.y + r * unit[i].y};
  out.AddPolygon(pts, n);
}

// The arc of a round join on the outer side of the turn at `p`, from `from`
// to `to` (both at distance r): the segments' quads cover the rest of the disc.
void RoundJoinWedge(Path& out, Point p, Point from, Point to, double r, double scale) {
  const double start = std::atan2(from.y - p.y, from.x - p.x);
  double sweep = std::atan2(to.y - p.y, to.x - p.x) - start;
  if (sweep > kPi) sweep -= 2 * kPi;
  if (sweep < -kPi) sweep += 2 * kPi;
  if (std::fabs(sweep) < 1e-9) return;
  const int k = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * CircleSegments(r, scale))));
  Point pts[Stroker::kMaxCircleSegments + 2];
  pts[0] = p;
  for (int i = 0; i <= k; ++i) {
    const double t = start + sweep * i / k;
    pts[i + 1] = Point{p.x + r * std::cos(t), p.y + r * std::sin(t)};
  }
  out.AddPolygon(pts, static_cast<size_t>(k) + 2);
}

double SegmentLength(const std::vector<Point>& pts, size_t i) {
  return std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
}

// The left normal of segment i -> i+1, scaled to h; false for a segment of no length.
bool LeftNormal(const std::vector<Point>& pts, size_t i, double h, Point& out) {
  const double dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-9) return false;
  out = Point{-dy / len * h, dx / len * h};
  return true;
}

// The outline of the segments between points `from` and `to`, joined
// plainly, as one polygon: the left offsets forward, the right ones back,
// the outer side of each turn cut straight and the inner side taken at the
// crossing of the two offsets, which is where the segments' quads meet.
// False when a segment has no length or a turn's inner crossing would reach
// past a neighbouring segment: there the outline would fold over itself.
// `right` is scratch for the right side.
template <typename Ends>
bool RunOutline(const std::vector<Point>& pts, size_t from, size_t to, double h, Ends ends,
                std::vector<Point>& outline, std::vector<Point>& right) {
  if (to - from < 2) return false;  // one segment: its quad is the outline
  const double hh = h * h;
  std::vector<Point>& left = outline;
  left.clear();
  right.clear();
  Point previous{}, first{}, last{};
  double previousReach = 0, previousLength = 0;
  for (size_t i = from; i < to; ++i) {
    Point nv;
    if (!LeftNormal(pts, i, h, nv)) return false;
    if (i == from) {
      ends(i, nv, first, last);
      left.push_back({first.x + nv.x, first.y + nv.y});
      right.push_back({first.x - nv.x, first.y - nv.y});
    } else {
      const Point p = pts[i];
      const double cross = previous.x * nv.y - previous.y * nv.x, dot = previous.x * nv.x + previous.y * nv.y;
      if (hh + dot < 1e-9 * hh) return false;  // turning right back
      const double reach = h * std::fabs(cross) / (hh + dot);  // of the inner crossing along each segment
      if (previousReach + reach > previousLength) return false;
      const double k = hh / (hh + dot);
      const Point inner{(previous.x + nv.x) * k, (previous.y + nv.y) * k};
      if (cross > 0) {  // turning left: the left side is inside the turn
        left.push_back({p.x + inner.x, p.y + inner.y});
        right.push_back({p.x - previous.x, p.y - previous.y});
        right.push_back({p.x - nv.x, p.y - nv.y});
      } else {
        left.push_back({p.x + previous.x, p.y + previous.y});
        left.push_back({p.x + nv.x, p.y + nv.y});
        right.push_back({p.x - inner.x, p.y - inner.y});
      }
      previousReach = reach;
    }
    if (i + 1 == to) {
      ends(i, nv, first, last);
      left.push_back({last.x + nv.x, last.y + nv.y});
      right.push_back({last.x - nv.x, last.y - nv.y});
    }
    previous = nv;
    previousLength = SegmentLength(pts, i);
  }
  if (previousReach > previousLength) return false;
  left.insert(left.end(), right.rbegin(), right.rend());
  return true;
}

}  // namespace

void Stroker::Stroke(const Polyline& line, const StrokeStyle& style, double scale, Path& out) {
  const std::vector<Point>& pts = line.points;
  const std::vector<bool>& corner = line.corner;
  const Cap startCap = style.startCap, endCap = style.endCap;
  const size_t n = pts.size();
  if (n < 2) return;
  const double h = style.width / 2;
  const bool closed = n > 2 && std::fabs(pts.front().x - pts.back().x) < 1e-6 &&
                      std::fabs(pts.front().y - pts.back().y) < 1e-6;
  auto Length = [&](size_t i) { return SegmentLength(pts, i); };
  auto normal = [&](size_t i, Point& out) { return LeftNormal(pts, i, h, out); };
  // The ends of segment i, stretched by half the width where a square cap ends the path.
  auto ends = [&](size_t i, const Point& nv, Point& a, Point& b) {
    a = pts[i], b = pts[i + 1];
    const double dx = nv.y, dy = -nv.x;  // along the segment, length h
    if (!closed && i == 0 && startCap == Cap::Square) a = Point{a.x - dx, a.y - dy};
    if (!closed && i + 2 == n && endCap == Cap::Square) b = Point{b.x + dx, b.y + dy};
  };
  auto quad = [&](size_t i) {
    Point nv, a, b;
    if (!normal(i, nv)) return;
    ends(i, nv, a, b);
    const Point corners[4] = {{a.x + nv.x, a.y + nv.y}, {b.x + nv.x, b.y + nv.y}, {b.x - nv.x, b.y - nv.y},
                              {a.x - nv.x, a.y - nv.y}};
    out.AddPolygon(corners, 4);
  };
  // Joins between segments (and at the seam of a closed path)
  auto joinAt = [&](size_t prevSeg, size_t nextSeg, size_t at) {
    Point n1, n2;
    if (!normal(prevSeg, n1) || !normal(nextSeg, n2)) return;
    const Point p = pts[at];
    const Join kind = corner[at] ? style.join : Join::Bevel;
    const double cross = n1.x * n2.y - n1.y * n2.x;
    const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
    const Point a{p.x + side * n1.x, p.y + side * n1.y}, b{p.x + side * n2.x, p.y + side * n2.y};
    if (kind == Join::Round) {
      // Beside a segment shorter than the half width the inner side of the
      // disc may reach past the quads: there the whole disc goes in.
      if (Length(prevSeg) < h || Length(nextSeg) < h) Circle(out, p, h, scale);
      else RoundJoinWedge(out, p, a, b, h, scale);
      return;
    }
    if (kind == Join::Miter) {
      const double cosHalf = std::sqrt(std::max(0.0, (1 + (n1.x * n2.x + n1.y * n2.y) / (h * h)) / 2));
      if (cosHalf > 1e-6 && 1 / cosHalf <= style.miterLimit) {
        const double mx = (n1.x + n2.x) / 2, my = (n1.y + n2.y) / 2;
        const double ml = std::sqrt(mx * mx + my * my);
        if (ml > 1e-9) {
          const double reach = h / cosHalf;
          const Point m{p.x + side * mx / ml * reach, p.y + side * my / ml * reach};
          const Point poly[4] = {p, a, m, b};
          out.AddPolygon(poly, 4);
          return;
        }
      }
    }
    const Point tri[3] = {p, a, b};
    out.AddPolygon(tri, 3);
  };
  // The pieces of one flattened curve, between two corners, go in as one
  // outline where they can; else each as a quad with a plain join between.
  size_t runStart = 0;
  for (size_t i = 1; i < n; ++i) {
    if (i + 1 < n && !corner[i]) continue;
    if (RunOutline(pts, runStart, i, h, ends, outline_, right_)) {
      out.AddPolygon(outline_.data(), outline_.size());
    } else {
      for (size_t s = runStart; s < i; ++s) quad(s);
      for (size_t j = runStart + 1; j < i; ++j) joinAt(j - 1, j, j);
    }
    runStart = i;
  }
  for (size_t i = 1; i + 1 < n; ++i)
    if (corner[i]) joinAt(i - 1, i, i);
  if (closed) {
    joinAt(n - 2, 0, 0);
  } else {
    if (startCap == Cap::Round) Circle(out, pts.front(), h, scale);
    if (endCap == Cap::Round) Circle(out, pts.back(), h, scale);
  }
}

}  // namespace swf
