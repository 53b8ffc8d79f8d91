// The player's geometry (bounds, hit tests, stage matrices) and its input:
// the pointer over buttons and clips, dragging, keys.
#include <algorithm>
#include <cmath>

#include "swf/player.h"
#include "swf/scriptClip.h"

namespace swf {

namespace {

void Include(SwfRect& out, bool& any, const SwfRect& r, const Matrix& m) {
  const double xs[] = {static_cast<double>(r.xMin), static_cast<double>(r.xMax)};
  const double ys[] = {static_cast<double>(r.yMin), static_cast<double>(r.yMax)};
  for (double x : xs)
    for (double y : ys) {
      const Point o = m.Map(x, y);
      // The clamp keeps lround's result inside int32 range, so far-off or huge transforms saturate
      // instead of overflowing the cast.
      const auto ix = static_cast<int32_t>(std::lround(std::clamp(o.x, -2e9, 2e9)));
      const auto iy = static_cast<int32_t>(std::lround(std::clamp(o.y, -2e9, 2e9)));
      if (!any) out = SwfRect{ix, ix, iy, iy};
      any = true;
      out.xMin = std::min(out.xMin, ix);
      out.xMax = std::max(out.xMax, ix);
      out.yMin = std::min(out.yMin, iy);
      out.yMax = std::max(out.yMax, iy);
    }
}

// A morph is measured and hit-tested by its start shape, whatever its current ratio.
const Shape* OwnShape(const DisplayObject& obj) {
  if (!obj.ch) return nullptr;
  if (obj.ch->kind == CharacterKind::Shape) return obj.ch->shape.get();
  if (obj.ch->kind == CharacterKind::Morph) return &obj.ch->morph->start;
  return nullptr;
}

// Everything `obj` draws, in its own space. As Flash Player measures, each
// child's box is carried into its parent's space as a box, level by level.
void ContentBounds(const DisplayObject& obj, SwfRect& out, bool& any, int level) {
  // Content nested deeper than kMaxNesting is left out of the box.
  if (level > kMaxNesting) return;
  // The identity matrix is used because the object's own shape, text box and drawing are already
  // in its own space.
  const Matrix own;
  if (const Shape* shape = OwnShape(obj)) Include(out, any, shape->bounds, own);
  if (obj.ch && obj.ch->kind == CharacterKind::EditText) Include(out, any, obj.ch->editText->bounds, own);
  if (obj.drawing && !obj.drawing->paths.empty()) Include(out, any, obj.drawing->bounds, own);
  if (obj.clip)
    for (const auto& [depth, child] : obj.clip->list) {
      SwfRect inner;
      bool found = false;
      // The child is measured in its own space first; only its box, not its shapes, is then
      // carried by child.matrix, so a rotated child yields a box larger than what it draws.
      ContentBounds(child, inner, found, level + 1);
      if (found) Include(out, any, inner, child.matrix);
    }
}

// Even-odd crossings of a ray from (x, y) to the right, over a shape's edges
// (curves cut into straight pieces).
bool ShapeHit(const Shape& shape, double x, double y) {
  // A point outside the shape's bounds is rejected before any edges are walked.
  if (x < shape.bounds.xMin || x > shape.bounds.xMax || y < shape.bounds.yMin || y > shape.bounds.yMax) return false;
  int crossings = 0;
  auto segment = [&](double x0, double y0, double x1, double y1) {
    // An edge counts only when it straddles the ray's y. This skips horizontal edges, so the
    // division below never has y1 == y0.
    if ((y0 > y) == (y1 > y)) return;
    const double at = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
    // Only crossings to the right of the point count. Inside a square, for example, just its right
    // edge is crossed, giving an odd count.
    if (at > x) ++crossings;
  };
  for (const SubPath& path : shape.paths) {
    // A path with no fill on either side is a bare line and never makes the point inside.
    if (!path.fill0 && !path.fill1) continue;
    for (const Edge& e : path.edges) {
      if (!e.curve) {
        segment(e.x0, e.y0, e.x1, e.y1);
        continue;
      }
      double px = e.x0, py = e.y0;
      // A quadratic curve is walked as 8 chords at t = 1/8 .. 8/8, each starting where the last
      // ended.
      for (int i = 1; i <= 8; ++i) {
        const double t = i / 8.0, u = 1 - t;
        const double qx = u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
        const double qy = u * u * e.y0 + 2 * u * t * e.cy + t * t * e.y1;
        segment(px, py, qx, qy);
        px = qx;
        py = qy;
      }
    }
  }
  return crossings % 2 == 1;
}

bool ShapesHit(const DisplayObject& obj, const Matrix& toStage, double x, double y, int level) {
  // An invisible object hits nothing, and neither does anything inside it.
  if (level > kMaxNesting || !obj.visible) return false;
  // The stage point is taken into obj's own space through the inverse of its stage matrix, where
  // its shapes and boxes are stored.
  const Matrix toLocal = toStage.Inverse();
  const Point local = toLocal.Map(x, y);
  const double lx = local.x, ly = local.y;
  if (const Shape* shape = OwnShape(obj); shape && ShapeHit(*shape, lx, ly)) return true;
  if (obj.drawing && ShapeHit(*obj.drawing, lx, ly)) return true;
  // A text field is hit anywhere in its whole box, not just on its glyphs.
  if (obj.ch && obj.ch->kind == CharacterKind::EditText) {
    const SwfRect& b = obj.ch->editText->bounds;
    if (lx >= b.xMin && lx <= b.xMax && ly >= b.yMin && ly <= b.yMax) return true;
  }
  if (obj.clip)
    for (const auto& [depth, child] : obj.clip->list)
      if (child.clipDepth == 0 && ShapesHit(child, child.matrix.Then(toStage), x, y, level + 1)) return true;
  return false;
}

bool IsButton(const DisplayObject& obj) { return obj.ch && obj.ch->kind == CharacterKind::Button; }

// The button records' hit area: the hit state's shapes.
bool ButtonHit(const Document& doc, const DisplayObject& button, const Matrix& toStage, double x, double y) {
  // Only records flagged for the hit state count. Each is probed through a temporary object
  // holding just the record's character, placed by the record's matrix inside the button.
  for (const ButtonRecord& rec : button.ch->button->records) {
    if (!(rec.states & kButtonHit)) continue;
    const Character* ch = doc.Find(rec.characterId);
    if (!ch) continue;
    DisplayObject probe;
    probe.ch = ch;
    const Matrix m = rec.matrix.Then(toStage);
    if (ch->kind == CharacterKind::Sprite) {
      // A sprite as the hit area counts by its first frame's shapes.
      SwfRect r;
      bool any = false;
      if (!ch->sprite->frames.empty())
        for (const FrameOp& op : ch->sprite->frames[0]) {
          const Character* inner = op.remove ? nullptr : doc.Find(op.place.characterId);
          if (inner && inner->kind == CharacterKind::Shape) Include(r, any, inner->shape->bounds, op.place.matrix.Then(m));
        }
      if (any && x >= r.xMin && x <= r.xMax && y >= r.yMin && y <= r.yMax) return true;
      continue;
    }
    // Any other character is hit-tested by its shapes, starting again at nesting level 0.
    if (ShapesHit(probe, m, x, y, 0)) return true;
  }
  return false;
}

// Button keys: the special keys by their own numbers, others by their character.
int ButtonKey(int code, int ascii) {
  // For example, the left arrow (37) becomes 1, and a letter key falls through to its character. A
  // key with neither a special number nor a character gives 0, which QueueKeyPress ignores.
  switch (code) {
    case 37: return 1;   // left
    case 39: return 2;   // right
    case 36: return 3;   // home
    case 35: return 4;   // end
    case 45: return 5;   // insert
    case 46: return 6;   // delete
    case 8: return 8;
    case 13: return 13;
    case 38: return 14;  // up
    case 40: return 15;  // down
    case 33: return 16;  // page up
    case 34: return 17;  // page down
    case 9: return 18;
    case 27: return 19;
    default: return ascii;
  }
}

}  // namespace

Matrix Player::StageMatrix(const DisplayObject& obj) const {
  Matrix m = obj.matrix;
  // Composition runs from the object outward, ending with the root's own matrix, so the result
  // maps straight onto the stage.
  for (const DisplayObject* p = obj.parent; p; p = p->parent) m = m.Then(p->matrix);
  return m;
}

bool Player::Bounds(const DisplayObject& obj, const DisplayObject* space, SwfRect& out) const {
  // With a space given, the object goes to the stage and then back through the space's inverse.
  // Without one, the identity leaves the box in the object's own space.
  const Matrix toSpace = space ? StageMatrix(obj).Then(StageMatrix(*space).Inverse()) : Matrix{};
  return BoundsThrough(obj, toSpace, out);
}

bool Player::StageBounds(const DisplayObject& obj, SwfRect& out) const {
  return BoundsThrough(obj, StageMatrix(obj), out);
}

bool Player::BoundsThrough(const DisplayObject& obj, const Matrix& m, SwfRect& out) const {
  SwfRect local;
  bool any = false;
  ContentBounds(obj, local, any, 0);
  // When nothing is drawn, out is left as an empty rect and false is returned.
  out = SwfRect{};
  if (!any) return false;
  // `any` is reset so the carried box starts from its first corner, rather than growing the zeroed
  // out, which would pull in the origin.
  any = false;
  Include(out, any, local, m);
  return true;
}

bool Player::HitTest(const DisplayObject& obj, double x, double y, bool shapes) const {
  // x and y are in the root's space; the root's matrix takes them onto the stage, where
  // StageMatrix and StageBounds compare.
  const Point stage = root_.matrix.Map(x, y);
  if (shapes) return ShapesHit(obj, StageMatrix(obj), stage.x, stage.y, 0);
  SwfRect r;
  return StageBounds(obj, r) && stage.x >= r.xMin && stage.x <= r.xMax && stage.y >= r.yMin && stage.y <= r.yMax;
}

// ---- The pointer

namespace {

bool HasMouseHandler(avm1::Vm& vm, ClipObject* object) {
  for (const char* name : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
    if (avm1::IsCallable(vm.GetMember(avm1::Value::Obj(object), name))) return true;
  return false;
}

}  // namespace

// The topmost button, or clip with a pointer handler, under the pointer. A
// clip with handlers takes the pointer for everything inside it.
DisplayObject* Player::InteractiveAt(DisplayObject& obj, const Matrix& toStage, int level) {
  if (!obj.clip || level > kMaxNesting) return nullptr;
  // The list is walked in reverse, highest depth first, so the topmost child under the pointer
  // wins.
  for (auto it = obj.clip->list.rbegin(); it != obj.clip->list.rend(); ++it) {
    DisplayObject& child = it->second;
    if (!child.visible || child.clipDepth) continue;
    const Matrix m = child.matrix.Then(toStage);
    if (IsButton(child)) {
      // A button the pointer misses does not hide what lies beneath it; the search goes on to
      // lower depths.
      if (ButtonHit(*doc_, child, m, mouseX_, mouseY_)) return &child;
      continue;
    }
    if (!child.clip) continue;
    // A clip with a pointer handler is hit by everything it draws. When missed, its children are
    // not searched, so buttons inside such a clip are never returned on their own.
    if (child.object && HasMouseHandler(*vm_, child.object)) {
      if (ShapesHit(child, m, mouseX_, mouseY_, level)) return &child;
      continue;
    }
    if (DisplayObject* inner = InteractiveAt(child, m, level + 1)) return inner;
  }
  return nullptr;
}

void Player::PointerEvent(DisplayObject& target, uint32_t event, uint16_t condition) {
  if (IsButton(target)) {
    DisplayObject* owner = target.parent;
    for (const ButtonAction& action : target.ch->button->actions)
      if ((action.conditions & condition) && owner && owner->object) QueueCode(*owner, action.code, Queue::Normal);
  }
  QueueEvent(target, event, Queue::Normal);
}

// The serial is looked up again, so an object removed since it was tracked yields null.
DisplayObject* Player::Tracked() { return overSerial_ ? Live(overSerial_) : nullptr; }

// A pointer or key event, to the clip actions and handlers of every clip.
void Player::QueueEverywhere(uint32_t event) {
  for (uint64_t serial : ExecutionOrder())
    if (DisplayObject* obj = Live(serial); obj && IsMovieClip(obj->ch)) QueueEvent(*obj, event, Queue::Normal);
}

// Rolls the pointer over and out of what lies under it; while the button is
// held only the pressed object hears of it, as drag over and drag out.
void Player::UpdateButtons() {
  // Nothing happens before the first tick or before any pointer position is known.
  if (!started_ || !pointerKnown_) return;
  DisplayObject* over = InteractiveAt(root_, root_.matrix, 0);
  DisplayObject* tracked = Tracked();
  // While held, only the pressed object hears anything, and only when the pointer crosses its
  // edge. Pressing on A and moving off sends DragOut; coming back sends DragOver.
  if (pressed_) {
    const bool inside = tracked && over == tracked;
    if (tracked && inside != pressedInside_)
      PointerEvent(*tracked, inside ? kEventDragOver : kEventDragOut, inside ? kCondDragOver : kCondDragOut);
    pressedInside_ = inside;
  } else if (over != tracked) {
    // Roll out of the old object comes before roll over on the new one; then the new one is
    // tracked.
    if (tracked) PointerEvent(*tracked, kEventRollOut, kCondRollOut);
    if (over) PointerEvent(*over, kEventRollOver, kCondRollOver);
    overSerial_ = over ? over->serial : 0;
  }
  // While held, only the pressed object shows a state, and only while the pointer is inside it;
  // otherwise every button shows up.
  RefreshButtonStates(root_, pressed_ ? (pressedInside_ ? Tracked() : nullptr) : over, 0);
  cursor_ = over ? Cursor::Hand : Cursor::Arrow;
  if (over && over->object) {
    const avm1::Value hand = vm_->GetMember(avm1::Value::Obj(over->object), "useHandCursor");
    // The hand shows over anything interactive unless useHandCursor is set to something false;
    // left undefined, the hand stays.
    if (!hand.IsUndefined() && !vm_->ToBoolean(hand)) cursor_ = Cursor::Arrow;
  }
  // Queued pointer events run now, rather than waiting for the next tick.
  RunQueued();
}

void Player::RefreshButtonStates(DisplayObject& obj, const DisplayObject* over, int level) {
  if (!obj.clip || level > kMaxNesting) return;
  std::vector<DisplayObject*> buttons;
  for (auto& [depth, child] : obj.clip->list) {
    // Buttons are not descended into; every other child is searched for buttons in turn.
    if (IsButton(child)) buttons.push_back(&child);
    else RefreshButtonStates(child, over, level + 1);
  }
  for (DisplayObject* button : buttons) {
    // A button not under the pointer is up. The one under it is down while pressed and over
    // otherwise.
    const uint8_t state = button != over ? kButtonUp : pressed_ ? kButtonDown : kButtonOver;
    if (button->clip) SetButtonState(*button, state);
  }
}

void Player::MouseMove(double x, double y) {
  // Stage pixels become twips, 20 to the pixel; for example, (10, 5) becomes (200, 100).
  mouseX_ = x * 20;
  mouseY_ = y * 20;
  pointerKnown_ = true;
  // The position is kept even before the first tick, so rollovers can start once the movie runs.
  if (!started_) return;
  // The dragged clip moves before the mouseMove events are queued and rollovers are recomputed.
  Drag();
  QueueEverywhere(kEventMouseMove);
  Broadcast("Mouse", "onMouseMove");
  UpdateButtons();
}

void Player::MouseButton(bool down) {
  // A repeated press or release with no change in between is ignored.
  if (!started_ || down == mouseDown_) return;
  mouseDown_ = down;
  QueueEverywhere(down ? kEventMouseDown : kEventMouseUp);
  Broadcast("Mouse", down ? "onMouseDown" : "onMouseUp");
  DisplayObject* over = InteractiveAt(root_, root_.matrix, 0);
  // A press with nothing interactive under the pointer leaves pressed_ false, so its release sends
  // no release event.
  if (down && over) {
    pressed_ = pressedInside_ = true;
    overSerial_ = over->serial;
    PointerEvent(*over, kEventPress, kCondPress);
  } else if (!down && pressed_) {
    pressed_ = false;
    if (DisplayObject* target = Tracked()) {
      // Release goes to the pressed object if the pointer is still over it, otherwise
      // ReleaseOutside. In the latter case tracking is cleared, so the next UpdateButtons rolls
      // over whatever is now under the pointer.
      if (target == over) PointerEvent(*target, kEventRelease, kCondRelease);
      else PointerEvent(*target, kEventReleaseOutside, kCondReleaseOutside);
      if (target != over) overSerial_ = 0;
    }
  }
  UpdateButtons();
}

void Player::KeyDown(int code, int ascii) {
  if (!started_) return;
  // Each code is held once, so auto-repeated key downs add nothing.
  if (std::find(keysDown_.begin(), keysDown_.end(), code) == keysDown_.end()) keysDown_.push_back(code);
  lastKey_ = code;
  lastAscii_ = ascii;
  QueueEverywhere(kEventKeyDown);
  Broadcast("Key", "onKeyDown");
  const int key = ButtonKey(code, ascii);
  QueueKeyPress(root_, key, 0);
  RunQueued();
}

void Player::QueueKeyPress(DisplayObject& obj, int key, int level) {
  // Key 0 matches no action, and a childless object has nothing to search.
  if (!obj.clip || level > kMaxNesting || key == 0) return;
  for (auto& [depth, child] : obj.clip->list) {
    if (IsButton(child)) {
      for (const ButtonAction& action : child.ch->button->actions)
        if (action.key == key) QueueCode(obj, action.code, Queue::Normal);
    } else {
      if (child.clipActions)
        for (const ClipAction& action : *child.clipActions)
          if ((action.events & kEventKeyPress) && action.key == key && child.object) QueueCode(child, action.code, Queue::Normal);
      QueueKeyPress(child, key, level + 1);
    }
  }
}

void Player::KeyUp(int code, int ascii) {
  if (!started_) return;
  // Every copy of the code is removed; a release with no press before it changes nothing.
  keysDown_.erase(std::remove(keysDown_.begin(), keysDown_.end(), code), keysDown_.end());
  lastKey_ = code;
  lastAscii_ = ascii;
  QueueEverywhere(kEventKeyUp);
  Broadcast("Key", "onKeyUp");
  RunQueued();
}

bool Player::KeyIsDown(int code) const {
  return std::find(keysDown_.begin(), keysDown_.end(), code) != keysDown_.end();
}

// ---- Dragging

void Player::StartDrag(DisplayObject& obj, bool lockCenter, const double* rect) {
  // The serial is kept rather than the object, so Drag finds nothing once the clip is gone and the
  // drag ends.
  dragSerial_ = obj.serial;
  dragLock_ = lockCenter;
  dragConstrained_ = rect != nullptr;
  if (rect) std::copy(rect, rect + 4, dragRect_);
  // The clip's offset from the pointer, both in the parent's space, is kept. For example, a clip
  // at tx 1000 with the pointer at 1200 gets dx -200, so moving the pointer to 1500 puts the clip
  // at 1300.
  const Point p = obj.parent ? StageMatrix(*obj.parent).Inverse().Map(mouseX_, mouseY_) : Point{0, 0};
  dragDx_ = obj.matrix.tx - p.x;
  dragDy_ = obj.matrix.ty - p.y;
}

void Player::StopDrag() { dragSerial_ = 0; }

void Player::Drag() {
  DisplayObject* dragged = dragSerial_ ? Live(dragSerial_) : nullptr;
  if (!dragged) return;
  DisplayObject& obj = *dragged;
  const Point p = obj.parent ? StageMatrix(*obj.parent).Inverse().Map(mouseX_, mouseY_) : Point{mouseX_, mouseY_};
  double x = dragLock_ ? p.x : p.x + dragDx_, y = dragLock_ ? p.y : p.y + dragDy_;
  if (dragConstrained_) {
    // The rect's corners are pixels in either order, taken as (0, 2) for x and (1, 3) for y and
    // scaled to twips. For example, 0..100 keeps tx within 0..2000.
    x = std::clamp(x, std::min(dragRect_[0], dragRect_[2]) * 20, std::max(dragRect_[0], dragRect_[2]) * 20);
    y = std::clamp(y, std::min(dragRect_[1], dragRect_[3]) * 20, std::max(dragRect_[1], dragRect_[3]) * 20);
  }
  obj.matrix.tx = x;
  obj.matrix.ty = y;
  obj.scripted = true;
}

// ---- Listeners of Key and Mouse

avm1::Object* Player::Listeners(const char* owner) {
  // The first request for an owner inserts a null entry, which is then given a new array. A later
  // request returns that same array.
  avm1::Object*& list = listeners_[owner];
  if (!list) list = vm_->NewArray();
  return list;
}

void Player::Broadcast(const char* owner, const char* message, std::initializer_list<avm1::Value> args) {
  auto it = listeners_.find(owner);
  if (it == listeners_.end()) return;
  auto* list = static_cast<avm1::ArrayObject*>(it->second);
  // The listeners are copied first, so a listener that adds or removes listeners during its call
  // does not disturb the loop.
  const std::vector<avm1::Value> targets = list->items;
  for (const avm1::Value& target : targets)
    if (avm1::Object* obj = target.ObjectOrNull()) vm_->CallMethod(obj, message, args);
}

// ---- Focus

void Player::SetFocus(ClipObject* object) {
  ClipObject* old = focus_;
  if (object == old) return;
  // Focus changes before any handler runs, so the handlers see the new focus. TempRoots keeps both
  // objects alive while scripts run.
  focus_ = object;
  const avm1::Value was = avm1::Value::Obj(old), now = avm1::Value::Obj(object);
  avm1::Vm::TempRoots keep(*vm_, {was, now});
  // The old object hears onKillFocus with the new one, and the new hears onSetFocus with the old.
  // Selection listeners then get both.
  if (old) vm_->CallMethod(old, "onKillFocus", {now});
  if (object) vm_->CallMethod(object, "onSetFocus", {was});
  Broadcast("Selection", "onSetFocus", {was, now});
}

// An object made invisible, or leaving the stage, gives up the focus, and
// so do the objects inside it.
void Player::Hidden(DisplayObject& obj) {
  // The walk goes from the focused object's display object up through its parents. If obj is that
  // object or any ancestor, the focus is cleared.
  for (const DisplayObject* at = focus_ ? focus_->display() : nullptr; at; at = at->parent)
    if (at == &obj) return SetFocus(nullptr);
}

}  // namespace swf
