// A shape through the drawing stages: its edges grouped by fill and line
// style, layer by layer, into paths (strokes through the stroker), each
// path scan-converted and painted with its style.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "swf/glyphCache.h"
#include "swf/paint.h"
#include "swf/path.h"
#include "swf/raster.h"
#include "swf/shapeCache.h"
#include "swf/swfDocument.h"

namespace swf {

// Where a shape goes: painted on `picture` through an optional `mask`, or,
// for a clip layer, only its coverage into `maskOut`.
struct ShapeTarget {
  Image* picture = nullptr;
  std::vector<uint8_t>* maskOut = nullptr;
  const uint8_t* mask = nullptr;
  bool antialias = true;
  bool smoothBitmaps = true;
  double stageScale = 1;  // device pixels per stage pixel
  PixelBox* drawn = nullptr;  // when set, grows to hold what is painted
};

using BitmapLookup = std::function<const Image*(uint16_t id)>;

class ShapeDrawer {
 public:
  // `colourOverride` paints every fill in one colour (glyphs take their text's).
  // With a cache, a shape drawn again where it was is painted from its kept
  // coverage; the shape must then outlive the cache and never change.
  void Draw(const Shape& shape, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target,
            const Rgba* colourOverride, const BitmapLookup& bitmaps, ShapeCache* cache = nullptr);
  // A glyph in one colour, from `cache` when it met the glyph at this size
  // before. The glyph's shape must outlive the cache.
  void DrawGlyph(const Shape& glyph, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target, Rgba colour,
                 GlyphCache& cache);
  // A polygon of one colour.
  void FillPolygon(const Point* points, size_t count, Rgba colour, const ShapeTarget& target);
  // A picture whose pixels `m` takes onto the target, as a bitmap fill of its own rectangle.
  void DrawImage(const Image& image, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target);

 private:
  template <typename OnFill, typename OnLine>
  void ForEachStyle(const Shape& shape, const Matrix& m, OnFill onFill, OnLine onLine);
  std::shared_ptr<const GlyphCoverage> RecordGlyph(const GlyphKey& key);
  bool StrokeLine(const Shape& shape, const LineStyle& style, const std::vector<uint32_t>& paths, const Matrix& m,
                  double stageScale);
  // Fills the path, through `transform` when it is in the shape's space;
  // keeps its spans in `record` when given.
  void Fill(const FillStyle& fill, bool nonZero, const Matrix* transform, const Matrix& m, const ColorTransform& cx,
            const ShapeTarget& target, const Rgba* colourOverride, const BitmapLookup& bitmaps,
            SpanRecord* record = nullptr);
  // Paints spans made before.
  void PaintSpans(const FillStyle& fill, const SpanRecord& spans, const Matrix& m, const ColorTransform& cx,
                  const ShapeTarget& target, const Rgba* colourOverride, const BitmapLookup& bitmaps);
  template <typename Coverage>
  void ToTarget(const FillStyle& fill, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target,
                const Rgba* colourOverride, const BitmapLookup& bitmaps, Coverage fillSink);
  static bool PaintFor(const FillStyle& fill, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target,
                       const Rgba* colourOverride, const BitmapLookup& bitmaps, swf::Paint& paint);

  Rasterizer raster_;
  Path path_;
  Stroker stroker_;
  Polyline line_;
  std::vector<std::vector<std::pair<uint32_t, bool>>> byFill_;  // paths of each fill, reversed or not
  std::vector<std::vector<uint32_t>> byLine_;                   // paths of each line style
};

}  // namespace swf
