// Coverage of a movie's shapes drawn again where they were drawn before. A
// still movie draws the same shapes at the same places on every frame; the
// spans the rasteriser made for each of a shape's fills and lines are kept
// and painted again, with the colours, gradients and bitmaps of the moment.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "swf/glyphCache.h"
#include "swf/swfDocument.h"

namespace swf {

// A shape on a picture: its matrix exactly, and what else decides its spans.
struct ShapeKey {
  const Shape* shape = nullptr;
  Matrix m;
  int width = 0, height = 0;  // of the picture, which clips the spans
  bool antialias = true;
  double stageScale = 1;  // lines that do not scale take their width from it

  bool operator==(const ShapeKey&) const = default;
};

// One fill or line of the shape as drawn: its style and its spans.
struct ShapeStep {
  const FillStyle* fill = nullptr;  // a line's fill for a line
  SpanRecord spans;
};

using ShapeCoverage = std::vector<ShapeStep>;

// Keeps a shape's coverage from its second drawing at one place on: what is
// drawn once, or moves on every frame, is never kept. The shapes must
// outlive the cache and never change.
class ShapeCache {
 public:
  const ShapeCoverage* Find(const ShapeKey& key) const;
  // True when the key was met before and its coverage should be kept.
  bool Sighted(const ShapeKey& key);
  void Store(const ShapeKey& key, ShapeCoverage coverage);

 private:
  struct Hash {
    size_t operator()(const ShapeKey& key) const;
  };
  static constexpr size_t kMaxBytes = 16u << 20;  // then it starts again
  static constexpr size_t kMaxSighted = 4096;

  std::unordered_map<ShapeKey, ShapeCoverage, Hash> kept_;
  std::unordered_set<ShapeKey, Hash> sighted_;
  size_t bytes_ = 0;
};

}  // namespace swf
