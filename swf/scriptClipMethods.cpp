// MovieClip.prototype and Button.prototype: frames, the display list, bounds,
// points, drawing, masks and dragging.
#include <algorithm>
#include <cmath>

#include "avm1/vm.h"
#include "swf/player.h"
#include "swf/scriptBitmapData.h"
#include "swf/scriptClip.h"
#include "swf/scriptText.h"
#include "swf/scriptTextSnapshot.h"

namespace swf {

using avm1::Args;
using avm1::Value;
using avm1::Vm;

namespace {

// Null when `this` is not a ClipObject.
ClipObject* SelfObject(const Value& self) { return dynamic_cast<ClipObject*>(self.ObjectOrNull()); }

// Resolves through Current, so a method called on a detached reference acts on the clip now at its
// path; null when there is none.
DisplayObject* Self(const Value& self) {
  ClipObject* object = SelfObject(self);
  object = object ? object->Current() : nullptr;
  return object ? object->display() : nullptr;
}

// The cast is unchecked: the VM's host must be the Player.
Player& PlayerOf(Vm& vm) { return static_cast<Player&>(vm.host()); }

// A clip argument: the clip, or its target path from `self`.
DisplayObject* ClipArgument(Vm& vm, const Value& self, const Value& v) {
  // Any non-string is taken as a clip object. An empty string names nothing, not self.
  if (!v.IsString()) return Self(v);
  if (v.AsStr()->text.empty()) return nullptr;
  return Self(Value::Obj(vm.ResolveTarget(self.ObjectOrNull(), v.AsStr()->text)));
}

// A script depth argument as a display-list depth; false when out of range.
// Depths wrap to 32 bits as integers do in scripts.
bool ScriptDepth(Vm& vm, const Value& v, int& out) {
  // Accepted script depths run from -kScriptDepthBase to kMaxScriptDepth - 1, so stored depths
  // start at 0.
  const int32_t d = vm.ToInt32(v);
  if (d < -kScriptDepthBase || d >= kMaxScriptDepth) return false;
  out = d + kScriptDepthBase;
  return true;
}

// A frame argument: a number (1-based), or anything else by its string
// form, a label or a number; -1 when neither.
int FrameArgument(Vm& vm, const DisplayObject& obj, const Value& v) {
  // A clip without a timeline has no frames to go to.
  if (!obj.clip || !obj.clip->timeline) return -1;
  if (v.IsNumber()) return FrameIndex(v.AsNumber());
  // A non-number is turned into a string first. A matching label wins; otherwise the string is
  // read as a number and passed to FrameIndex.
  const Value text = vm.NewString(vm.ToString(v));
  const int labelled = obj.clip->timeline->FindLabel(text.AsStr()->text);
  return labelled >= 0 ? labelled : FrameIndex(vm.ToNumber(text));
}

// Copies an init object's own non-virtual members onto the new clip through SetMember, so `_x` and
// the other `_` keys reach SetNative. A null object on either side does nothing.
void CopyProperties(Vm& vm, const Value& from, avm1::Object* to) {
  avm1::Object* source = from.ObjectOrNull();
  if (!source || !to) return;
  for (const avm1::Property& p : source->Props())
    if (!p.IsVirtual()) vm.SetMember(Value::Obj(to), p.name, p.value);
}

Value GotoMethod(Vm& vm, const Value& self, const Args& args, bool play) {
  DisplayObject* obj = Self(self);
  if (!obj) return Value();
  const int frame = FrameArgument(vm, *obj, args[0]);
  // A frame that cannot be found leaves the clip where it is.
  if (frame >= 0) PlayerOf(vm).Goto(*obj, frame, play);
  return Value();
}

// ---- The drawing API: paths in the clip's twips, filled and stroked as shapes are.

Shape& Drawing(DisplayObject& obj) {
  // Copy on write: a shape held elsewhere as well is copied before it changes, so the other
  // holders keep the old drawing. A brand new shape starts with empty bounds.
  if (!obj.drawing || obj.drawing.use_count() > 1) {
    auto copy = obj.drawing ? std::make_shared<Shape>(*obj.drawing) : std::make_shared<Shape>();
    if (!obj.drawing) copy->bounds = SwfRect{};
    obj.drawing = std::move(copy);
  }
  return *obj.drawing;
}

void Extend(Shape& shape, int32_t x, int32_t y, int32_t pad) {
  SwfRect& b = shape.bounds;
  // The first point of an empty shape resets the bounds to its own padded box, and later points
  // only widen it. Example: (100, 50) with pad 10 gives x 90..110 and y 40..60.
  if (shape.edgeCount == 0 && shape.paths.empty()) b = SwfRect{x - pad, x + pad, y - pad, y + pad};
  b.xMin = std::min(b.xMin, x - pad);
  b.xMax = std::max(b.xMax, x + pad);
  b.yMin = std::min(b.yMin, y - pad);
  b.yMax = std::max(b.yMax, y + pad);
}

// Adds one edge from the pen to (x, y), on the open path of the pen's styles.
void AddEdge(DisplayObject& obj, ClipObject::Pen& pen, int32_t cx, int32_t cy, int32_t x, int32_t y, bool curve) {
  Shape& shape = Drawing(obj);
  // Once the shape reaches kMaxEdgesPerShape, further edges are dropped without notice.
  if (shape.edgeCount >= kMaxEdgesPerShape) return;
  // When no path is open, a new subpath takes the pen's current fill and line, and its start point
  // is kept for CloseFill.
  if (shape.paths.empty() || !pen.open) {
    SubPath path;
    path.fill1 = pen.fill;
    path.line = pen.line;
    shape.paths.push_back(path);
    pen.open = true;
    pen.startX = pen.x;
    pen.startY = pen.y;
  }
  // Styles are 1-based, hence line - 1. Bounds are padded by half the stroke: a 40-twip line pads
  // 20.
  const int32_t pad = pen.line ? shape.lines[pen.line - 1].width / 2 : 0;
  // A path's start point enters the bounds only with its first edge.
  if (shape.paths.back().edges.empty()) Extend(shape, pen.x, pen.y, pad);
  shape.paths.back().edges.push_back(Edge{pen.x, pen.y, cx, cy, x, y, curve});
  ++shape.edgeCount;
  Extend(shape, x, y, pad);
  // The curve's control point is added to the bounds without padding.
  if (curve) Extend(shape, cx, cy, 0);
  pen.x = x;
  pen.y = y;
}

// Ends the open fill: a fill is closed back to where it started.
void CloseFill(DisplayObject& obj, ClipObject::Pen& pen) {
  // Only a fill whose pen has left its start needs closing. The closing edge goes on its own
  // subpath with the fill but no line, and pen.open is still true so AddEdge appends to that
  // subpath. The edge is never stroked, and pen.line is restored afterwards.
  if (pen.open && pen.fill && (pen.x != pen.startX || pen.y != pen.startY)) {
    const uint32_t line = pen.line;
    pen.line = 0;
    SubPath closing;
    closing.fill1 = pen.fill;
    Drawing(obj).paths.push_back(closing);
    AddEdge(obj, pen, pen.x, pen.y, pen.startX, pen.startY, false);
    pen.line = line;
  }
  // Ends any open path, so the next edge starts a new subpath.
  pen.open = false;
}

// The colour's low 24 bits give r, g and b, and the alpha percentage maps onto 0..255. Example:
// 0xFF8000 with alpha 50 gives 255, 128, 0 and lround(127.5) = 128. A missing or non-finite alpha
// is fully opaque.
Rgba ColourArgument(Vm& vm, const Value& rgb, const Value& alpha) {
  const uint32_t c = static_cast<uint32_t>(vm.ToInt32(rgb));
  double a = alpha.IsUndefined() ? 100 : vm.ToNumber(alpha);
  if (!std::isfinite(a)) a = 100;
  a = std::clamp(a, 0.0, 100.0);
  return Rgba{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
              static_cast<uint8_t>(std::lround(a * 255 / 100))};
}

// Pixels to twips: 1.5 gives 30. NaN and infinities give 0, and the ±1e9 clamp keeps the result
// inside int32.
int32_t Twips(Vm& vm, const Value& v) {
  const double n = vm.ToNumber(v) * 20;
  return std::isfinite(n) ? static_cast<int32_t>(std::clamp(n, -1e9, 1e9)) : 0;
}

Value BeginFill(Vm& vm, const Value& self, const Args& args, bool gradient) {
  ClipObject* object = SelfObject(self);
  DisplayObject* obj = Self(self);
  if (!obj) return Value();
  // The previous fill is closed and cleared first, so a call that returns early below leaves no
  // fill active.
  CloseFill(*obj, object->pen);
  object->pen.fill = 0;
  FillStyle fill;
  if (!gradient) {
    if (args[0].IsUndefined()) return Value();
    fill.colour = ColourArgument(vm, args[0], args[1]);
  } else {
    // Arguments are type, colours, alphas, ratios and matrix; all four objects are required.
    auto* colours = dynamic_cast<avm1::ArrayObject*>(args[1].ObjectOrNull());
    auto* alphas = dynamic_cast<avm1::ArrayObject*>(args[2].ObjectOrNull());
    auto* ratios = dynamic_cast<avm1::ArrayObject*>(args[3].ObjectOrNull());
    avm1::Object* m = args[4].ObjectOrNull();
    if (!colours || !alphas || !ratios || !m) return Value();
    fill.kind = vm.ToString(args[0]) == "radial" ? FillKind::Radial : FillKind::Linear;
    // Takes at most 15 stops, and no more than the shortest array holds.
    const size_t n = std::min({colours->items.size(), alphas->items.size(), ratios->items.size(), size_t{15}});
    for (size_t i = 0; i < n; ++i)
      fill.gradient.stops.push_back(GradientStop{static_cast<uint8_t>(std::clamp(vm.ToNumber(ratios->items[i]), 0.0, 255.0)),
                                                 ColourArgument(vm, colours->items[i], alphas->items[i])});
    auto get = [&](const char* name) { return vm.ToNumber(vm.GetMember(Value::Obj(m), name)); };
    // Our gradient square is 32768 twips a side, 1638.4 pixels.
    if (vm.ToString(vm.GetMember(Value::Obj(m), "matrixType")) == "box") {
      const double w = get("w"), h = get("h"), r = get("r"), x = get("x"), y = get("y");
      // A box w pixels wide scales the square by w/1638.4. The translation puts the square's
      // centre at the box centre, in twips. Example: w=h=100, x=y=0, r=0 gives sx≈0.061 and
      // tx=ty=1000.
      const double sx = w / 1638.4, sy = h / 1638.4;
      fill.matrix = Matrix{sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r), sy * std::cos(r),
                           (x + w / 2) * 20, (y + h / 2) * 20};
    } else {
      // Otherwise the a, b, d, e entries are the 2×2 part and g, h the translation in pixels.
      fill.matrix = Matrix{get("a"), get("b"), get("d"), get("e"), get("g") * 20, get("h") * 20};
    }
    if (fill.gradient.stops.empty()) return Value();
  }
  Shape& shape = Drawing(*obj);
  // At the style limit the fill is dropped, and pen.fill stays 0 from above.
  if (shape.fills.size() >= kMaxStylesPerShape) return Value();
  shape.fills.push_back(fill);
  // pen.fill is the 1-based index of the fill just added.
  object->pen.fill = static_cast<uint32_t>(shape.fills.size());
  return Value();
}

Value SetLineStyle(Vm& vm, const Value& self, const Args& args) {
  ClipObject* object = SelfObject(self);
  DisplayObject* obj = Self(self);
  if (!obj) return Value();
  // Ends the open path, so later edges start a subpath with the new line.
  object->pen.open = false;
  if (args[0].IsUndefined()) {
    object->pen.line = 0;
    return Value();
  }
  LineStyle line;
  // Thickness is clamped to 0..255 px and stored in twips: 2.5 gives 50. NaN passes through the
  // clamp and becomes 0.
  const double width = std::clamp(vm.ToNumber(args[0]), 0.0, 255.0);
  line.width = static_cast<uint16_t>(std::isfinite(width) ? width * 20 : 0);
  line.fill.colour = ColourArgument(vm, args[1], args[2]);
  Shape& shape = Drawing(*obj);
  if (shape.lines.size() >= kMaxStylesPerShape) return Value();
  shape.lines.push_back(line);
  object->pen.line = static_cast<uint32_t>(shape.lines.size());
  return Value();
}

// The clip a bounds method measures in: a clip, or its path in slash form
// ("/a/b", "a:b") from the calling timeline; dot paths are not read there.
const DisplayObject* SpaceArgument(Vm& vm, const Value& v) {
  // Example: "a:b" becomes "a/b" and is resolved from the current target, not from the clip being
  // measured.
  if (!v.IsString()) return Self(v);
  std::string path = v.AsStr()->text;
  if (path.empty() || path.find('.') != std::string::npos) return nullptr;
  std::replace(path.begin(), path.end(), ':', '/');
  return Self(Value::Obj(vm.ResolveTarget(vm.CurrentTarget(), path)));
}

Value Bounds(Vm& vm, const Value& self, const Args& args) {
  DisplayObject* obj = Self(self);
  if (!obj) return Value();
  // With no argument the bounds are in the clip's own space.
  const DisplayObject* space = args.size() ? SpaceArgument(vm, args[0]) : obj;
  if (!space) return Value();
  SwfRect r;
  avm1::Object* out = vm.NewObject();
  auto set = [&](const char* name, double v) { vm.SetMember(Value::Obj(out), name, Value::Number(v)); };
  if (PlayerOf(vm).Bounds(*obj, space, r)) {
    set("xMin", r.xMin / 20.0);
    set("xMax", r.xMax / 20.0);
    set("yMin", r.yMin / 20.0);
    set("yMax", r.yMax / 20.0);
  } else {
    // A clip with no bounds reports this same fixed value for all four edges.
    for (const char* name : {"xMin", "xMax", "yMin", "yMax"}) set(name, 6710886.35);
  }
  return Value::Obj(out);
}

Value ConvertPoint(Vm& vm, const Value& self, const Args& args, bool toGlobal) {
  DisplayObject* obj = Self(self);
  avm1::Object* point = args[0].ObjectOrNull();
  if (!obj || !point) return Value();
  const Value p = Value::Obj(point);
  const Value vx = vm.GetMember(p, "x"), vy = vm.GetMember(p, "y");
  if (!vx.IsNumber() || !vy.IsNumber()) return Value();  // a point of numbers only
  // Only numeric x and y are read. Example: local (10, 0) in a clip at _x 100 directly on an
  // unscaled root maps to global x 110.
  const double x = vx.AsNumber() * 20, y = vy.AsNumber() * 20;
  Matrix m = PlayerOf(vm).StageMatrix(*obj);
  // globalToLocal uses the inverse of the same stage matrix.
  if (!toGlobal) m = m.Inverse();
  const Point out = m.Map(x, y);
  // Flash Player gives whole twips.
  vm.SetMember(p, "x", Value::Number(std::round(out.x) / 20));
  // The converted point is written back into the same object, and the method returns undefined.
  vm.SetMember(p, "y", Value::Number(std::round(out.y) / 20));
  return Value();
}

using Method = Value (*)(Vm&, const Value&, const Args&);

struct MethodEntry {
  const char* name;
  Method fn;
};

// Each entry becomes a MovieClip.prototype method. Button and TextField borrow some of these by
// name in InstallDisplayClasses, so those names must stay here.
const MethodEntry kClipMethods[] = {
    // The frame actions' own rules, through the host they go to.
    {"play", [](Vm& vm, const Value& self, const Args&) {
       // The raw `this` object goes to the host, not the clip resolved by Self.
       vm.host().Play(self.ObjectOrNull());
       return Value();
     }},
    {"stop", [](Vm& vm, const Value& self, const Args&) {
       vm.host().Stop(self.ObjectOrNull());
       return Value();
     }},
    {"nextFrame", [](Vm& vm, const Value& self, const Args&) {
       vm.host().NextFrame(self.ObjectOrNull());
       return Value();
     }},
    {"prevFrame", [](Vm& vm, const Value& self, const Args&) {
       vm.host().PrevFrame(self.ObjectOrNull());
       return Value();
     }},
    {"gotoAndPlay", [](Vm& vm, const Value& self, const Args& args) { return GotoMethod(vm, self, args, true); }},
    {"gotoAndStop", [](Vm& vm, const Value& self, const Args& args) { return GotoMethod(vm, self, args, false); }},
    {"getDepth", [](Vm&, const Value& self, const Args&) {
       DisplayObject* obj = Self(self);
       // Reports the depth in script terms; the root has no parent and returns undefined.
       return obj && obj->parent ? Value::Number(obj->depth - kScriptDepthBase) : Value();
     }},
    {"getNextHighestDepth", [](Vm&, const Value& self, const Args&) {
       DisplayObject* obj = Self(self);
       if (!obj || !obj->clip) return Value();
       int next = 0;
       // One above the highest occupied depth, in script terms, and never below 0. Example: a
       // highest stored depth of kScriptDepthBase + 4 gives 5; a list holding only depths below
       // the base gives 0.
       if (!obj->clip->list.empty()) next = std::max(0, obj->clip->list.rbegin()->first - kScriptDepthBase + 1);
       return Value::Number(next);
     }},
    {"getInstanceAtDepth", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       int depth = 0;
       if (!obj || !obj->clip || !ScriptDepth(vm, args[0], depth)) return Value();
       auto it = obj->clip->list.find(depth);
       return it == obj->clip->list.end() || !it->second.object ? Value() : Value::Obj(it->second.object);
     }},
    {"swapDepths", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj || !obj->parent || args[0].IsUndefined()) return Value();
       int depth = 0;
       // A clip, or a path that resolves to one, gives that sibling's depth, and a clip under
       // another parent refuses. Anything that does not resolve is read as a number, so the string
       // "5" becomes depth 5 when no clip is named "5".
       if (DisplayObject* other = ClipArgument(vm, self, args[0])) {
         if (other->parent != obj->parent) return Value();
         depth = other->depth;
       } else if (!ScriptDepth(vm, args[0], depth)) {
         return Value();
       }
       PlayerOf(vm).SwapDepths(*obj, depth);
       return Value();
     }},
    {"attachMovie", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj || !obj->clip) return Value();
       const std::string symbol = vm.ToString(args[0]), name = vm.ToString(args[1]);
       int depth = 0;
       if (!ScriptDepth(vm, args[2], depth)) return Value();
       Player& player = PlayerOf(vm);
       // The symbol must be exported under a nonzero id and be a sprite.
       const uint16_t id = player.document().Exported(symbol);
       const Character* ch = id ? player.document().Find(id) : nullptr;
       if (!ch || ch->kind != CharacterKind::Sprite) return Value();
       DisplayObject* made = player.Create(*obj, depth, ch, id, name);
       if (!made) return Value();
       // The init object is copied before Construct, so its values are already on the clip when
       // construction runs.
       CopyProperties(vm, args[3], made->object);
       player.Construct(*made, true);
       return Value::Obj(made->object);
     }},
    {"createEmptyMovieClip", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj || !obj->clip) return Value();
       const std::string name = vm.ToString(args[0]);
       int depth = 0;
       if (!ScriptDepth(vm, args[1], depth)) return Value();
       Player& player = PlayerOf(vm);
       // An empty clip has no character and id 0.
       DisplayObject* made = player.Create(*obj, depth, nullptr, 0, name);
       if (!made) return Value();
       player.Construct(*made, true);
       return Value::Obj(made->object);
     }},
    // createTextField(name, depth, x, y, width, height): the field from SWF 8 on.
    {"createTextField", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj || !obj->clip) return Value();
       const std::string name = vm.ToString(args[0]);
       int depth = 0;
       if (!ScriptDepth(vm, args[1], depth)) return Value();
       // The same pixel-to-twip conversion as Twips.
       const auto twips = [&](const Value& v) {
         const double n = vm.ToNumber(v) * 20;
         return std::isfinite(n) ? static_cast<int32_t>(std::clamp(n, -1e9, 1e9)) : 0;
       };
       Player& player = PlayerOf(vm);
       const Character* ch = player.NewTextCharacter(twips(args[4]), twips(args[5]));
       // Unlike the clip creators, no Construct call follows for a text field.
       DisplayObject* made = player.Create(*obj, depth, ch, 0, name);
       if (!made) return Value();
       // The position is set after Create, from the x and y arguments.
       made->matrix.tx = twips(args[2]);
       made->matrix.ty = twips(args[3]);
       return vm.Version() >= 8 ? Value::Obj(made->object) : Value();
     }},
    {"duplicateMovieClip", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj) return Value();
       const std::string name = vm.ToString(args[0]);
       int depth = 0;
       if (!ScriptDepth(vm, args[1], depth)) return Value();
       Player& player = PlayerOf(vm);
       DisplayObject* made = player.Duplicate(*obj, name, depth);
       if (!made) return Value();
       // As in attachMovie, the init object goes on before Construct.
       CopyProperties(vm, args[2], made->object);
       player.Construct(*made, true);
       return Value::Obj(made->object);
     }},
    {"removeMovieClip", [](Vm& vm, const Value& self, const Args&) {
       if (DisplayObject* obj = Self(self)) PlayerOf(vm).RemoveByScript(*obj);
       return Value();
     }},
    {"getBounds", Bounds},
    {"getRect", Bounds},
    {"localToGlobal", [](Vm& vm, const Value& self, const Args& args) { return ConvertPoint(vm, self, args, true); }},
    {"globalToLocal", [](Vm& vm, const Value& self, const Args& args) { return ConvertPoint(vm, self, args, false); }},
    {"hitTest", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj) return Value();
       Player& player = PlayerOf(vm);
       // A string or object argument means clip against clip: true when the two stage bounding
       // boxes overlap, with touching edges counting.
       if (args[0].IsString() || args[0].IsObject()) {
         DisplayObject* other = ClipArgument(vm, self, args[0]);
         if (!other) return Value::Bool(false);
         SwfRect a, b;
         if (!player.StageBounds(*obj, a) || !player.StageBounds(*other, b))
           return Value::Bool(false);
         return Value::Bool(a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax);
       }
       if (args.size() < 2) return Value::Bool(false);
       // Otherwise the arguments are a stage point in pixels, and the third argument is passed as
       // the shape flag.
       const double x = vm.ToNumber(args[0]) * 20, y = vm.ToNumber(args[1]) * 20;
       if (!std::isfinite(x) || !std::isfinite(y)) return Value::Bool(false);
       return Value::Bool(player.HitTest(*obj, x, y, vm.ToBoolean(args[2])));
     }},
    {"startDrag", [](Vm& vm, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj) return Value();
       double rect[4];
       // Constraint needs all five arguments; with fewer, rect is left unset and null is passed
       // instead.
       const bool constrained = args.size() >= 5;
       for (int i = 0; i < 4 && constrained; ++i) rect[i] = vm.ToNumber(args[1 + i]);
       PlayerOf(vm).StartDrag(*obj, vm.ToBoolean(args[0]), constrained ? rect : nullptr);
       return Value();
     }},
    {"stopDrag", [](Vm& vm, const Value&, const Args&) {
       PlayerOf(vm).StopDrag();
       return Value();
     }},
    {"getBytesLoaded", [](Vm& vm, const Value&, const Args&) {
       // Both byte counts are the whole source size, so the movie always reads as fully loaded.
       return Value::Number(static_cast<double>(PlayerOf(vm).document().source.size()));
     }},
    {"getBytesTotal", [](Vm& vm, const Value&, const Args&) {
       return Value::Number(static_cast<double>(PlayerOf(vm).document().source.size()));
     }},
    {"getSWFVersion", [](Vm& vm, const Value&, const Args&) { return Value::Number(vm.Version()); }},
    {"setMask", [](Vm&, const Value& self, const Args& args) {
       DisplayObject* obj = Self(self);
       if (!obj) return Value();
       // A non-clip argument gives null and clears the mask; the result is true either way.
       obj->mask = Self(args[0]);
       return Value::Bool(true);
     }},
    {"beginFill", [](Vm& vm, const Value& self, const Args& args) { return BeginFill(vm, self, args, false); }},
    {"beginGradientFill", [](Vm& vm, const Value& self, const Args& args) { return BeginFill(vm, self, args, true); }},
    {"lineStyle", SetLineStyle},
    {"moveTo", [](Vm& vm, const Value& self, const Args& args) {
       ClipObject* object = SelfObject(self);
       // The drawing methods use display() directly, not Current, so a detached reference draws
       // nothing.
       if (!object || !object->display()) return Value();
       // Moving the pen closes any fill back to its start and leaves no path open.
       if (object->pen.fill) CloseFill(*object->display(), object->pen);
       object->pen.open = false;
       object->pen.x = Twips(vm, args[0]);
       object->pen.y = Twips(vm, args[1]);
       return Value();
     }},
    {"lineTo", [](Vm& vm, const Value& self, const Args& args) {
       ClipObject* object = SelfObject(self);
       if (!object || !object->display()) return Value();
       const int32_t x = Twips(vm, args[0]), y = Twips(vm, args[1]);
       // A straight edge is stored with its midpoint as the control point and the curve flag off.
       AddEdge(*object->display(), object->pen, (object->pen.x + x) / 2, (object->pen.y + y) / 2, x, y, false);
       return Value();
     }},
    {"curveTo", [](Vm& vm, const Value& self, const Args& args) {
       ClipObject* object = SelfObject(self);
       if (!object || !object->display()) return Value();
       // Arguments are the control point, then the end point.
       AddEdge(*object->display(), object->pen, Twips(vm, args[0]), Twips(vm, args[1]), Twips(vm, args[2]),
               Twips(vm, args[3]), true);
       return Value();
     }},
    {"endFill", [](Vm&, const Value& self, const Args&) {
       ClipObject* object = SelfObject(self);
       if (!object || !object->display()) return Value();
       CloseFill(*object->display(), object->pen);
       object->pen.fill = 0;
       return Value();
     }},
    {"clear", [](Vm&, const Value& self, const Args&) {
       ClipObject* object = SelfObject(self);
       if (!object || !object->display()) return Value();
       // Drops the whole drawing and resets the pen, so fill and line styles must be set again
       // before drawing.
       object->display()->drawing.reset();
       object->pen = ClipObject::Pen{};
       return Value();
     }},
    // What a movie would fetch from outside is refused.
    {"loadMovie", [](Vm&, const Value&, const Args&) { return Value(); }},
    {"loadVariables", [](Vm&, const Value&, const Args&) { return Value(); }},
    {"unloadMovie", [](Vm&, const Value&, const Args&) { return Value(); }},
    {"getURL", [](Vm&, const Value&, const Args&) { return Value(); }},
};

}  // namespace

