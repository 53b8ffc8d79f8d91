#include "swf/raster.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>
#include <functional>

namespace swf {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFix = 256;  // sub-pixel steps across a pixel

inline uint32_t Pack(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// A pixel's four bytes each times k / 255, rounded as Div255 does: two
// channels at a time, one in each 16-bit half of a word.
inline uint32_t Scale(uint32_t pixel, uint32_t k) {
  uint32_t even = (pixel & 0x00ff00ffu) * k + 0x00800080u;
  uint32_t odd = (pixel >> 8 & 0x00ff00ffu) * k + 0x00800080u;
  even = (even + (even >> 8 & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
  odd = (odd + (odd >> 8 & 0x00ff00ffu)) & 0xff00ff00u;
  return even | odd;
}

// A premultiplied source over the pixel at d, each byte wrapping on its own.
// Pixels are read as words, red lowest and alpha highest.
static_assert(std::endian::native == std::endian::little);
inline void Over(uint8_t* d, uint32_t source) {
  uint32_t pixel;
  std::memcpy(&pixel, d, 4);
  const uint32_t under = Scale(pixel, 255u - (source >> 24));
  const uint32_t even = ((source & 0x00ff00ffu) + (under & 0x00ff00ffu)) & 0x00ff00ffu;
  const uint32_t odd = ((source >> 8 & 0x00ff00ffu) + (under >> 8 & 0x00ff00ffu)) & 0x00ff00ffu;
  pixel = even | odd << 8;
  std::memcpy(d, &pixel, 4);
}

// For lists that are nearly in order already, where it takes few moves.
template <typename It, typename Less>
void InsertionSort(It first, It last, Less less) {
  if (first == last) return;
  for (It i = first + 1; i != last; ++i) {
    auto value = *i;
    It j = i;
    for (; j != first && less(value, *(j - 1)); --j) *j = *(j - 1);
    *j = value;
  }
}

}  // namespace

void Rasterizer::Reset(int width, int height, bool antialias) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  antialias_ = antialias;
  edges_.clear();
}

void Rasterizer::Line(Point a, Point b) {
  if (edges_.size() >= kMaxEdges) return;
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
  if (a.y == b.y) return;
  int dir = 1;
  if (a.y > b.y) {
    std::swap(a, b);
    dir = -1;
  }
  if (b.y <= 0 || a.y >= height_) return;
  // Far-off coordinates are pulled in; what lies beyond the edges only counts for winding.
  auto clampX = [&](double x) { return std::clamp(x, -4.0 * width_ - 64, 5.0 * width_ + 64); };
  const double slope = (b.x - a.x) / (b.y - a.y);
  double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (y0 < 0) {
    x0 += (0 - y0) * slope;
    y0 = 0;
  }
  if (y1 > height_) {
    x1 -= (y1 - height_) * slope;
    y1 = height_;
  }
  edges_.push_back(REdge{static_cast<float>(clampX(x0)), static_cast<float>(y0), static_cast<float>(clampX(x1)),
                         static_cast<float>(y1), static_cast<float>(slope), dir});
}

void Rasterizer::Quad(Point a, Point c, Point b) {
  const double dx = a.x - 2 * c.x + b.x, dy = a.y - 2 * c.y + b.y;
  const double dd = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(dd)) return;
  // Flattening error is dd / (8 n^2); a tenth of a pixel is enough.
  const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 1.25))), 1, 100);
  Point prev = a;
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const Point p{u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
    Line(prev, p);
    prev = p;
  }
}

void Rasterizer::Polygon(const Point* points, size_t count) {
  if (count < 3) return;
  if (hasTransform_) {
    mapped_.resize(count);
    for (size_t i = 0; i < count; ++i) transform_.Apply(points[i].x, points[i].y, mapped_[i].x, mapped_[i].y);
    points = mapped_.data();
  }
  double area = 0;
  for (size_t i = 0; i < count; ++i) {
    const Point& p = points[i];
    const Point& q = points[(i + 1) % count];
    area += p.x * q.y - q.x * p.y;
  }
  for (size_t i = 0; i < count; ++i) {
    const Point& p = points[i];
    const Point& q = points[(i + 1) % count];
    if (area >= 0) Line(p, q); else Line(q, p);
  }
}

