#include "swf/renderer.h"

#include <algorithm>
#include <cmath>

namespace swf {

struct Renderer::Context {
  Image* picture = nullptr;
  std::vector<uint8_t>* maskOut = nullptr;  // drawing a clip layer: coverage only
  bool antialias = true;
  double stageScale = 1;  // device pixels per stage pixel
  int clipLayers = 0;     // open at this moment
  int layers = 0;         // drawing inside this many layers of blend modes and filters
};

Renderer::Renderer(std::shared_ptr<const Document> document) : doc_(std::move(document)) {}

Renderer::~Renderer() = default;

const Image* Renderer::Bitmap(uint16_t id) {
  auto found = bitmaps_.find(id);
  if (found != bitmaps_.end()) return found->second.get();
  const Character* ch = doc_->Find(id);
  std::unique_ptr<Image> image;
  if (ch && ch->kind == CharacterKind::Bitmap && bitmapPixels_ < kMaxBitmapPixels) {
    image = std::make_unique<Image>();
    if (DecodeBitmap(*ch->bitmap, *image, kMaxBitmapPixels - bitmapPixels_)) {
      bitmapPixels_ += static_cast<size_t>(image->width) * image->height;
    } else {
      image.reset();
    }
  }
  return (bitmaps_[id] = std::move(image)).get();
}

const Shape& Renderer::Morph(uint16_t id, const MorphShape& morph, uint16_t ratio) {
  const auto key = std::make_pair(id, ratio);
  auto found = morphs_.find(key);
  if (found != morphs_.end()) return found->second;
  if (morphs_.size() >= 64) morphs_.clear();  // ratios of past frames
  return morphs_.emplace(key, MorphAt(morph, ratio)).first->second;
}

void Renderer::Render(const DisplayObject& root, Image& picture, Quality quality) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return;
  picture.rgba.resize(static_cast<size_t>(w) * h * 4);
  const SwfMovie& header = doc_->header;
  const uint32_t bg = header.hasBackground ? header.background : 0xffffff;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    picture.rgba[i] = bg >> 16 & 255;
    picture.rgba[i + 1] = bg >> 8 & 255;
    picture.rgba[i + 2] = bg & 255;
    picture.rgba[i + 3] = 255;
  }
  const double stageW = header.frameSize.Width() / 20.0, stageH = header.frameSize.Height() / 20.0;
  if (stageW <= 0 || stageH <= 0) return;
  const double scale = std::min(w / stageW, h / stageH);
  Matrix m;
  m.a = m.d = scale / 20;
  m.tx = (w - stageW * scale) / 2 - header.frameSize.xMin * scale / 20;
  m.ty = (h - stageH * scale) / 2 - header.frameSize.yMin * scale / 20;
  Context ctx;
  ctx.picture = &picture;
  ctx.antialias = quality == Quality::High;
  ctx.stageScale = scale;
  DrawInstance(root, m, ColorTransform{}, ctx, nullptr, 0);
}

void Renderer::DrawList(const Clip& clip, const Matrix& m, const ColorTransform& cx, Context& ctx,
                      const uint8_t* mask, int level) {
  if (level > kMaxNesting) return;
  const Image& pic = *ctx.picture;
  const size_t area = static_cast<size_t>(pic.width) * pic.height;
  struct Layer {
    uint16_t clipDepth;
    std::vector<uint8_t> mask;
  };
  std::vector<Layer> layers;
  auto pop = [&] {
    layers.pop_back();
    --ctx.clipLayers;
  };
  for (const auto& [depth, inst] : clip.list) {
    while (!layers.empty() && depth > layers.back().clipDepth) pop();
    const uint8_t* current = layers.empty() ? mask : layers.back().mask.data();
    if (inst.clipDepth > 0 && !ctx.maskOut) {
      if (ctx.clipLayers >= kMaxClipLayers) continue;  // beyond the bound the mask is left out
      ++ctx.clipLayers;
      Layer layer{inst.clipDepth, std::vector<uint8_t>(area, 0)};
      Context maskCtx = ctx;
      maskCtx.maskOut = &layer.mask;
      DrawInstance(inst, m, cx, maskCtx, nullptr, level);
      if (current)
        for (size_t i = 0; i < area; ++i) layer.mask[i] = static_cast<uint8_t>(layer.mask[i] * current[i] / 255);
      layers.push_back(std::move(layer));
      continue;
    }
    if (inst.clipDepth > 0) continue;  // a clip layer inside a clip layer's drawing
    if (!inst.visible) continue;
    DrawInstance(inst, m, cx, ctx, current, level);
  }
  while (!layers.empty()) pop();
}

