#include "swf/renderer.h"

#include <algorithm>
#include <cmath>

#include "swf/filters.h"
#include "swf/video.h"

namespace swf {

struct Player::Instance {
  const Character* ch = nullptr;
  uint16_t id = 0;
  Matrix matrix;
  ColorTransform color;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;
  BlendMode blend = BlendMode::Normal;
  std::vector<Filter> filters;
  bool visible = true;
  bool cacheAsBitmap = false;
  bool hasBackground = false;
  Rgba background;
  std::unique_ptr<Clip> clip;  // sprites and buttons
};

struct Player::Clip {
  const Timeline* timeline = nullptr;  // none for a button
  int frame = -1;
  int level = 0;
  std::map<uint16_t, Instance> list;  // by depth
};

struct Player::Context {
  Image* picture = nullptr;
  std::vector<uint8_t>* maskOut = nullptr;  // drawing a clip layer: coverage only
  bool antialias = true;
  double stageScale = 1;  // device pixels per stage pixel
  int clipLayers = 0;     // open at this moment
  int layers = 0;         // drawing inside this many layers of blend modes and filters
};

Player::Player(std::shared_ptr<const Document> document) : doc_(std::move(document)) { Reset(); }

Player::~Player() = default;

int Player::TotalFrames() const { return doc_->header.PlayableFrames(); }

void Player::Reset() {
  root_ = std::make_unique<Clip>();
  root_->timeline = &doc_->root;
  instances_ = 0;
  frame_ = 0;
}

void Player::GotoFrame(int frame) {
  frame = std::clamp(frame, 1, TotalFrames());
  if (frame < frame_ || frame_ == 0) {
    Reset();
    Tick(*root_, false);
    frame_ = 1;
  }
  while (frame_ < frame) {
    Tick(*root_, false);
    ++frame_;
  }
}

void Player::NextFrame() { GotoFrame(frame_ >= TotalFrames() ? 1 : frame_ + 1); }

void Player::Tick(Clip& clip, bool loops) {
  for (auto& [depth, inst] : clip.list)
    if (inst.clip) Tick(*inst.clip, true);
  if (!clip.timeline) return;
  const auto& frames = clip.timeline->frames;
  int next = clip.frame + 1;
  if (next >= static_cast<int>(frames.size())) {
    if (!loops || frames.size() <= 1) return;
    clip.list.clear();
    next = 0;
  }
  clip.frame = next;
  Apply(clip, frames[next]);
}

std::unique_ptr<Player::Clip> Player::MakeClip(const Character& ch, int level) {
  if (level >= kMaxNesting) return nullptr;
  auto clip = std::make_unique<Clip>();
  clip->level = level;
  if (ch.kind == CharacterKind::Sprite) {
    clip->timeline = ch.sprite.get();
    Tick(*clip, true);
  } else if (ch.kind == CharacterKind::Button) {
    for (const ButtonRecord& rec : ch.button->up) {
      const Character* inner = doc_->Find(rec.characterId);
      if (!inner || instances_ >= kMaxInstances) continue;
      ++instances_;
      Instance inst;
      inst.ch = inner;
      inst.id = rec.characterId;
      inst.matrix = rec.matrix;
      inst.color = rec.color;
      inst.blend = rec.blend;
      inst.filters = rec.filters;
      if (inner->kind == CharacterKind::Sprite || inner->kind == CharacterKind::Button)
        inst.clip = MakeClip(*inner, level + 1);
      clip->list[rec.depth] = std::move(inst);
    }
  }
  return clip;
}

void Player::Apply(Clip& clip, const std::vector<FrameOp>& ops) {
  for (const FrameOp& op : ops) {
    const PlaceOp& p = op.place;
    if (op.remove) {
      clip.list.erase(p.depth);
      continue;
    }
    auto it = clip.list.find(p.depth);
    const Character* ch = p.hasCharacter ? doc_->Find(p.characterId) : nullptr;
    if (p.hasCharacter && !ch) continue;  // a character never defined shows nothing
    Instance* inst = nullptr;
    if (it == clip.list.end() || !p.move) {
      if (!ch) continue;  // moving what is not there
      if (instances_ >= kMaxInstances) continue;
      ++instances_;
      Instance fresh;
      fresh.ch = ch;
      fresh.id = p.characterId;
      inst = &(clip.list[p.depth] = std::move(fresh));
      if (ch->kind == CharacterKind::Sprite || ch->kind == CharacterKind::Button)
        inst->clip = MakeClip(*ch, clip.level + 1);
    } else {
      inst = &it->second;
      if (ch && p.characterId != inst->id) {
        inst->ch = ch;
        inst->id = p.characterId;
        inst->clip.reset();
        if (ch->kind == CharacterKind::Sprite || ch->kind == CharacterKind::Button)
          inst->clip = MakeClip(*ch, clip.level + 1);
      }
    }
    if (p.hasMatrix) inst->matrix = p.matrix;
    if (p.hasColor) inst->color = p.color;
    if (p.hasRatio) inst->ratio = p.ratio;
    if (p.hasClip) inst->clipDepth = p.clipDepth;
    if (p.hasBlend) inst->blend = p.blend;
    if (p.hasFilters) inst->filters = p.filters;
    if (p.hasVisible) inst->visible = p.visible;
    if (p.hasCache) inst->cacheAsBitmap = p.cacheAsBitmap;
    if (p.hasBackground) {
      inst->hasBackground = true;
      inst->background = p.background;
    }
  }
}

const Image* Player::Bitmap(uint16_t id) {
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

const Shape& Player::Morph(uint16_t id, const MorphShape& morph, uint16_t ratio) {
  const auto key = std::make_pair(id, ratio);
  auto found = morphs_.find(key);
  if (found != morphs_.end()) return found->second;
  if (morphs_.size() >= 64) morphs_.clear();  // ratios of past frames
  return morphs_.emplace(key, MorphAt(morph, ratio)).first->second;
}

void Player::Render(Image& picture, Quality quality) {
  if (frame_ == 0) GotoFrame(1);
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
  DrawList(*root_, m, ColorTransform{}, ctx, nullptr, 0);
}

void Player::DrawList(const Clip& clip, const Matrix& m, const ColorTransform& cx, Context& ctx,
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

void Player::DrawInstance(const Instance& inst, const Matrix& parent, const ColorTransform& parentCx, Context& ctx,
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
    Image& pic = *ctx.picture;
    Image layer;
    layer.width = pic.width;
    layer.height = pic.height;
    layer.rgba.assign(pic.rgba.size(), 0);
    Context inner = ctx;
    inner.picture = &layer;
    ++inner.layers;
    // Filters work on the object as drawn; its colour transform then takes
    // what they made too (a black glow under a red tint shows red).
    const bool filtered = !inst.filters.empty();
    DrawContent(inst, m, filtered ? ColorTransform{} : cx, inner, nullptr, level);
    for (const Filter& filter : inst.filters) ApplyFilter(layer, filter, ctx.stageScale);
    if (filtered && !cx.IsIdentity()) TransformColours(layer, cx);
    BlendLayer(pic, layer, inst.blend, mask);
    return;
  }
  DrawContent(inst, m, cx, ctx, mask, level);
}

void Player::DrawContent(const Instance& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                         const uint8_t* mask, int level) {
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

// The device box of what an instance draws, from the bounds its characters
// declare; empty for what declares none.
Player::Box Player::Bounds(const Instance& inst, const Matrix& m, int level) const {
  Box box;
  const Character& ch = *inst.ch;
  auto add = [&](const SwfRect& r) {
    for (const Point corner : {Point{double(r.xMin), double(r.yMin)}, Point{double(r.xMax), double(r.yMin)},
                               Point{double(r.xMin), double(r.yMax)}, Point{double(r.xMax), double(r.yMax)}})
      box.Add(m.Map(corner));
  };
  switch (ch.kind) {
    case CharacterKind::Shape: add(ch.shape->bounds); break;
    case CharacterKind::Morph: add(ch.morph->start.bounds); add(ch.morph->end.bounds); break;
    case CharacterKind::EditText: add(ch.editText->bounds); break;
    case CharacterKind::Video: add(SwfRect{0, ch.video->width * 20, 0, ch.video->height * 20}); break;
    case CharacterKind::Sprite: case CharacterKind::Button:
      if (inst.clip && level < kMaxNesting)
        for (const auto& [depth, child] : inst.clip->list) box.Add(Bounds(child, child.matrix.Then(m), level + 1));
      break;
    default: break;
  }
  return box;
}

void Player::FillBounds(const Instance& inst, const Matrix& m, Rgba colour, Context& ctx, const uint8_t* mask,
                        int level) {
  const Box box = Bounds(inst, m, level);
  if (box.Empty()) return;
  const double x0 = std::floor(box.x0), y0 = std::floor(box.y0), x1 = std::ceil(box.x1), y1 = std::ceil(box.y1);
  const Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  shapes_.FillPolygon(corners, 4, colour, TargetOf(ctx, mask));
}

ShapeTarget Player::TargetOf(const Context& ctx, const uint8_t* mask) {
  return ShapeTarget{ctx.picture, ctx.maskOut, mask, ctx.antialias, ctx.antialias, ctx.stageScale};
}

void Player::DrawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, Context& ctx,
                       const uint8_t* mask, const Rgba* colourOverride) {
  shapes_.Draw(shape, m, cx, TargetOf(ctx, mask), colourOverride, [this](uint16_t id) { return Bitmap(id); });
}

const Image* Player::VideoFrame(uint16_t id, const VideoStream& video, int frame) {
  std::unique_ptr<VideoDecoder>& decoder = videos_[id];
  if (!decoder) decoder = std::make_unique<VideoDecoder>(video);
  return decoder->Frame(frame);
}

bool RenderMovieFrame(const std::shared_ptr<const Document>& movie, int frame, int width, int height,
                      Quality quality, Image& out) {
  if (!movie->header.ok() || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    return false;
  Player player(movie);
  player.GotoFrame(frame);
  out.width = width;
  out.height = height;
  player.Render(out, quality);
  return true;
}

}  // namespace swf
