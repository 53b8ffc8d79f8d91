/*
 * Draws shapes, glyphs, polygons and images on a picture: edges are built into path_,
 * scan-converted by raster_, and the spans handed to a painter or a clip mask. ForEachStyle
 * gathers each layer's paths by fill and line style; fills go to Fill, and lines first become an
 * outline through StrokeLine. With a ShapeCache, a shape's spans are recorded on its second
 * drawing and replayed later with the current colours; glyphs keep theirs in a GlyphCache. The
 * members are scratch state shared by every call, so each step must use path_ before the next step
 * refills it.
 */
#include "swf/shapeDrawer.h"

#include <algorithm>
#include <cmath>

namespace swf {

void ShapeDrawer::Draw(const Shape& shape, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target,
                       const Rgba* colourOverride, const BitmapLookup& bitmaps, ShapeCache* cache) {
  ShapeKey key;
  ShapeCoverage steps;
  bool keep = false;
  // The key holds the shape's address and its exact matrix, so a shape moved by any fraction of a
  // pixel misses; only spans are kept, so cx, the override and bitmaps still take effect on a hit.
  if (cache) {
    key = ShapeKey{&shape, m, target.picture->width, target.picture->height, target.antialias, target.stageScale};
    if (const ShapeCoverage* kept = cache->Find(key)) {
      for (const ShapeStep& step : *kept) PaintSpans(*step.fill, step.spans, m, cx, target, colourOverride, bitmaps);
      return;
    }
    // True only when the key was met just before; a first drawing goes straight to the picture.
    keep = cache->Sighted(key);
  }
  // Each fill and line goes to the picture, and into `steps` when kept.
  const auto fill = [&](const FillStyle& style, bool nonZero, const Matrix* transform) {
    SpanRecord* record = nullptr;
    // The pointer into steps is used only within this call, before the next emplace_back can move
    // the vector's elements.
    if (keep) record = &steps.emplace_back(ShapeStep{&style, {}}).spans;
    Fill(style, nonZero, transform, m, cx, target, colourOverride, bitmaps, record);
  };
  ForEachStyle(
      shape, m, [&](const FillStyle& style) { fill(style, shape.nonZero, nullptr); },
      [&](const LineStyle& style, const std::vector<uint32_t>& paths) {
        // StrokeLine leaves the outline in path_; it is always filled with the non-zero rule, and
        // through m when it was stroked in the shape's space.
        const bool local = StrokeLine(shape, style, paths, m, target.stageScale);
        fill(style.fill, true, local ? &m : nullptr);
      });
  if (keep) cache->Store(key, std::move(steps));
}

// Layer by layer, each fill style with path_ holding its edges through `m`,
// then each line style with the paths it strokes.
template <typename OnFill, typename OnLine>
void ShapeDrawer::ForEachStyle(const Shape& shape, const Matrix& m, OnFill onFill, OnLine onLine) {
  uint32_t layers = 0;
  // Paths on layers 0 and 2 give layers = 2, so three passes run and the middle one draws nothing.
  for (const SubPath& p : shape.paths) layers = std::max(layers, p.layer);
  // Style indices count from 1, with 0 meaning none, so each list gets one slot more than there
  // are styles, and slot f stands for fills[f - 1] or lines[f - 1].
  byFill_.resize(shape.fills.size() + 1);
  byLine_.resize(shape.lines.size() + 1);
  for (uint32_t layer = 0; layer <= layers; ++layer) {
    for (auto& v : byFill_) v.clear();
    for (auto& v : byLine_) v.clear();
    for (uint32_t i = 0; i < shape.paths.size(); ++i) {
      const SubPath& p = shape.paths[i];
      if (p.layer != layer) continue;
      // A path bordering two fills joins both lists: reversed for its fill0, as drawn for its
      // fill1. Indices past the styles are dropped.
      if (p.fill0 && p.fill0 < byFill_.size()) byFill_[p.fill0].emplace_back(i, true);
      if (p.fill1 && p.fill1 < byFill_.size()) byFill_[p.fill1].emplace_back(i, false);
      if (p.line && p.line < byLine_.size()) byLine_[p.line].push_back(i);
    }
    for (size_t f = 1; f < byFill_.size(); ++f) {
      if (byFill_[f].empty()) continue;
      // path_ is rebuilt for each fill style, and onFill must use it before the next style clears
      // it.
      path_.Clear();
      for (const auto& [index, reversed] : byFill_[f])
        for (const Edge& e : shape.paths[index].edges) {
          // Edges go through m here, so path_ holds picture coordinates; a curve's control point
          // is mapped the same way.
          Point a = m.Map(e.x0, e.y0), b = m.Map(e.x1, e.y1);
          if (reversed) std::swap(a, b);
          if (e.curve) path_.AddQuad(a, m.Map(e.cx, e.cy), b);
          else path_.AddLine(a, b);
        }
      onFill(shape.fills[f - 1]);
    }
    // Within a layer every fill is done before any line, and the line callback gets the indices of
    // the paths it strokes.
    for (size_t l = 1; l < byLine_.size(); ++l)
      if (!byLine_[l].empty()) onLine(shape.lines[l - 1], byLine_[l]);
  }
}

void ShapeDrawer::DrawGlyph(const Shape& glyph, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target,
                            Rgba colour, GlyphCache& cache) {
  int wholeX = 0, wholeY = 0;
  // KeyFor fills wholeX and wholeY with whole-pixel offsets; without a key the glyph is not
  // cached.
  const std::optional<GlyphKey> key = GlyphCache::KeyFor(glyph, m, target.antialias, wholeX, wholeY);
  std::shared_ptr<const GlyphCoverage> coverage = key ? cache.Find(*key) : nullptr;
  if (key && !coverage) {
    // A glyph that RecordGlyph refuses is not stored, so it is tried again at each drawing and
    // drawn through Draw.
    coverage = RecordGlyph(*key);
    if (coverage) cache.Store(*key, coverage);
  }
  if (!coverage) {
    // An empty bitmap lookup is enough: the colour override sends each fill down PaintFor's solid
    // branch before the lookup could be called.
    Draw(glyph, m, cx, target, &colour, nullptr);
    return;
  }
  Image& pic = *target.picture;
  // Spans are kept relative to the glyph's own box; for example, wholeX 100 and originX -3 put its
  // first column at 97.
  const int dx = wholeX + coverage->originX, dy = wholeY + coverage->originY;
  // A clip layer takes only the coverage; the colour plays no part.
  if (target.maskOut) {
    MaskSink sink(*target.maskOut, pic.width);
    coverage->spans.Replay(sink, dx, dy, pic.width, pic.height);
    return;
  }
  const Rgba c = cx.Apply(colour);
  if (c.a == 0) return;
  swf::Paint paint;
  paint.SetColour(c);
  Painter painter(pic, paint, target.mask, target.drawn);
  coverage->spans.Replay(painter, dx, dy, pic.width, pic.height);
}

// The glyph's fills scan-converted on a picture of its own size; null for a
// glyph too large to keep or one with lines.
std::shared_ptr<const GlyphCoverage> ShapeDrawer::RecordGlyph(const GlyphKey& key) {
  const Shape& glyph = *key.shape;
  Matrix m = GlyphCache::LocalMatrix(key);
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  const auto add = [&](double x, double y) {
    const Point p = m.Map(x, y);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  };
  for (const SubPath& p : glyph.paths) {
    // A glyph with any line style is not recorded and is drawn as a shape instead.
    if (p.line) return nullptr;
    for (const Edge& e : p.edges) {
      add(e.x0, e.y0);
      add(e.x1, e.y1);
      if (e.curve) add(e.cx, e.cy);  // a curve stays inside its control points
    }
  }
  auto coverage = std::make_shared<GlyphCoverage>();
  // A non-null empty coverage gets stored, so an empty glyph then draws nothing without being
  // recorded again.
  if (x0 > x1) return coverage;  // nothing to draw
  // Written negated so that a NaN extent is refused too; too large a glyph goes back to Draw.
  if (!(x1 - x0 < GlyphCache::kMaxSide && y1 - y0 < GlyphCache::kMaxSide)) return nullptr;
  coverage->originX = static_cast<int>(std::floor(x0));
  coverage->originY = static_cast<int>(std::floor(y0));
  // The +1 holds the pixel at the rounded-up edge: x0 = 2.3 and x1 = 7.6 give origin 2 and width 8
  // - 2 + 1 = 7.
  const int width = static_cast<int>(std::ceil(x1)) - coverage->originX + 1;
  const int height = static_cast<int>(std::ceil(y1)) - coverage->originY + 1;
  m.tx -= coverage->originX;
  m.ty -= coverage->originY;
  ForEachStyle(
      glyph, m,
      [&](const FillStyle&) {
        raster_.Reset(width, height, key.antialias);
        raster_.Add(path_);
        raster_.Fill(glyph.nonZero, coverage->spans);
      },
      [](const LineStyle&, const std::vector<uint32_t>&) {});
  return coverage;
}

void ShapeDrawer::FillPolygon(const Point* points, size_t count, Rgba colour, const ShapeTarget& target) {
  path_.Clear();
  path_.AddPolygon(points, count);
  FillStyle fill;
  fill.colour = colour;
  // The points are in picture coordinates, so the identity matrix and colour transform are passed,
  // with the non-zero rule and no bitmaps.
  Fill(fill, true, nullptr, Matrix{}, ColorTransform{}, target, nullptr, nullptr);
}

void ShapeDrawer::DrawImage(const Image& image, const Matrix& m, const ColorTransform& cx,
                            const ShapeTarget& target) {
  if (image.width <= 0 || image.height <= 0) return;
  const double w = image.width, h = image.height;
  const Point corners[4] = {m.Map(0, 0), m.Map(w, 0), m.Map(w, h), m.Map(0, h)};
  path_.Clear();
  path_.AddPolygon(corners, 4);
  FillStyle fill;
  fill.kind = FillKind::Bitmap;
  fill.repeat = false;
  fill.smooth = true;
  // The fill is not repeated and is smoothed where the target allows; the lookup returns this
  // image for any id, and PaintFor maps pixels through fill.matrix followed by m.
  Fill(fill, true, nullptr, m, cx, target, nullptr, [&image](uint16_t) { return &image; });
}

// A scaled line is stroked in the shape's own space and goes through the
// matrix with it (a stretched circle has a stretched outline); a line that
// does not scale, or would be thinner than a pixel, is stroked on the
// picture. Tells which: true for the shape's space.
bool ShapeDrawer::StrokeLine(const Shape& shape, const LineStyle& style, const std::vector<uint32_t>& paths,
                             const Matrix& m, double stageScale) {
  const bool noScale = style.noHScale || style.noVScale;
  const double scale = m.ScaleFactor();
  // For example, width 20 under scale 0.05 is one pixel wide and is stroked in the shape's space
  // at width 20; width 10 would be half a pixel, so it is stroked on the picture one pixel wide. A
  // line that does not scale gets width 40 / 20 * stageScale 2 = 4.
  const bool local = !noScale && style.width * scale >= 1.0;
  double width = noScale ? style.width / 20.0 * stageScale : style.width * scale;
  width = local ? style.width : std::max(width, 1.0);
  // Stroking in the shape's space leaves the points unmapped; Fill later applies m as its
  // transform.
  const Matrix place = local ? Matrix{} : m;
  const StrokeStyle stroke{width, style.startCap, style.endCap, style.join, style.miterLimit};
  path_.Clear();
  line_.Clear();
  auto flush = [&] {
    // A polyline of fewer than two points strokes nothing; the stroker gets the matrix's scale
    // when stroking in the shape's space, and 1 on the picture.
    if (line_.points.size() >= 2) stroker_.Stroke(line_, stroke, local ? scale : 1, path_);
    line_.Clear();
  };
  for (uint32_t index : paths) {
    int32_t lastX = 0, lastY = 0;
    for (const Edge& e : shape.paths[index].edges) {
      // A new polyline starts wherever an edge does not begin where the last one ended.
      if (line_.points.empty() || e.x0 != lastX || e.y0 != lastY) {
        flush();
        line_.Add(place.Map(e.x0, e.y0), true);
      }
      if (e.curve) {
        // As finely as the curve needs on the picture, wherever it is stroked.
        const int n = QuadPieces(m.Map(e.x0, e.y0), m.Map(e.cx, e.cy), m.Map(e.x1, e.y1));
        const Point a = place.Map(e.x0, e.y0), c = place.Map(e.cx, e.cy), b = place.Map(e.x1, e.y1);
        for (int i = 1; i <= n; ++i) line_.Add(QuadAt(a, c, b, static_cast<double>(i) / n), i == n);
      } else {
        line_.Add(place.Map(e.x1, e.y1), true);
      }
      lastX = e.x1;
      lastY = e.y1;
      // Once the polyline passes Path::kMaxLines points, the rest of this path's edges are
      // skipped; the next path still goes on.
      if (line_.points.size() > Path::kMaxLines) break;
    }
  }
  flush();
  return local;
}

void ShapeDrawer::Fill(const FillStyle& fill, bool nonZero, const Matrix* transform, const Matrix& m,
                       const ColorTransform& cx, const ShapeTarget& target, const Rgba* colourOverride,
                       const BitmapLookup& bitmaps, SpanRecord* record) {
  Image& pic = *target.picture;
  raster_.Reset(pic.width, pic.height, target.antialias);
  raster_.Add(path_, transform);
  // When nothing is drawn, a step being recorded keeps the empty record it was made with.
  if (raster_.Empty()) return;
  if (record) {
    // The first keeping draw paints from the record, so it paints the same spans that later draws
    // replay.
    raster_.Fill(nonZero, *record);
    PaintSpans(fill, *record, m, cx, target, colourOverride, bitmaps);
    return;
  }
  ToTarget(fill, m, cx, target, colourOverride, bitmaps, [&](SpanSink& sink) { raster_.Fill(nonZero, sink); });
}

void ShapeDrawer::PaintSpans(const FillStyle& fill, const SpanRecord& spans, const Matrix& m, const ColorTransform& cx,
                             const ShapeTarget& target, const Rgba* colourOverride, const BitmapLookup& bitmaps) {
  // Replayed at no offset and clipped to the picture; the cache key holds the picture size the
  // spans were made for.
  const Image& pic = *target.picture;
  ToTarget(fill, m, cx, target, colourOverride, bitmaps,
           [&](SpanSink& sink) { spans.Replay(sink, 0, 0, pic.width, pic.height); });
}

// Hands the coverage `fill` makes to the target: into its mask when drawing
// a clip layer, else painted in the fill's colours.
template <typename Coverage>
void ShapeDrawer::ToTarget(const FillStyle& fill, const Matrix& m, const ColorTransform& cx, const ShapeTarget& target,
                           const Rgba* colourOverride, const BitmapLookup& bitmaps, Coverage fillSink) {
  Image& pic = *target.picture;
  if (target.maskOut) {
    MaskSink sink(*target.maskOut, pic.width);
    fillSink(sink);
    return;
  }
  swf::Paint paint;
  // When the fill shows nothing, the coverage is never computed.
  if (!PaintFor(fill, m, cx, target, colourOverride, bitmaps, paint)) return;
  Painter painter(pic, paint, target.mask, target.drawn);
  fillSink(painter);
}

// False where the fill shows nothing.
bool ShapeDrawer::PaintFor(const FillStyle& fill, const Matrix& m, const ColorTransform& cx,
                           const ShapeTarget& target, const Rgba* colourOverride, const BitmapLookup& bitmaps,
                           swf::Paint& paint) {
  paint.kind = fill.kind;
  // The override turns any fill, bitmap or gradient, into a solid colour; its alpha after cx
  // decides whether anything shows.
  if (fill.kind == FillKind::Solid || colourOverride) {
    paint.kind = FillKind::Solid;
    const Rgba c = cx.Apply(colourOverride ? *colourOverride : fill.colour);
    paint.SetColour(c);
    return c.a > 0;
  }
  // Maps picture points back into the fill's space: the inverse of the fill matrix followed by the
  // shape's matrix.
  paint.toPaint = fill.matrix.Then(m).Inverse();
  if (fill.kind == FillKind::Bitmap) {
    paint.image = bitmaps(fill.bitmapId);
    if (!paint.image || paint.image->width <= 0 || paint.image->height <= 0) return false;
    paint.repeat = fill.repeat;
    paint.smooth = fill.smooth && target.smoothBitmaps;
    paint.bitmapColor = cx.IsIdentity() ? nullptr : &cx;
    return true;
  }
  paint.gradient = &fill.gradient;
  // Anything else is a gradient: its colour table is built with cx applied, and paint points at
  // the fill's gradient, so the fill must outlive the painting.
  BuildGradientTable(fill.gradient, cx, paint.lut);
  return true;
}

}  // namespace swf