void Renderer::DrawInstance(const DisplayObject& inst, const Matrix& parent, const ColorTransform& parentCx, Context& ctx,
                          const uint8_t* mask, int level) {
  const Matrix m = inst.matrix.Then(parent);
  const ColorTransform cx = inst.color.Then(parentCx);
  // A blend mode or a filter draws the object into a layer of its own first.
  // Alpha and erase work on the layer of a parent: without one they have
  // nothing to work on, and the object shows nothing.
  const bool onParent = inst.blend == 11 || inst.blend == 12;
  if (onParent && ctx.layers == 0 && !ctx.maskOut) return;
  const bool blends = inst.blend >= 2;
  if ((blends || !inst.filters.empty()) && !ctx.maskOut && ctx.layers < kMaxLayers) {
    Image& pic = *ctx.picture;
    Image layer;
    layer.width = pic.width;
    layer.height = pic.height;
    layer.rgba.assign(pic.rgba.size(), 0);
    Context inner = ctx;
    inner.picture = &layer;
    ++inner.layers;
    DrawContent(inst, m, cx, inner, nullptr, level);
    for (const Filter& filter : inst.filters) ApplyFilter(layer, filter, ctx.stageScale);
    BlendLayer(pic, layer, blends ? inst.blend : 0, mask);
    return;
  }
  DrawContent(inst, m, cx, ctx, mask, level);
}

void Renderer::DrawContent(const DisplayObject& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                         const uint8_t* mask, int level) {
  if (inst.drawing) DrawShape(*inst.drawing, m, cx, ctx, mask, nullptr);  // a script's drawing, below the children
  if (!inst.ch) {  // the root, or a clip made by a script
    if (inst.clip) DrawList(*inst.clip, m, cx, ctx, mask, level + 1);
    return;
  }
  const Character& ch = *inst.ch;
  switch (ch.kind) {
    case CharacterKind::Shape:
      DrawShape(*ch.shape, m, cx, ctx, mask, nullptr);
      break;
    case CharacterKind::Morph:
      DrawShape(Morph(inst.id, *ch.morph, inst.ratio), m, cx, ctx, mask, nullptr);
      break;
    case CharacterKind::Text: {
      const Matrix tm = ch.text->matrix.Then(m);
      for (const TextGlyph& g : ch.text->glyphs) {
        const Character* fc = doc_->Find(g.fontId);
        if (!fc || fc->kind != CharacterKind::Font || g.glyph >= fc->font->glyphs.size()) continue;
        const double s = g.height * fc->font->emScale;
        const Matrix gm{s, 0, 0, s, g.x, g.y};
        DrawShape(fc->font->glyphs[g.glyph], gm.Then(tm), cx, ctx, mask, &g.colour);
      }
      break;
    }
    case CharacterKind::Sprite:
    case CharacterKind::Button:
      if (inst.clip) DrawList(*inst.clip, m, cx, ctx, mask, level + 1);
      break;
    case CharacterKind::EditText: {
      if (!ch.editText->border) break;
      const SwfRect& b = ch.editText->bounds;
      Shape box;
      box.fills.push_back(FillStyle{});
      box.fills[0].colour = Rgba{255, 255, 255, 255};
      LineStyle line;
      line.width = 20;
      line.fill.colour = Rgba{0, 0, 0, 255};
      line.join = Join::Miter;
      line.noHScale = line.noVScale = true;
      box.lines.push_back(line);
      SubPath p;
      p.fill1 = 1;
      p.line = 1;
      auto edge = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return Edge{x0, y0, (x0 + x1) / 2, (y0 + y1) / 2, x1, y1, false};
      };
      p.edges = {edge(b.xMin, b.yMin, b.xMax, b.yMin), edge(b.xMax, b.yMin, b.xMax, b.yMax),
                 edge(b.xMax, b.yMax, b.xMin, b.yMax), edge(b.xMin, b.yMax, b.xMin, b.yMin)};
      box.paths.push_back(std::move(p));
      DrawShape(box, m, cx, ctx, mask, nullptr);
      break;
    }
    default:
      break;
  }
}

namespace {

inline Point Map(const Matrix& m, double x, double y) { return Point{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty}; }

void AddEdge(Rasterizer& raster, const Matrix& m, const Edge& e, bool reversed) {
  Point a = Map(m, e.x0, e.y0), b = Map(m, e.x1, e.y1);
  if (reversed) std::swap(a, b);
  if (e.curve) raster.Quad(a, Map(m, e.cx, e.cy), b);
  else raster.Line(a, b);
}

}  // namespace

