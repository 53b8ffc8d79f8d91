#include "swf/raster.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>
#include <functional>

namespace swf {
namespace {

constexpr int kFix = 256;  // sub-pixel steps across a pixel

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

void Rasterizer::AddEdge(Point a, Point b) {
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
  const float top = static_cast<float>(y0), bottom = static_cast<float>(y1);
  // Sample lines lie at (k + 1/2) steps; an edge between two of them crosses
  // none and changes no coverage.
  const double step = antialias_ ? 1.0 / kSubRows : 1.0;
  if (!((std::ceil(top / step - 0.5) + 0.5) * step < bottom)) return;
  edges_.push_back(REdge{static_cast<float>(clampX(x0)), top, static_cast<float>(clampX(x1)), bottom,
                         static_cast<float>(slope), dir});
}

void Rasterizer::Add(const Path& path, const Matrix* transform) {
  if (transform) {
    for (const Path::Line& line : path.lines()) AddEdge(transform->Map(line.a), transform->Map(line.b));
  } else {
    for (const Path::Line& line : path.lines()) AddEdge(line.a, line.b);
  }
}

// Each row is sampled along kSubRows lines (one through the centre without
// anti-aliasing). On each line the edges' crossings, in order, give the spans
// inside the shape by the fill rule; a span's ends go into the row's sorted
// list of ends in steps of 1/kFix pixel. Summing the open spans over a pixel
// gives its exact covered length on every line, so the list is all a row needs.
void Rasterizer::Fill(bool nonZero, SpanSink& sink) {
  if (edges_.empty() || width_ == 0 || height_ == 0) return;
  SortByRow();
  row_.resize(width_);
  active_.clear();
  rightStep_ = static_cast<float>(width_ * kFix);
  const int samples = antialias_ ? kSubRows : 1;
  const int firstRow = std::max(0, static_cast<int>(std::floor(edges_.front().y0)));
  size_t next = 0;
  float firstEnd = HUGE_VALF;  // the highest bottom of the active edges
  for (int y = firstRow; y < height_; ++y) {
    if (next >= edges_.size() && active_.empty()) break;
    // New edges go last; the next row taken at once sorts them in.
    bool startInside = false;  // an edge starts below the row's first sample line
    for (; next < edges_.size() && edges_[next].y0 < y + 1; ++next) {
      active_.push_back({{}, static_cast<uint32_t>(next)});
      firstEnd = std::min(firstEnd, edges_[next].y1);
      startInside |= edges_[next].y0 > y + 0.5f / kSubRows;
    }
    if (firstEnd <= y) {
      firstEnd = HUGE_VALF;
      active_.erase(std::remove_if(active_.begin(), active_.end(),
                                   [&](const ActiveEdge& a) {
                                     const float bottom = edges_[a.edge].y1;
                                     if (bottom > y) firstEnd = std::min(firstEnd, bottom);
                                     return bottom <= y;
                                   }),
                    active_.end());
    }
    if (active_.empty()) continue;
    spanEnds_.clear();
    // Rows where no edge starts or ends between the sample lines are taken at once.
    const bool atOnce = antialias_ && !startInside && firstEnd > y + (kSubRows - 0.5f) / kSubRows;
    if (!atOnce || !AddRowSpansAtOnce(y, nonZero))
      for (int s = 0; s < samples; ++s) AddLineSpans(y + (antialias_ ? (s + 0.5f) / samples : 0.5f), nonZero);
    if (!spanEnds_.empty()) EmitRow(y, samples, sink);
  }
}

// Rows take in their edges by where they start, and within a row in any
// order: a counting sort by the starting row does.
void Rasterizer::SortByRow() {
  const auto rowOf = [this](const REdge& e) { return std::min(static_cast<int>(e.y0), height_ - 1); };
  rowStarts_.assign(height_ + 1, 0);
  for (const REdge& e : edges_) ++rowStarts_[rowOf(e) + 1];
  for (int y = 0; y < height_; ++y) rowStarts_[y + 1] += rowStarts_[y];
  sorted_.resize(edges_.size());
  for (const REdge& e : edges_) sorted_[rowStarts_[rowOf(e)]++] = e;
  edges_.swap(sorted_);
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

// Where the edges of a row all run through its sample lines (the caller
// knows) and keep their order across it, that order and the winding along
// it are worked out once and hold on every line. False, with nothing added,
// where the order changes.
bool Rasterizer::AddRowSpansAtOnce(int y, bool nonZero) {
  float lines[kSubRows];
  for (int s = 0; s < kSubRows; ++s) lines[s] = y + (s + 0.5f) / kSubRows;
  for (ActiveEdge& a : active_) {
    const REdge& e = edges_[a.edge];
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

}  // namespace swf