// Each row is sampled along kSubRows lines (one through the centre without
// anti-aliasing). On each line the edges' crossings, in order, give the spans
// inside the shape by the fill rule; a span's ends go into the row's sorted
// list of ends in steps of 1/kFix pixel. Summing the open spans over a pixel
// gives its exact covered length on every line, so the list is all a row needs.
void Rasterizer::Fill(bool nonZero, SpanSink& sink) {
  if (edges_.empty() || width_ == 0 || height_ == 0) return;
  std::sort(edges_.begin(), edges_.end(), [](const REdge& a, const REdge& b) { return a.y0 < b.y0; });
  row_.resize(width_);
  active_.clear();
  rightStep_ = static_cast<float>(width_ * kFix);
  const int samples = antialias_ ? kSubRows : 1;
  const int firstRow = std::max(0, static_cast<int>(std::floor(edges_.front().y0)));
  size_t next = 0;
  for (int y = firstRow; y < height_; ++y) {
    if (next >= edges_.size() && active_.empty()) break;
    // New edges go last; the next row taken at once sorts them in.
    for (; next < edges_.size() && edges_[next].y0 < y + 1; ++next)
      active_.push_back({{}, static_cast<uint32_t>(next)});
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](const ActiveEdge& a) { return edges_[a.edge].y1 <= y; }),
                  active_.end());
    if (active_.empty()) continue;
    spanEnds_.clear();
    if (!antialias_ || !AddRowSpansAtOnce(y, nonZero))
      for (int s = 0; s < samples; ++s) AddLineSpans(y + (antialias_ ? (s + 0.5f) / samples : 0.5f), nonZero);
    if (!spanEnds_.empty()) EmitRow(y, samples, sink);
  }
}

// A crossing is its place in steps, clamped to the picture, shifted up by
// one bit that is kDown where the edge goes down (span ends take the same
// form). Without anti-aliasing it lands on the pixel boundary left of the
// first centre inside.
uint32_t Rasterizer::Crossing(float x, int dir) const {
  const uint32_t step = antialias_ ? AntialiasedStep(x)
                                   : static_cast<uint32_t>(std::clamp(static_cast<int>(std::ceil(x - 0.5f)), 0, width_) * kFix);
  return step << 1 | (dir > 0 ? kDown : 0u);
}

// Rounded to the nearest step; a crossing that is not a number goes to 0.
uint32_t Rasterizer::AntialiasedStep(float x) const {
  return static_cast<uint32_t>(static_cast<int32_t>(std::min(std::max(0.0f, x * kFix + 0.5f), rightStep_)));
}

void Rasterizer::AddLineSpans(float sy, bool nonZero) {
  crossings_.clear();
  for (const ActiveEdge& a : active_) {
    const REdge& e = edges_[a.edge];
    if (sy >= e.y0 && sy < e.y1) crossings_.push_back(Crossing(e.x0 + (sy - e.y0) * e.slope, e.dir));
  }
  if (crossings_.size() < 2) return;
  // Few, and mostly two.
  if (crossings_.size() > 32) std::sort(crossings_.begin(), crossings_.end());
  else InsertionSort(crossings_.begin(), crossings_.end(), std::less<>());
  // Crossings at one step may come in any order: the spans between them are empty.
  lineEnds_.clear();
  int winding = 0;
  uint32_t start = 0;
  const int mask = nonZero ? ~0 : 1;
  for (uint32_t c : crossings_) {
    const bool was = (winding & mask) != 0;
    winding += (c & kDown) ? 1 : -1;
    const bool is = (winding & mask) != 0;
    if (is == was) continue;
    const uint32_t at = c >> 1;
    if (is) {
      start = at;
    } else if (start < at) {
      lineEnds_.push_back(start << 1 | 1);
      lineEnds_.push_back(at << 1);
    }
  }
  MergeLineEnds();
}

