/*
 * Keeps a shape's coverage only from a key's second drawing on. Sighted remembers a key at its
 * first meeting, and at the next one forgets it and answers true; Store then keeps the coverage,
 * and Find hands it back to later draws.
 */
#include "swf/shapeCache.h"

#include <functional>

namespace swf {

size_t ShapeCache::Hash::operator()(const ShapeKey& key) const {
  size_t h = std::hash<const void*>()(key.shape);
  for (const double v : {key.m.a, key.m.b, key.m.c, key.m.d, key.m.tx, key.m.ty, key.stageScale})
    h = h * 1000003u ^ std::hash<double>()(v);
  return h * 1000003u ^ (static_cast<size_t>(key.width) << 17 ^ static_cast<size_t>(key.height) << 1 ^ key.antialias);
}

const ShapeCoverage* ShapeCache::Find(const ShapeKey& key) const {
  const auto found = kept_.find(key);
  return found == kept_.end() ? nullptr : &found->second;
}

bool ShapeCache::Sighted(const ShapeKey& key) {
  if (sighted_.erase(key)) return true;
  if (sighted_.size() >= kMaxSighted) sighted_.clear();
  sighted_.insert(key);
  return false;
}

void ShapeCache::Store(const ShapeKey& key, ShapeCoverage coverage) {
  size_t bytes = sizeof(ShapeKey) + sizeof(ShapeCoverage);
  for (const ShapeStep& step : coverage) bytes += sizeof(ShapeStep) + step.spans.Bytes();
  // Past the byte budget everything kept is dropped and counting starts again; the new coverage is
  // still kept.
  if (bytes_ + bytes > kMaxBytes) {
    kept_.clear();
    bytes_ = 0;
  }
  if (kept_.emplace(key, std::move(coverage)).second) bytes_ += bytes;
}

}  // namespace swf