void Renderer::DrawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, Context& ctx,
                       const uint8_t* mask, const Rgba* colourOverride) {
  Image& pic = *ctx.picture;
  uint32_t layers = 0;
  for (const SubPath& p : shape.paths) layers = std::max(layers, p.layer);
  auto paintFor = [&](const FillStyle& fill, Paint& paint) {
    paint.kind = fill.kind;
    if (fill.kind == FillKind::Solid || colourOverride) {
      paint.kind = FillKind::Solid;
      const Rgba c = cx.Apply(colourOverride ? *colourOverride : fill.colour);
      paint.premul[0] = static_cast<uint8_t>(c.r * c.a / 255);
      paint.premul[1] = static_cast<uint8_t>(c.g * c.a / 255);
      paint.premul[2] = static_cast<uint8_t>(c.b * c.a / 255);
      paint.premul[3] = c.a;
      return c.a > 0;
    }
    paint.toPaint = fill.matrix.Then(m).Inverse();
    if (fill.kind == FillKind::Bitmap) {
      paint.image = Bitmap(fill.bitmapId);
      if (!paint.image || paint.image->width <= 0 || paint.image->height <= 0) return false;
      paint.repeat = fill.repeat;
      paint.smooth = fill.smooth && ctx.antialias;
      paint.bitmapColor = cx.IsIdentity() ? nullptr : &cx;
      return true;
    }
    paint.gradient = &fill.gradient;
    BuildGradientTable(fill.gradient, cx, paint.lut);
    return true;
  };
  auto fillRaster = [&](const FillStyle& fill, bool nonZero) {
    if (raster_.Empty()) return;
    if (ctx.maskOut) {
      MaskSink sink(*ctx.maskOut, pic.width);
      raster_.Fill(nonZero, sink);
      return;
    }
    Paint paint;
    if (!paintFor(fill, paint)) return;
    Painter painter(pic, paint, mask);
    raster_.Fill(nonZero, painter);
  };
  std::vector<std::vector<std::pair<uint32_t, bool>>> byFill(shape.fills.size() + 1);
  std::vector<std::vector<uint32_t>> byLine(shape.lines.size() + 1);
  for (uint32_t layer = 0; layer <= layers; ++layer) {
    for (auto& v : byFill) v.clear();
    for (auto& v : byLine) v.clear();
    for (uint32_t i = 0; i < shape.paths.size(); ++i) {
      const SubPath& p = shape.paths[i];
      if (p.layer != layer) continue;
      if (p.fill0 && p.fill0 < byFill.size()) byFill[p.fill0].emplace_back(i, true);
      if (p.fill1 && p.fill1 < byFill.size()) byFill[p.fill1].emplace_back(i, false);
      if (p.line && p.line < byLine.size()) byLine[p.line].push_back(i);
    }
    for (size_t f = 1; f < byFill.size(); ++f) {
      if (byFill[f].empty()) continue;
      raster_.Reset(pic.width, pic.height, ctx.antialias);
      for (const auto& [index, reversed] : byFill[f])
        for (const Edge& e : shape.paths[index].edges) AddEdge(raster_, m, e, reversed);
      fillRaster(shape.fills[f - 1], shape.nonZero);
    }
    for (size_t l = 1; l < byLine.size(); ++l) {
      if (byLine[l].empty()) continue;
      const LineStyle& style = shape.lines[l - 1];
      // A scaled line is stroked in the shape's own space and goes through
      // the matrix with it (a stretched circle has a stretched outline); a
      // line that does not scale, or would be thinner than a pixel, is
      // stroked on the picture.
      const bool noScale = style.noHScale || style.noVScale;
      const double scale = m.ScaleFactor();
      const bool local = !noScale && style.width * scale >= 1.0;
      double width = noScale ? style.width / 20.0 * ctx.stageScale : style.width * scale;
      width = local ? style.width : std::max(width, 1.0);
      const Matrix identity;
      const Matrix& place = local ? identity : m;
      raster_.Reset(pic.width, pic.height, ctx.antialias);
      if (local) raster_.SetPolygonTransform(&m);
      std::vector<Point> pts;
      std::vector<bool> corner;
      auto flush = [&] {
        if (pts.size() >= 2)
          StrokePath(raster_, pts, corner, width, style.startCap, style.endCap, style.join, style.miterLimit);
        pts.clear();
        corner.clear();
      };
      for (uint32_t index : byLine[l]) {
        int32_t lastX = 0, lastY = 0;
        for (const Edge& e : shape.paths[index].edges) {
          if (pts.empty() || e.x0 != lastX || e.y0 != lastY) {
            flush();
            pts.push_back(Map(place, e.x0, e.y0));
            corner.push_back(true);
          }
          if (e.curve) {
            const Point a = Map(m, e.x0, e.y0), b = Map(m, e.x1, e.y1), c = Map(m, e.cx, e.cy);
            const double dx = a.x - 2 * c.x + b.x, dy = a.y - 2 * c.y + b.y;
            const double dd = std::sqrt(dx * dx + dy * dy);
            const int n = std::isfinite(dd) ? std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 1.25))), 1, 100) : 1;
            const Point la = Map(place, e.x0, e.y0), lb = Map(place, e.x1, e.y1), lc = Map(place, e.cx, e.cy);
            for (int i = 1; i <= n; ++i) {
              const double t = static_cast<double>(i) / n, u = 1 - t;
              pts.push_back(Point{u * u * la.x + 2 * u * t * lc.x + t * t * lb.x, u * u * la.y + 2 * u * t * lc.y + t * t * lb.y});
              corner.push_back(i == n);
            }
          } else {
            pts.push_back(Map(place, e.x1, e.y1));
            corner.push_back(true);
          }
          lastX = e.x1;
          lastY = e.y1;
          if (pts.size() > Rasterizer::kMaxEdges) break;
        }
      }
      flush();
      raster_.SetPolygonTransform(nullptr);
      fillRaster(style.fill, true);
    }
  }
}

}  // namespace swf