// Where the edges of a row all run through its sample lines and keep their
// order across it, that order and the winding along it are worked out once
// and hold on every line. False, with nothing added, for other rows.
bool Rasterizer::AddRowSpansAtOnce(int y, bool nonZero) {
  float lines[kSubRows];
  for (int s = 0; s < kSubRows; ++s) lines[s] = y + (s + 0.5f) / kSubRows;
  for (ActiveEdge& a : active_) {
    const REdge& e = edges_[a.edge];
    if (!(lines[0] >= e.y0 && lines[kSubRows - 1] < e.y1)) return false;
    const uint32_t down = e.dir > 0 ? kDown : 0u;
    for (int s = 0; s < kSubRows; ++s) a.crossing[s] = AntialiasedStep(e.x0 + (lines[s] - e.y0) * e.slope) << 1 | down;
  }
  SortByCrossing();
  bool inOrder = true;
  for (size_t i = 1; i < active_.size(); ++i)
    for (int s = 1; s < kSubRows; ++s) inOrder &= active_[i - 1].crossing[s] <= active_[i].crossing[s];
  if (!inOrder) return false;
  int winding = 0;
  size_t start = 0;
  const int mask = nonZero ? ~0 : 1;
  bool sorted = true;
  for (size_t i = 0; i < active_.size(); ++i) {
    const bool was = (winding & mask) != 0;
    winding += (active_[i].crossing[0] & kDown) ? 1 : -1;
    const bool is = (winding & mask) != 0;
    if (is == was) continue;
    if (is) start = i;
    else sorted &= AddSpansBetween(active_[start], active_[i]);
  }
  // Spans close together may reach past each other from line to line.
  if (!sorted) InsertionSort(spanEnds_.begin(), spanEnds_.end(), std::less<>());
  return true;
}

// Adds the ends of the spans from `left` to `right` on the row's sample lines,
// in order, and tells whether they came after those already there. An
// edge's crossings run one way down a row, so each side's ends are in order
// from its first line or from its last.
bool Rasterizer::AddSpansBetween(const ActiveEdge& left, const ActiveEdge& right) {
  const auto lineInOrder = [](const ActiveEdge& edge, int k) {
    return edge.crossing[0] <= edge.crossing[kSubRows - 1] ? k : kSubRows - 1 - k;
  };
  const auto nonEmpty = [&](int s) { return left.crossing[s] >> 1 < right.crossing[s] >> 1; };
  uint32_t starts[kSubRows], ends[kSubRows];
  int count = 0;
  for (int k = 0; k < kSubRows; ++k)
    if (const int s = lineInOrder(left, k); nonEmpty(s)) starts[count++] = left.crossing[s] | 1;
  count = 0;
  for (int k = 0; k < kSubRows; ++k)
    if (const int s = lineInOrder(right, k); nonEmpty(s)) ends[count++] = right.crossing[s] & ~1u;
  if (count == 0) return true;
  const size_t at = spanEnds_.size();
  spanEnds_.resize(at + 2 * count);
  std::merge(starts, starts + count, ends, ends + count, spanEnds_.begin() + at);
  return at == 0 || spanEnds_[at - 1] <= spanEnds_[at];
}

// From one row to the next the edges mostly keep their order.
void Rasterizer::SortByCrossing() {
  InsertionSort(active_.begin(), active_.end(),
                [](const ActiveEdge& a, const ActiveEdge& b) { return a.crossing[0] < b.crossing[0]; });
}

// Merged from the back: the row's ends move up only past the line's, and
// the lines of a row mostly end alike.
void Rasterizer::MergeLineEnds() {
  size_t row = spanEnds_.size(), line = lineEnds_.size();
  spanEnds_.resize(row + line);
  for (size_t at = row + line; line > 0;) {
    if (row > 0 && spanEnds_[row - 1] > lineEnds_[line - 1]) spanEnds_[--at] = spanEnds_[--row];
    else spanEnds_[--at] = lineEnds_[--line];
  }
}

