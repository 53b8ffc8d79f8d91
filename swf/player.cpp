#include "swf/player.h"

#include <algorithm>

namespace swf {

Player::Player(std::shared_ptr<const Document> document) : doc_(document), renderer_(std::move(document)) {
  Reset();
}

Player::~Player() = default;

int Player::TotalFrames() const { return doc_->header.PlayableFrames(); }

void Player::Reset() {
  root_.clip = std::make_unique<Clip>();
  root_.clip->timeline = &doc_->root;
  instances_ = 0;
  frame_ = 0;
}

void Player::GotoFrame(int frame) {
  frame = std::clamp(frame, 1, TotalFrames());
  if (frame < frame_ || frame_ == 0) {
    Reset();
    Tick(*root_.clip, false);
    frame_ = 1;
  }
  while (frame_ < frame) {
    Tick(*root_.clip, false);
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
  if (listener_) listener_->FrameEntered(*clip.timeline, next);
}
std::unique_ptr<Clip> Player::MakeClip(const Character& ch, int level) {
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
      DisplayObject inst;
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
    DisplayObject* inst = nullptr;
    if (it == clip.list.end() || !p.move) {
      if (!ch) continue;  // moving what is not there
      if (instances_ >= kMaxInstances) continue;
      ++instances_;
      DisplayObject fresh;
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
  }
}

void Player::Render(Image& picture, Quality quality) {
  if (frame_ == 0) GotoFrame(1);
  renderer_.Render(root_, picture, quality);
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
