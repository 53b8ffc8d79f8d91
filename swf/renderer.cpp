#include "swf/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/editText.h"
#include "swf/filters.h"
#include "swf/video.h"

namespace swf {

struct Renderer::Context {
  Image* picture = nullptr;
  std::vector<uint8_t>* maskOut = nullptr;  // drawing a clip layer: coverage only
  bool antialias = true;
  double stageScale = 1;  // device pixels per stage pixel
  int clipLayers = 0;     // open at this moment
  int layers = 0;         // drawing inside this many layers of blend modes and filters
  PixelBox* drawn = nullptr;  // drawing into a layer: grows to hold what is drawn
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

TextField& Renderer::Field(uint16_t id, const EditTextBox& definition) {
  std::unique_ptr<TextField>& field = fields_[id];
  if (!field) field = std::make_unique<TextField>(definition, *doc_);
  return *field;
}

void Renderer::Render(const DisplayObject& root, Image& picture, Quality quality) {
  const int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return;
  const SwfMovie& header = doc_->header;
  const uint32_t bg = header.hasBackground ? header.background : 0xffffff;
  const uint32_t opaque = Pack(bg >> 16 & 255, bg >> 8 & 255, bg & 255, 255);
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  if (opaque == 0xffffffffu) {
    picture.rgba.assign(bytes, 255);  // white, the usual stage: one pass
  } else {
    // One pixel, then what is filled copied after itself: a few wide copies.
    picture.rgba.resize(bytes);
    uint8_t* const pixels = picture.rgba.data();
    std::memcpy(pixels, &opaque, 4);
    for (size_t filled = 4; filled < bytes; filled *= 2) std::memcpy(pixels + filled, pixels, std::min(filled, bytes - filled));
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
  Matrix m = inst.matrix.Then(parent);
  // A cached bitmap lies on whole pixels.
  if (inst.cacheAsBitmap) {
    m.tx = std::round(m.tx);
    m.ty = std::round(m.ty);
  }
  const ColorTransform cx = inst.color.Then(parentCx);
  if (inst.hasBackground && !ctx.maskOut) FillBounds(inst, m, inst.background, ctx, mask, level);
  // A blend mode or a filter draws the object into a layer of its own first.
  // Alpha and erase work on the layer of a parent: without one they have
  // nothing to work on, and the object shows nothing.
  const bool onParent = inst.blend == BlendMode::Alpha || inst.blend == BlendMode::Erase;
  if (onParent && ctx.layers == 0 && !ctx.maskOut) return;
  const bool blends = inst.blend != BlendMode::Normal;
  if ((blends || !inst.filters.empty()) && !ctx.maskOut && ctx.layers < kMaxLayers) {
    DrawLayer(inst, m, cx, ctx, mask, level);
    return;
  }
  DrawContent(inst, m, cx, ctx, mask, level);
}

namespace {

// Whether filters and a colour transform leave clear pixels clear, and so
// reach no further than `across` and `down` pixels past what was drawn.
bool LayerReach(const std::vector<Filter>& filters, const ColorTransform& cx, double scale, int& across, int& down) {
  across = down = 0;
  for (const Filter& filter : filters) {
    int x = 0, y = 0;
    if (!FilterReach(filter, scale, x, y)) return false;
    across = std::min(across + x, kMaxPictureSide);
    down = std::min(down + y, kMaxPictureSide);
  }
  return cx.Apply(Rgba{0, 0, 0, 0}).a == 0;
}

}  // namespace

void Renderer::DrawLayer(const DisplayObject& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                         const uint8_t* mask, int level) {
  Image& pic = *ctx.picture;
  Image layer;
  layer.width = pic.width;
  layer.height = pic.height;
  layer.rgba.assign(pic.rgba.size(), 0);
  PixelBox drawn;
  Context inner = ctx;
  inner.picture = &layer;
  inner.drawn = &drawn;
  ++inner.layers;
  // Filters work on the object as drawn; its colour transform then takes
  // what they made too (a black glow under a red tint shows red).
  const bool filtered = !inst.filters.empty();
  DrawContent(inst, m, filtered ? ColorTransform{} : cx, inner, nullptr, level);
  // Clear pixels change nothing below, so only what was drawn is blended
  // and filtered, with as far as the filters reach from it; unless they may
  // colour clear pixels anywhere.
  PixelBox box = drawn;
  if (filtered) {
    int across = 0, down = 0;
    if (LayerReach(inst.filters, cx, ctx.stageScale, across, down)) box = drawn.Grown(across, down, pic.width, pic.height);
    else box = PixelBox{0, 0, pic.width, pic.height};
    if (box.Empty()) return;
    if (box.Width() < pic.width || box.Height() < pic.height) layer = Cropped(layer, box);
    for (const Filter& filter : inst.filters) ApplyFilter(layer, filter, ctx.stageScale);
    if (!cx.IsIdentity()) TransformColours(layer, cx);
    BlendLayer(pic, layer, PixelBox{0, 0, layer.width, layer.height}, box.x0, box.y0, inst.blend, mask);
  } else {
    BlendLayer(pic, layer, box, 0, 0, inst.blend, mask);
  }
  if (ctx.drawn) ctx.drawn->Add(box);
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
      DrawShape(*ch.shape, m, cx, ctx, mask, nullptr, &stillShapes_);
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
        shapes_.DrawGlyph(fc->font->glyphs[g.glyph], gm.Then(tm), cx, TargetOf(ctx, mask), g.colour, glyphs_);
      }
      break;
    }
    case CharacterKind::Sprite:
    case CharacterKind::Button:
      if (inst.clip) DrawList(*inst.clip, m, cx, ctx, mask, level + 1);
      break;
    case CharacterKind::Video: {
      const VideoStream& video = *ch.video;
      const Image* frame = VideoFrame(inst.id, video, inst.ratio);
      if (!frame) break;
      // The frame fills the stream's size, in twips; a stream without one shows it a pixel a pixel.
      const double w = video.width ? video.width : frame->width, h = video.height ? video.height : frame->height;
      const Matrix fit{w * 20 / frame->width, 0, 0, h * 20 / frame->height, 0, 0};
      ShapeTarget target = TargetOf(ctx, mask);
      target.smoothBitmaps = target.smoothBitmaps && video.smoothing;
      shapes_.DrawImage(*frame, fit.Then(m), cx, target);
      break;
    }
    case CharacterKind::EditText: {
      // A field stands on whole pixels, so its text is as crisp as it can be.
      Matrix snapped = m;
      snapped.tx = std::floor(m.tx);
      snapped.ty = std::floor(m.ty);
      TextField& field = inst.field ? *inst.field : Field(inst.id, *ch.editText);
      for (const TextPaint& p : field.Paint()) {
        if (p.glyph)
          shapes_.DrawGlyph(*p.shape, p.matrix.Then(snapped), cx, TargetOf(ctx, mask), p.colour,
                            p.lastingCache ? *p.lastingCache : glyphs_);
        else
          DrawShape(*p.shape, p.matrix.Then(snapped), cx, ctx, mask, &p.colour);
      }
      break;
    }
    default:
      break;
  }
}