void Rasterizer::EmitRow(int y, int samples, SpanSink& sink) {
  // Coverage sums of a row are turned into bytes by a shift: the most a
  // pixel can hold is a power of two.
  static_assert((kSubRows & (kSubRows - 1)) == 0 && (kFix & (kFix - 1)) == 0);
  const int shift = std::countr_zero(static_cast<unsigned>(samples * kFix));
  const auto toByte = [shift](int32_t c) {
    return static_cast<uint8_t>(std::min<int32_t>(255, (c * 255 + (1 << shift) / 2) >> shift));
  };
  // Pixels with an end in them go to the sink as spans of bytes, gathered
  // while they follow each other; between them coverage holds, as one run.
  int cellsFrom = 0, cellCount = 0;
  const auto flushCells = [&] {
    if (cellCount > 0) sink.Span(y, cellsFrom, cellsFrom + cellCount, row_.data());
    cellCount = 0;
  };
  const auto putCell = [&](int x, int32_t sum) {
    if (sum == 0 || x >= width_) return;
    if (cellCount > 0 && x != cellsFrom + cellCount) flushCells();
    if (cellCount == 0) cellsFrom = x;
    row_[cellCount++] = toByte(sum);
  };
  int open = 0;  // spans open at `at`, over all sample lines
  int32_t at = static_cast<int32_t>(spanEnds_.front() >> 1);
  int cell = at / kFix;  // the pixel being summed
  int32_t sum = 0;       // its coverage up to `at`
  for (uint32_t end : spanEnds_) {
    const int32_t pos = static_cast<int32_t>(end >> 1);
    const int x = pos / kFix;
    if (x > cell) {
      putCell(cell, sum + open * ((cell + 1) * kFix - at));
      if (open > 0 && x > cell + 1) {
        flushCells();
        sink.Run(y, cell + 1, x, toByte(open * kFix));
      }
      cell = x;
      at = x * kFix;
      sum = 0;
    }
    sum += open * (pos - at);
    at = pos;
    open += (end & 1) ? 1 : -1;
  }
  putCell(cell, sum);
  flushCells();
}

int Rasterizer::CircleSegments(double r) const {
  const double onPicture = hasTransform_ ? r * transform_.ScaleFactor() : r;
  return std::clamp(static_cast<int>(std::ceil(onPicture * 2.5)), 8, kMaxCircleSegments);
}

namespace {

// The corners of a unit circle cut into n segments, for every n a circle
// can take: round joins and caps want them by the thousand.
class UnitCircles {
 public:
  UnitCircles() {
    for (int n = 1; n <= Rasterizer::kMaxCircleSegments; ++n)
      for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        corners_[n][i] = Point{std::cos(t), std::sin(t)};
      }
  }
  const Point* operator[](int n) const { return corners_[n]; }

 private:
  Point corners_[Rasterizer::kMaxCircleSegments + 1][Rasterizer::kMaxCircleSegments];
};

void Circle(Rasterizer& raster, Point c, double r) {
  static const UnitCircles circles;
  const int n = raster.CircleSegments(r);
  const Point* unit = circles[n];
  Point pts[Rasterizer::kMaxCircleSegments];
  for (int i = 0; i < n; ++i) pts[i] = Point{c.x + r * unit[i].x, c.y + r * unit[i].y};
  raster.Polygon(pts, n);
}

// The arc of a round join on the outer side of the turn at `p`, from `from`
// to `to` (both at distance r): the segments' quads cover the rest of the disc.
void RoundJoinWedge(Rasterizer& raster, Point p, Point from, Point to, double r) {
  const double start = std::atan2(from.y - p.y, from.x - p.x);
  double sweep = std::atan2(to.y - p.y, to.x - p.x) - start;
  if (sweep > kPi) sweep -= 2 * kPi;
  if (sweep < -kPi) sweep += 2 * kPi;
  if (std::fabs(sweep) < 1e-9) return;
  const int k = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * raster.CircleSegments(r))));
  Point pts[Rasterizer::kMaxCircleSegments + 2];
  pts[0] = p;
  for (int i = 0; i <= k; ++i) {
    const double t = start + sweep * i / k;
    pts[i + 1] = Point{p.x + r * std::cos(t), p.y + r * std::sin(t)};
  }
  raster.Polygon(pts, static_cast<size_t>(k) + 2);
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

