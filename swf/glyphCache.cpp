/*
 * Records a glyph's rasterised spans once and replays them at any whole-pixel offset, keyed by
 * outline, linear part and sub-pixel phase. KeyFor splits a matrix into a key plus whole pixels,
 * LocalMatrix gives the matrix coverage is made through, and Find and Store share one map and byte
 * count under a mutex.
 */
#include "swf/glyphCache.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace swf {

void SpanRecord::Span(int y, int x0, int x1, const uint8_t* coverage) {
  // A new piece's bytes start at the end of coverage_, so the last piece's bytes are always its
  // tail, which lets Extend append gap zeros and more bytes to it.
  if (!Extend(y, x0)) pieces_.push_back(Piece{y, x0, x1, static_cast<uint32_t>(coverage_.size()), 0});
  pieces_.back().x1 = x1;
  coverage_.insert(coverage_.end(), coverage, coverage + (x1 - x0));
}

void SpanRecord::Run(int y, int x0, int x1, uint8_t coverage) {
  if (!Extend(y, x0)) {
    pieces_.push_back(Piece{y, x0, x1, 0, coverage});
    return;
  }
  pieces_.back().x1 = x1;
  coverage_.insert(coverage_.end(), x1 - x0, coverage);
}

// Pieces of one row a few pixels apart become one span, the pixels between
// them at coverage 0, so that a glyph's row is painted in one call. True
// when the last piece now ends at x0 for the caller's bytes to follow.
bool SpanRecord::Extend(int y, int x0) {
  if (pieces_.empty()) return false;
  Piece& last = pieces_.back();
  if (last.y != y || x0 < last.x1 || x0 - last.x1 > kMaxGap) return false;
  // A run becomes bytes when joined: a run of 200 at x 10..14 followed by a span at x 20 turns
  // into 4 bytes of 200, 6 zeros, then the caller's bytes.
  if (last.run) {
    last.at = static_cast<uint32_t>(coverage_.size());
    coverage_.insert(coverage_.end(), last.x1 - last.x0, last.run);
    last.run = 0;
  }
  coverage_.insert(coverage_.end(), x0 - last.x1, 0);
  return true;
}

void SpanRecord::Replay(SpanSink& sink, int dx, int dy, int width, int height) const {
  for (const Piece& p : pieces_) {
    const int y = p.y + dy;
    if (y < 0 || y >= height) continue;
    // skip counts pixels left of the picture, so a span's bytes are read that far in: x0 3 with dx
    // -5 starts at 0, reading from at + 2.
    const int from = p.x0 + dx, skip = std::max(0, -from);
    const int x0 = from + skip, x1 = std::min(p.x1 + dx, width);
    if (x0 >= x1) continue;
    if (p.run) sink.Run(y, x0, x1, p.run);
    else sink.Span(y, x0, x1, coverage_.data() + p.at + skip);
  }
}

std::optional<GlyphKey> GlyphCache::KeyFor(const Shape& shape, const Matrix& m, bool antialias, int& wholeX,
                                           int& wholeY) {
  // A NaN offset fails this test too, and the limit keeps the floored value within an int.
  if (!(std::fabs(m.tx) < kFarOff && std::fabs(m.ty) < kFarOff)) return std::nullopt;
  const auto split = [](double at, int& whole) {
    const double floor = std::floor(at);
    // Rounding may reach a whole pixel: 3.97 gives 15.52, rounded 16, so phase 0 and whole 4.
    int phase = static_cast<int>(std::lround((at - floor) * kPhases));
    whole = static_cast<int>(floor);
    if (phase == kPhases) {
      phase = 0;
      ++whole;
    }
    return static_cast<uint8_t>(phase);
  };
  GlyphKey key{&shape, m.a, m.b, m.c, m.d, 0, 0, antialias};
  key.phaseX = split(m.tx, wholeX);
  key.phaseY = split(m.ty, wholeY);
  return key;
}

Matrix GlyphCache::LocalMatrix(const GlyphKey& key) {
  return Matrix{key.a, key.b, key.c, key.d, static_cast<double>(key.phaseX) / kPhases,
                static_cast<double>(key.phaseY) / kPhases};
}

size_t GlyphCache::Hash::operator()(const GlyphKey& key) const {
  size_t h = std::hash<const void*>()(key.shape);
  for (const double v : {key.a, key.b, key.c, key.d}) h = h * 1000003u ^ std::hash<double>()(v);
  return h * 1000003u ^ (key.phaseX << 9 | key.phaseY << 1 | (key.antialias ? 1 : 0));
}

std::shared_ptr<const GlyphCoverage> GlyphCache::Find(const GlyphKey& key) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto found = glyphs_.find(key);
  return found == glyphs_.end() ? nullptr : found->second;
}

void GlyphCache::Store(const GlyphKey& key, std::shared_ptr<const GlyphCoverage> coverage) {
  std::lock_guard<std::mutex> hold(lock_);
  const size_t bytes = coverage->spans.Bytes() + sizeof(GlyphCoverage);
  // Over the limit the whole map is dropped; coverage a caller already holds from Find stays alive
  // through its shared pointer. When another thread stored the key first, the earlier entry stays
  // and is not counted twice.
  if (bytes_ + bytes > kMaxBytes) {
    glyphs_.clear();
    bytes_ = 0;
  }
  if (glyphs_.emplace(key, std::move(coverage)).second) bytes_ += bytes;
}

}  // namespace swf