// The device box of what an instance draws, from the bounds its characters
// declare; empty for what declares none.
Renderer::Box Renderer::Bounds(const DisplayObject& inst, const Matrix& m, int level) const {
  Box box;
  auto add = [&](const SwfRect& r) {
    for (const Point corner : {Point{double(r.xMin), double(r.yMin)}, Point{double(r.xMax), double(r.yMin)},
                               Point{double(r.xMin), double(r.yMax)}, Point{double(r.xMax), double(r.yMax)}})
      box.Add(m.Map(corner));
  };
  const auto children = [&] {
    if (inst.clip && level < kMaxNesting)
      for (const auto& [depth, child] : inst.clip->list) box.Add(Bounds(child, child.matrix.Then(m), level + 1));
  };
  if (inst.drawing) add(inst.drawing->bounds);
  if (!inst.ch) {  // the root, or a clip made by a script
    children();
    return box;
  }
  const Character& ch = *inst.ch;
  switch (ch.kind) {
    case CharacterKind::Shape: add(ch.shape->bounds); break;
    case CharacterKind::Morph: add(ch.morph->start.bounds); add(ch.morph->end.bounds); break;
    case CharacterKind::EditText: add(ch.editText->bounds); break;
    case CharacterKind::Video: add(SwfRect{0, ch.video->width * 20, 0, ch.video->height * 20}); break;
    case CharacterKind::Sprite: case CharacterKind::Button: children(); break;
    default: break;
  }
  return box;
}

void Renderer::FillBounds(const DisplayObject& inst, const Matrix& m, Rgba colour, Context& ctx,
                          const uint8_t* mask, int level) {
  const Box box = Bounds(inst, m, level);
  if (box.Empty()) return;
  const double x0 = std::floor(box.x0), y0 = std::floor(box.y0), x1 = std::ceil(box.x1), y1 = std::ceil(box.y1);
  const Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  shapes_.FillPolygon(corners, 4, colour, TargetOf(ctx, mask));
}

ShapeTarget Renderer::TargetOf(const Context& ctx, const uint8_t* mask) {
  return ShapeTarget{ctx.picture, ctx.maskOut, mask, ctx.antialias, ctx.antialias, ctx.stageScale, ctx.drawn};
}

void Renderer::DrawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, Context& ctx,
                         const uint8_t* mask, const Rgba* colourOverride, ShapeCache* cache) {
  shapes_.Draw(shape, m, cx, TargetOf(ctx, mask), colourOverride, [this](uint16_t id) { return Bitmap(id); }, cache);
}

const Image* Renderer::VideoFrame(uint16_t id, const VideoStream& video, int frame) {
  std::unique_ptr<VideoDecoder>& decoder = videos_[id];
  if (!decoder) decoder = std::make_unique<VideoDecoder>(video);
  return decoder->Frame(frame);
}

}  // namespace swf