void StrokePath(Rasterizer& raster, const std::vector<Point>& pts, const std::vector<bool>& corner, double width,
                Cap startCap, Cap endCap, Join join, double miterLimit) {
  const size_t n = pts.size();
  if (n < 2) return;
  const double h = width / 2;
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
    raster.Polygon(corners, 4);
  };
  // Joins between segments (and at the seam of a closed path)
  auto joinAt = [&](size_t prevSeg, size_t nextSeg, size_t at) {
    Point n1, n2;
    if (!normal(prevSeg, n1) || !normal(nextSeg, n2)) return;
    const Point p = pts[at];
    const Join kind = corner[at] ? join : Join::Bevel;
    const double cross = n1.x * n2.y - n1.y * n2.x;
    const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
    const Point a{p.x + side * n1.x, p.y + side * n1.y}, b{p.x + side * n2.x, p.y + side * n2.y};
    if (kind == Join::Round) {
      // Beside a segment shorter than the half width the inner side of the
      // disc may reach past the quads: there the whole disc goes in.
      if (Length(prevSeg) < h || Length(nextSeg) < h) Circle(raster, p, h);
      else RoundJoinWedge(raster, p, a, b, h);
      return;
    }
    if (kind == Join::Miter) {
      const double cosHalf = std::sqrt(std::max(0.0, (1 + (n1.x * n2.x + n1.y * n2.y) / (h * h)) / 2));
      if (cosHalf > 1e-6 && 1 / cosHalf <= miterLimit) {
        const double mx = (n1.x + n2.x) / 2, my = (n1.y + n2.y) / 2;
        const double ml = std::sqrt(mx * mx + my * my);
        if (ml > 1e-9) {
          const double reach = h / cosHalf;
          const Point m{p.x + side * mx / ml * reach, p.y + side * my / ml * reach};
          const Point poly[4] = {p, a, m, b};
          raster.Polygon(poly, 4);
          return;
        }
      }
    }
    const Point tri[3] = {p, a, b};
    raster.Polygon(tri, 3);
  };
  // The pieces of one flattened curve, between two corners, go in as one
  // outline where they can; else each as a quad with a plain join between.
  std::vector<Point> outline, rightSide;
  size_t runStart = 0;
  for (size_t i = 1; i < n; ++i) {
    if (i + 1 < n && !corner[i]) continue;
    if (RunOutline(pts, runStart, i, h, ends, outline, rightSide)) {
      raster.Polygon(outline.data(), outline.size());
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
    if (startCap == Cap::Round) Circle(raster, pts.front(), h);
    if (endCap == Cap::Round) Circle(raster, pts.back(), h);
  }
}

void BuildGradientTable(const Gradient& g, const ColorTransform& cx, uint32_t lut[256]) {
  if (g.stops.empty()) {
    std::fill(lut, lut + 256, 0u);
    return;
  }
  std::vector<GradientStop> stops = g.stops;
  for (GradientStop& s : stops) s.colour = cx.Apply(s.colour);
  // Stops at one ratio each take a step of the table of their own, in list
  // order, so that none of their colours is lost.
  for (size_t j = 1; j < stops.size(); ++j)
    if (g.stops[j].ratio == g.stops[j - 1].ratio)
      stops[j].ratio = static_cast<uint8_t>(std::min(255, stops[j - 1].ratio + 1));
  const bool linear = g.interpolation == 1;
  auto toLinear = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  auto toSrgb = [](double v) {
    v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return v * 255;
  };
  for (int i = 0; i < 256; ++i) {
    // Stops are met in list order, even when their ratios are not: position
    // i lies between the first stop at or past it and the stop listed before
    // that one (whose ratio is below i). Past every stop, the last one holds.
    size_t k = 0;
    while (k < stops.size() && stops[k].ratio < i) ++k;
    const GradientStop& b = stops[std::min(k, stops.size() - 1)];
    const GradientStop& a = k > 0 && k < stops.size() ? stops[k - 1] : b;
    const double t = &a == &b ? 0 : static_cast<double>(i - a.ratio) / (b.ratio - a.ratio);
    double c[4];
    const uint8_t av[4] = {a.colour.r, a.colour.g, a.colour.b, a.colour.a};
    const uint8_t bv[4] = {b.colour.r, b.colour.g, b.colour.b, b.colour.a};
    for (int ch = 0; ch < 4; ++ch) {
      if (linear && ch < 3) c[ch] = toSrgb(toLinear(av[ch]) + (toLinear(bv[ch]) - toLinear(av[ch])) * t);
      else c[ch] = av[ch] + (bv[ch] - av[ch]) * t;
    }
    const int alpha = std::clamp(static_cast<int>(std::lround(c[3])), 0, 255);
    auto pm = [&](double v) { return std::clamp(static_cast<int>(std::lround(v * alpha / 255)), 0, alpha); };
    lut[i] = Pack(pm(c[0]), pm(c[1]), pm(c[2]), alpha);
  }
}

