#include "swf/raster.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <climits>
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
// inside the shape by the fill rule, their ends in steps of 1/kFix pixel.
// Each end goes into the cell of the pixel it falls in; summed along the
// row, the cells give every pixel its exact covered length on every line,
// and between touched cells coverage holds.
void Rasterizer::Fill(bool nonZero, SpanSink& sink) {
  if (edges_.empty() || width_ == 0 || height_ == 0) return;
  SortByRow();
  row_.resize(width_);
  // A span may end on the picture's right side, in the cell past its last pixel.
  const size_t cells = static_cast<size_t>(width_) + 1;
  if (cells_.size() < cells) cells_.resize(cells, Cell{0, 0});
  if (touched_.size() < cells / 64 + 1) touched_.resize(cells / 64 + 1, 0);
  active_.clear();
  firstCell_ = INT_MAX;
  lastCell_ = -1;
  rightStep_ = static_cast<float>(width_ * kFix);
  const int lines = antialias_ ? kSubRows : 1;
  const float firstLine = antialias_ ? 0.5f / kSubRows : 0.5f, lastLine = antialias_ ? (kSubRows - 0.5f) / kSubRows : 0.5f;
  const int firstRow = std::max(0, static_cast<int>(std::floor(edges_.front().y0)));
  size_t next = 0;
  float firstEnd = HUGE_VALF;  // the highest bottom of the active edges
  bool kept = false;           // the last row was kept, and its edges all stand upright
  for (int y = firstRow; y < height_; ++y) {
    if (next >= edges_.size() && active_.empty()) break;
    // New edges go last, and stay last when finished ones are dropped; the
    // row sorts them in.
    bool changed = false;      // edges came or went
    fresh_ = 0;
    bool startInside = false;  // an edge starts below the row's first sample line
    for (; next < edges_.size() && edges_[next].y0 < y + 1; ++next) {
      const REdge& e = edges_[next];
      active_.push_back({{}, e.x0, e.y0, e.y1, e.slope, e.dir > 0 ? kDown : 0u, 0});
      firstEnd = std::min(firstEnd, e.y1);
      startInside |= e.y0 > y + firstLine;
      changed = true;
      ++fresh_;
    }
    if (firstEnd <= y) {
      firstEnd = HUGE_VALF;
      active_.erase(std::remove_if(active_.begin(), active_.end(),
                                   [&](const ActiveEdge& a) {
                                     if (a.y1 > y) firstEnd = std::min(firstEnd, a.y1);
                                     return a.y1 <= y;
                                   }),
                    active_.end());
      changed = true;
    }
    if (active_.empty()) {
      kept = false;
      continue;
    }
    const bool endInside = firstEnd <= y + lastLine;
    // Upright edges that run through this row and the last cross every
    // line where they did there: the row is the last one again.
    if (kept && !changed && !endInside) {
      ReplayRow(y, sink);
      continue;
    }
    if (!AddRowSpansAtOnce(y, nonZero, startInside || endInside)) {
      for (int s = 0; s < lines; ++s) AddLineSpans(y + (antialias_ ? (s + 0.5f) / kSubRows : 0.5f), nonZero);
    }
    kept = !startInside && !endInside &&
           std::all_of(active_.begin(), active_.end(), [](const ActiveEdge& a) { return a.slope == 0; });
    if (kept) kept_.clear();
    if (firstCell_ <= lastCell_) EmitRow(y, lines, sink, kept);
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

namespace {

// The fill rule: `step` more to the winding of a sample line. True where
// that takes the line into the shape or out of it, `inside` saying which.
bool Turns(int& winding, int step, int mask, bool& inside) {
  const bool was = (winding & mask) != 0;
  winding += step;
  inside = (winding & mask) != 0;
  return inside != was;
}

}  // namespace

// Where the edges of a row keep their order across it, that order is
// worked out once and holds on every line. Where they all run through every
// line the winding along it holds too; where some start or end inside the
// row (`partial`), each line keeps its own winding over the edges it meets.
// False, with nothing added, where the order changes.
bool Rasterizer::AddRowSpansAtOnce(int y, bool nonZero, bool partial) {
  if (!antialias_) return false;
  float lines[kSubRows];
  for (int s = 0; s < kSubRows; ++s) lines[s] = y + (s + 0.5f) / kSubRows;
  for (ActiveEdge& a : active_)
    for (int s = 0; s < kSubRows; ++s) a.crossing[s] = AntialiasedStep(a.x0 + (lines[s] - a.y0) * a.slope) << 1 | a.down;
  SortByCrossing();
  const int mask = nonZero ? ~0 : 1;
  if (partial) return AddPartialRowSpans(lines, mask);
  bool inOrder = true;
  for (size_t i = 1; i < active_.size(); ++i)
    for (int s = 1; s < kSubRows; ++s) inOrder &= active_[i - 1].crossing[s] <= active_[i].crossing[s];
  if (!inOrder) return false;
  int winding = 0;
  size_t start = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    bool inside;
    if (!Turns(winding, active_[i].down ? 1 : -1, mask, inside)) continue;
    if (inside) {
      start = i;
      continue;
    }
    for (int s = 0; s < kSubRows; ++s) AddSpan(active_[start].crossing[s] >> 1, active_[i].crossing[s] >> 1);
  }
  return true;
}

// From one row to the next the edges mostly keep their order, and a few
// come new at the end: those are sorted on their own and merged in.
void Rasterizer::SortByCrossing() {
  const auto less = [](const ActiveEdge& a, const ActiveEdge& b) { return a.crossing[0] < b.crossing[0]; };
  const auto fresh = active_.end() - static_cast<std::ptrdiff_t>(fresh_);
  InsertionSort(active_.begin(), fresh, less);
  if (fresh_ == 0) return;
  if (fresh_ > 32) std::sort(fresh, active_.end(), less);
  else InsertionSort(fresh, active_.end(), less);
  if (fresh == active_.begin() || !less(*fresh, *(fresh - 1))) return;
  merged_.resize(active_.size());
  std::merge(active_.begin(), fresh, fresh, active_.end(), merged_.begin(), less);
  active_.swap(merged_);
}

// Each line over the edges that cross it, in the row's order where that is
// the order along every line.
bool Rasterizer::AddPartialRowSpans(const float* lines, int mask) {
  uint32_t last[kSubRows] = {};
  bool inOrder = true;
  for (ActiveEdge& a : active_) {
    unsigned present = 0;
    for (int s = 0; s < kSubRows; ++s) {
      if (!(lines[s] >= a.y0 && lines[s] < a.y1)) continue;
      present |= 1u << s;
      inOrder &= last[s] <= a.crossing[s];
      last[s] = a.crossing[s];
    }
    a.present = present;
  }
  if (!inOrder) return false;
  int winding[kSubRows] = {};
  uint32_t start[kSubRows] = {};
  for (const ActiveEdge& a : active_) {
    const int step = a.down ? 1 : -1;
    for (int s = 0; s < kSubRows; ++s) {
      bool inside;
      if (!(a.present >> s & 1) || !Turns(winding[s], step, mask, inside)) continue;
      const uint32_t at = a.crossing[s] >> 1;
      if (inside)
        start[s] = at;
      else
        AddSpan(start[s], at);
    }
  }
  return true;
}

void Rasterizer::AddLineSpans(float sy, bool nonZero) {
  crossings_.clear();
  for (const ActiveEdge& a : active_)
    if (sy >= a.y0 && sy < a.y1) crossings_.push_back(Crossing(a.x0 + (sy - a.y0) * a.slope, a.down ? 1 : -1));
  if (crossings_.size() < 2) return;
  // Few, and mostly two.
  if (crossings_.size() > 32) std::sort(crossings_.begin(), crossings_.end());
  else InsertionSort(crossings_.begin(), crossings_.end(), std::less<>());
  // Crossings at one step may come in any order: the spans between them are empty.
  int winding = 0;
  uint32_t start = 0;
  const int mask = nonZero ? ~0 : 1;
  for (uint32_t c : crossings_) {
    bool inside;
    if (!Turns(winding, (c & kDown) ? 1 : -1, mask, inside)) continue;
    const uint32_t at = c >> 1;
    if (inside)
      start = at;
    else
      AddSpan(start, at);
  }
}

// One sample line's span from step `from` to step `to`; an empty one adds nothing.
void Rasterizer::AddSpan(uint32_t from, uint32_t to) {
  if (from >= to) return;
  AddEnd(from, 1);
  AddEnd(to, -1);
}

void Rasterizer::AddEnd(uint32_t step, int sign) {
  const int cell = static_cast<int>(step / kFix);
  Cell& c = cells_[cell];
  c.area += sign * static_cast<int32_t>(kFix - step % kFix);
  c.cover += sign;
  touched_[cell / 64] |= uint64_t{1} << (cell % 64);
  firstCell_ = std::min(firstCell_, cell);
  lastCell_ = std::max(lastCell_, cell);
}

void Rasterizer::EmitRow(int y, int lines, SpanSink& sink, bool keep) {
  // Coverage sums of a row are turned into bytes by a shift: the most a
  // pixel can hold is a power of two.
  static_assert((kSubRows & (kSubRows - 1)) == 0 && (kFix & (kFix - 1)) == 0);
  const int shift = std::countr_zero(static_cast<unsigned>(lines * kFix));
  const auto toByte = [shift](int32_t c) {
    return static_cast<uint8_t>(std::min<int32_t>(255, (c * 255 + (1 << shift) / 2) >> shift));
  };
  // Touched pixels go to the sink as spans of bytes, gathered while they
  // follow each other; between them coverage holds, as one run.
  int cellsFrom = 0, cellCount = 0;
  const auto flushCells = [&] {
    if (cellCount == 0) return;
    sink.Span(y, cellsFrom, cellsFrom + cellCount, row_.data());
    if (keep) {
      kept_.push_back({cellsFrom, cellsFrom + cellCount, static_cast<uint32_t>(keptBytes_.size())});
      keptBytes_.insert(keptBytes_.end(), row_.data(), row_.data() + cellCount);
    }
    cellCount = 0;
  };
  if (keep) keptBytes_.clear();
  int open = 0;   // spans open past the last touched pixel, over all sample lines
  int last = -1;  // that pixel
  for (int word = firstCell_ / 64; word <= lastCell_ / 64; ++word) {
    for (uint64_t bits = touched_[word]; bits != 0; bits &= bits - 1) {
      const int x = word * 64 + std::countr_zero(bits);
      if (open > 0 && x > last + 1) {
        flushCells();
        const uint8_t coverage = toByte(open * kFix);
        sink.Run(y, last + 1, x, coverage);
        if (keep) kept_.push_back({last + 1, x, kRunBit | coverage});
      }
      Cell& c = cells_[x];
      const int32_t sum = open * kFix + c.area;
      open += c.cover;
      c = Cell{0, 0};
      last = x;
      if (sum == 0 || x >= width_) continue;
      if (cellCount > 0 && x != cellsFrom + cellCount) flushCells();
      if (cellCount == 0) cellsFrom = x;
      row_[cellCount++] = toByte(sum);
    }
    touched_[word] = 0;
  }
  flushCells();
  firstCell_ = INT_MAX;
  lastCell_ = -1;
}

void Rasterizer::ReplayRow(int y, SpanSink& sink) {
  for (const KeptPiece& p : kept_) {
    if (p.at & kRunBit) sink.Run(y, p.x0, p.x1, static_cast<uint8_t>(p.at));
    else sink.Span(y, p.x0, p.x1, keptBytes_.data() + p.at);
  }
}

}  // namespace swf