void InstallDisplayClasses(Player& player) {
  Vm& vm = player.vm();
  // The MovieClip methods are defined first; Button and TextField copy some of them from clipProto
  // by name.
  avm1::Object* clipProto = vm.NewObject();
  for (const MethodEntry& m : kClipMethods) vm.DefineMethod(clipProto, m.name, m.fn);
  // The class constructors do nothing and return undefined.
  vm.DefineClass("MovieClip", [](Vm&, const Value&, const Args&) { return Value(); }, clipProto);
  avm1::Object* buttonProto = vm.NewObject();
  for (const char* name : {"getDepth", "swapDepths", "getBounds", "getRect", "localToGlobal", "globalToLocal", "hitTest"})
    vm.DefineValue(buttonProto, name, vm.GetMember(Value::Obj(clipProto), name));
  vm.DefineClass("Button", [](Vm&, const Value&, const Args&) { return Value(); }, buttonProto);
  // Settings scripts read before any is set.
  for (avm1::Object* proto : {clipProto, buttonProto}) vm.DefineValue(proto, "useHandCursor", Value::Bool(true));
  avm1::Object* textProto = vm.NewObject();
  vm.DefineValue(textProto, "mouseWheelEnabled", Value::Bool(true));
  for (const char* name : {"getDepth", "swapDepths", "removeMovieClip"})
    vm.DefineValue(textProto, name, vm.GetMember(Value::Obj(clipProto), name));
  vm.DefineClass("TextField", [](Vm&, const Value&, const Args&) { return Value(); }, textProto);
  // The text prototype built here is handed on to the text format and stage object installers.
  InstallTextFormat(vm, textProto);
  InstallStageObjects(player, textProto);
  InstallBitmapData(vm);
  // TextSnapshot support is added onto the MovieClip prototype.
  InstallTextSnapshot(vm, clipProto);
}

}  // namespace swf