uint32_t Painter::Sample(double x, double y) const {
  const Matrix& m = paint_.toPaint;
  const double gx = m.a * x + m.c * y + m.tx, gy = m.b * x + m.d * y + m.ty;
  if (paint_.kind == FillKind::Bitmap) {
    const Image& img = *paint_.image;
    const int w = img.width, h = img.height;
    auto fetch = [&](long ix, long iy) -> uint32_t {
      if (paint_.repeat) {
        ix %= w;
        iy %= h;
        if (ix < 0) ix += w;
        if (iy < 0) iy += h;
      } else {
        ix = std::clamp<long>(ix, 0, w - 1);
        iy = std::clamp<long>(iy, 0, h - 1);
      }
      const uint8_t* p = &img.rgba[(static_cast<size_t>(iy) * w + ix) * 4];
      return Pack(p[0], p[1], p[2], p[3]);
    };
    if (!std::isfinite(gx) || !std::isfinite(gy) || std::fabs(gx) > 1e9 || std::fabs(gy) > 1e9) return 0;
    if (!paint_.smooth) return fetch(static_cast<long>(std::floor(gx)), static_cast<long>(std::floor(gy)));
    const double fx = gx - 0.5, fy = gy - 0.5;
    const long ix = static_cast<long>(std::floor(fx)), iy = static_cast<long>(std::floor(fy));
    const int wx = static_cast<int>((fx - ix) * 256), wy = static_cast<int>((fy - iy) * 256);
    const uint32_t p00 = fetch(ix, iy), p10 = fetch(ix + 1, iy), p01 = fetch(ix, iy + 1), p11 = fetch(ix + 1, iy + 1);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
      const int top = static_cast<int>((p00 >> s & 255) * (256 - wx) + (p10 >> s & 255) * wx);
      const int bottom = static_cast<int>((p01 >> s & 255) * (256 - wx) + (p11 >> s & 255) * wx);
      out |= static_cast<uint32_t>((top * (256 - wy) + bottom * wy + 32768) >> 16) << s;
    }
    return out;
  }
  double t;
  const double px = gx / 16384, py = gy / 16384;
  if (paint_.kind == FillKind::Linear) {
    t = (px + 1) / 2;
  } else if (paint_.kind == FillKind::Radial) {
    t = std::sqrt(px * px + py * py);
  } else {
    const double f = paint_.gradient->focal;
    const double dx = px - f, dy = py;
    const double dd = dx * dx + dy * dy;
    const double fd = f * dx;
    const double root = fd * fd + dd * (1 - f * f);
    const double denom = -fd + std::sqrt(std::max(0.0, root));
    t = dd <= 0 ? 0 : denom > 1e-12 ? dd / denom : 1;
  }
  if (!std::isfinite(t)) t = 0;
  switch (paint_.gradient->spread) {
    case 1: {
      t = std::fmod(std::fabs(t), 2.0);
      if (t > 1) t = 2 - t;
      break;
    }
    case 2:
      t -= std::floor(t);
      break;
    default:
      t = std::clamp(t, 0.0, 1.0);
      break;
  }
  return paint_.lut[std::clamp(static_cast<int>(t * 255 + 0.5), 0, 255)];
}

void Painter::Span(int y, int x0, int x1, const uint8_t* coverage) {
  if (paint_.kind != FillKind::Solid || mask_) {
    Blend(y, x0, x1, [coverage, x0](int x) { return coverage[x - x0]; });
    return;
  }
  if (y < 0 || y >= target_.height) return;
  x1 = std::min(x1, target_.width);
  uint8_t* pixels = &target_.rgba[static_cast<size_t>(y) * target_.width * 4];
  uint32_t colour;
  std::memcpy(&colour, paint_.premul, 4);
  for (int x = x0; x < x1; ++x)
    if (const uint8_t c = coverage[x - x0]) Over(pixels + x * 4, c == 255 ? colour : Scale(colour, c));
}

void Painter::Run(int y, int x0, int x1, uint8_t coverage) {
  if (paint_.kind != FillKind::Solid || mask_) {
    Blend(y, x0, x1, [coverage](int) { return coverage; });
    return;
  }
  if (y < 0 || y >= target_.height) return;
  x1 = std::min(x1, target_.width);
  if (x0 >= x1) return;
  RunOfSolid(&target_.rgba[(static_cast<size_t>(y) * target_.width + x0) * 4], x1 - x0, coverage);
}

// A solid colour over a run is the same source on every pixel: an opaque
// one fully covered is stored as it is, a pixel at a time, which the
// compiler turns into wide stores.
void Painter::RunOfSolid(uint8_t* pixels, int count, uint8_t coverage) const {
  if (coverage == 255 && paint_.premul[3] == 255) {
    uint32_t colour;
    std::memcpy(&colour, paint_.premul, 4);
    for (int i = 0; i < count; ++i) std::memcpy(pixels + i * 4, &colour, 4);
    return;
  }
  uint32_t colour;
  std::memcpy(&colour, paint_.premul, 4);
  if (coverage != 255) colour = Scale(colour, coverage);
  for (int i = 0; i < count; ++i) Over(pixels + i * 4, colour);
}

template <typename CoverageAt>
void Painter::Blend(int y, int x0, int x1, CoverageAt coverageAt) {
  if (y < 0 || y >= target_.height) return;
  x1 = std::min(x1, target_.width);
  uint8_t* row = &target_.rgba[static_cast<size_t>(y) * target_.width * 4];
  const uint8_t* mask = mask_ ? mask_ + static_cast<size_t>(y) * target_.width : nullptr;
  const bool solid = paint_.kind == FillKind::Solid;
  // Most pixels of an opaque colour are fully covered: they take the colour as it is.
  const bool opaqueSolid = solid && paint_.premul[3] == 255;
  for (int x = x0; x < x1; ++x) {
    int cov = coverageAt(x);
    if (mask) cov = Div255(cov * mask[x]);
    if (cov == 0) continue;
    if (cov == 255 && opaqueSolid) {
      std::memcpy(row + x * 4, paint_.premul, 4);
      continue;
    }
    int s[4];
    if (solid) {
      for (int c = 0; c < 4; ++c) s[c] = paint_.premul[c];
    } else {
      uint32_t v = Sample(x + 0.5, y + 0.5);
      if (paint_.bitmapColor) {
        const int a = v >> 24;
        Rgba straight{0, 0, 0, static_cast<uint8_t>(a)};
        if (a > 0) {
          straight.r = static_cast<uint8_t>(std::min(255, static_cast<int>((v & 255) * 255 / a)));
          straight.g = static_cast<uint8_t>(std::min(255, static_cast<int>((v >> 8 & 255) * 255 / a)));
          straight.b = static_cast<uint8_t>(std::min(255, static_cast<int>((v >> 16 & 255) * 255 / a)));
        }
        const Rgba t = paint_.bitmapColor->Apply(straight);
        v = Pack(Div255(t.r * t.a), Div255(t.g * t.a), Div255(t.b * t.a), t.a);
      }
      for (int c = 0; c < 4; ++c) s[c] = static_cast<int>(v >> (8 * c) & 255);
    }
    if (cov != 255)
      for (int c = 0; c < 4; ++c) s[c] = Div255(s[c] * cov);
    uint8_t* d = row + x * 4;
    const int inv = 255 - s[3];
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(s[c] + Div255(d[c] * inv));
  }
}

void MaskSink::Run(int y, int x0, int x1, uint8_t coverage) {
  uint8_t* row = &mask_[static_cast<size_t>(y) * width_];
  x1 = std::min(x1, width_);
  for (int x = x0; x < x1; ++x) row[x] = static_cast<uint8_t>(coverage + Div255(row[x] * (255 - coverage)));
}

void MaskSink::Span(int y, int x0, int x1, const uint8_t* coverage) {
  uint8_t* row = &mask_[static_cast<size_t>(y) * width_];
  x1 = std::min(x1, width_);
  for (int x = x0; x < x1; ++x) {
    const int c = coverage[x - x0];
    row[x] = static_cast<uint8_t>(c + Div255(row[x] * (255 - c)));
  }
}

}  // namespace swf
