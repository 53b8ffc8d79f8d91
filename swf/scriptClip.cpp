/*
 * Gives display objects their script side. ClipObject reads and writes the `_` properties straight
 * from a DisplayObject's matrix, scales, rotation and colour; other keys go to the text field code
 * or find a child by instance name. SetMatrix and ComposeMatrix keep the matrix and the separate
 * scale and rotation fields in step, one in each direction. TargetPath and SlashPath build dot and
 * slash paths by walking parents up to the root. After Detach clears the display pointer, Current
 * walks the saved dot path down from the root again, so an old reference answers for whatever clip
 * now holds that path.
 */
#include "swf/scriptClip.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "avm1/vm.h"
#include "swf/player.h"
#include "swf/scriptText.h"

namespace swf {

using avm1::Value;
using avm1::Vm;

namespace {

constexpr double kPi = 3.14159265358979323846;

// FindProp casts the index of the matching entry in kNames straight to Prop, so these must stay in
// the same order as that table, with None after the last name.
enum class Prop {
  X, Y, XScale, YScale, CurrentFrame, TotalFrames, Alpha, Visible, Width, Height, Rotation, Target,
  FramesLoaded, Name, DropTarget, Url, HighQuality, FocusRect, SoundBufTime, Quality, XMouse, YMouse,
  Parent, Root, None,
};

// Only the script's text is lowercased, so "_X" and "_xScale" match the all-lowercase table
// entries.
Prop FindProp(const std::string& text) {
  static const char* const kNames[] = {
      "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width",
      "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
      "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse", "_parent", "_root"};
  // A key shorter than two characters, or one not starting with '_', cannot be a property and
  // skips the scan.
  if (text.size() < 2 || text[0] != '_') return Prop::None;
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (text.size() == std::strlen(kNames[i]) &&
        std::equal(text.begin(), text.end(), kNames[i], [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return static_cast<Prop>(i);
  return Prop::None;
}

// Never less than 1: a clip without a timeline, or with an empty frame list, reports one frame.
int FrameCount(const DisplayObject& obj) {
  return obj.clip && obj.clip->timeline ? std::max<int>(1, static_cast<int>(obj.clip->timeline->frames.size())) : 1;
}

// A point's twips rounded the way Flash Player keeps them.
double ToTwips(double pixels) { return std::trunc(pixels * 20); }

// Names compare exactly unless the VM is case-insensitive, then character by character in
// lowercase; names of different lengths never match.
bool SameName(Vm& vm, const std::string& a, const std::string& b) {
  if (!vm.CaseInsensitive()) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Scales are the lengths of the matrix columns in percent, and rotation is atan2(b, a) in degrees;
// a mirroring matrix (negative determinant) is kept as a negative yscale. Example: a=0, b=2, c=-2,
// d=0 gives xscale 200, yscale 200, rotation 90. The separate fields cannot hold skew.
void SetMatrix(DisplayObject& obj, const Matrix& m) {
  obj.matrix = m;
  obj.xscale = std::sqrt(m.a * m.a + m.b * m.b) * 100;
  obj.yscale = std::sqrt(m.c * m.c + m.d * m.d) * 100;
  if (m.a * m.d - m.b * m.c < 0) obj.yscale = -obj.yscale;
  // A zero first column has no direction, so rotation is 0 rather than atan2(0, 0).
  obj.rotation = (m.a == 0 && m.b == 0) ? 0 : std::atan2(m.b, m.a) * 180 / kPi;
}

// Rebuilds only the 2×2 part from rotation and scales, dropping any skew; tx and ty stay as they
// are. Example: rotation 90, xscale 100, yscale 50 gives a≈0, b=1, c=-0.5, d≈0.
void ComposeMatrix(DisplayObject& obj) {
  const double r = obj.rotation * kPi / 180;
  const double sx = obj.xscale / 100, sy = obj.yscale / 100;
  obj.matrix.a = sx * std::cos(r);
  obj.matrix.b = sx * std::sin(r);
  obj.matrix.c = -sy * std::sin(r);
  obj.matrix.d = sy * std::cos(r);
}

// Each parent adds ".name", and the root is "_level0" whatever its own name: clip b inside a
// inside the root gives "_level0.a.b".
std::string TargetPath(const DisplayObject& obj) {
  if (!obj.parent) return "_level0";
  return TargetPath(*obj.parent) + "." + obj.name;
}

namespace {

// The root is "/" and each level adds its name without doubling the root's slash, so the same clip
// gives "/a/b".
std::string SlashPath(const DisplayObject& obj) {
  if (!obj.parent) return "/";
  const std::string up = SlashPath(*obj.parent);
  return (up == "/" ? up : up + "/") + obj.name;
}

}  // namespace

// path_ is fixed here from where the display object sits now; later renames and moves do not
// change it.
ClipObject::ClipObject(avm1::Object* prototype, Player& player, DisplayObject& display)
    : Object(prototype, avm1::Kind::Host),
      player_(player),
      display_(&display),
      movieClip_(IsMovieClip(display.ch)),
      path_(TargetPath(display)) {}

// Keeps the name before dropping the pointer, so a detached object can still answer _name; after
// this every lookup goes through Current.
void ClipObject::Detach() {
  if (display_) name_ = display_->name;
  display_ = nullptr;
}

// Walks `path` ("_level0.a.b") down the display list by instance names.
ClipObject* ClipObject::Current() {
  if (display_) return this;
  // Only dot paths under _level0 can be walked again; any other path finds nothing.
  if (path_.rfind("_level0.", 0) != 0) return nullptr;
  Vm& vm = player_.vm();
  const DisplayObject* at = &player_.root();
  // start skips the "_level0." prefix (sizeof counts the terminator, hence the minus one). Each
  // pass takes one name between dots, and `at` becomes null as soon as a level has no matching
  // child.
  for (size_t start = sizeof("_level0.") - 1; at && start <= path_.size();) {
    size_t end = path_.find('.', start);
    if (end == std::string::npos) end = path_.size();
    const std::string name = path_.substr(start, end - start);
    const DisplayObject* next = nullptr;
    // Only children that have a script object count, and the first match in the list's order wins.
    if (at->clip)
      for (const auto& [depth, child] : at->clip->list)
        if (child.object && SameName(vm, child.name, name)) {
          next = &child;
          break;
        }
    at = next;
    start = end + 1;
  }
  return at ? at->object : nullptr;
}

// Prints the live dot path of the clip now found, which can differ from path_. A detached
// reference with nothing at its path prints as the empty string. Success is always reported.
bool ClipObject::StringForm(Vm&, std::string& out) {
  ClipObject* now = Current();
  out = now ? TargetPath(*now->display_) : "";
  return true;
}

// Enumeration yields only the names of children that have script objects; the `_` properties are
// not listed.
void ClipObject::NativeKeys(Vm& vm, std::vector<avm1::Str*>& out) {
  if (!display_ || !display_->clip) return;
  for (auto& [depth, child] : display_->clip->list)
    if (child.object) out.push_back(vm.heap().Intern(child.name));
}

bool ClipObject::GetNative(Vm& vm, avm1::Str* key, Value& out) {
  // A detached object forwards the read to the clip now at its path.
  if (!display_) {
    if (ClipObject* now = Current()) return now->GetNative(vm, key, out);
    // A removed clip keeps its name for the scripts still running on it.
    if (FindProp(key->text) != Prop::Name) return false;
    out = vm.NewString(name_);
    return true;
  }
  DisplayObject& obj = *display_;
  const Prop prop = FindProp(key->text);
  switch (prop) {
    // Positions are stored in twips, 20 to a pixel: tx 2010 reads as _x 100.5.
    case Prop::X: out = Value::Number(obj.matrix.tx / 20); return true;
    case Prop::Y: out = Value::Number(obj.matrix.ty / 20); return true;
    case Prop::XScale: out = Value::Number(obj.xscale); return true;
    case Prop::YScale: out = Value::Number(obj.yscale); return true;
    case Prop::Rotation: out = Value::Number(obj.rotation); return true;
    // Frames are kept 0-based; frame + 1 is clamped to at least 1.
    case Prop::CurrentFrame: out = Value::Number(obj.clip && obj.clip->timeline ? std::max(obj.clip->frame + 1, 1) : 1); return true;
    case Prop::TotalFrames:
    case Prop::FramesLoaded: out = Value::Number(FrameCount(obj)); return true;
    // The alpha multiplier is out of 256, so a multiplier of 128 reads as _alpha 50.
    case Prop::Alpha: out = Value::Number(obj.color.mult[3] / 256.0 * 100); return true;
    case Prop::Visible: out = Value::Bool(obj.visible); return true;
    case Prop::Width:
    case Prop::Height: {
      SwfRect r;
      // Measured in the parent's space, so the clip's own scale and rotation count; a clip with no
      // bounds reads 0.
      if (!player_.Bounds(obj, obj.parent, r)) out = Value::Number(0);
      else out = Value::Number((prop == Prop::Width ? r.xMax - r.xMin : r.yMax - r.yMin) / 20.0);
      return true;
    }
    case Prop::Target: out = vm.NewString(SlashPath(obj)); return true;
    case Prop::Name: out = vm.NewString(obj.name); return true;
    // From here to _quality the answers are fixed values and nothing is looked up.
    case Prop::DropTarget: out = vm.NewString(""); return true;
    case Prop::Url: out = vm.NewString(""); return true;
    case Prop::HighQuality: out = Value::Number(1); return true;
    case Prop::FocusRect: out = Value::Null(); return true;
    case Prop::SoundBufTime: out = Value::Number(5); return true;
    case Prop::Quality: out = vm.NewString("HIGH"); return true;
    case Prop::XMouse:
    case Prop::YMouse: {
      // The stage mouse position, in twips, is mapped into the clip's own space by the inverse
      // stage matrix and rounded to whole pixels.
      const Matrix toLocal = player_.StageMatrix(obj).Inverse();
      const Point local = toLocal.Map(player_.MouseX(), player_.MouseY());
      out = Value::Number(std::round(prop == Prop::XMouse ? local.x / 20 : local.y / 20));
      return true;
    }
    case Prop::Parent:  // the root has none, whatever the prototypes say
      out = obj.parent ? Value::Obj(obj.parent->object) : Value();
      return true;
    // Always level 0, whichever clip is asked.
    case Prop::Root: out = Value::Obj(vm.host().Level(0)); return true;
    case Prop::None: break;
  }
  // Past the `_` properties, a text field answers from its own properties and never from children;
  // a clip looks for a child by instance name.
  if (obj.field) return GetTextProperty(vm, *obj.field, key, out);
  if (!obj.clip) return false;
  for (auto& [depth, child] : obj.clip->list) {
    if (child.object && SameName(vm, child.name, key->text)) {
      out = Value::Obj(child.object);
      return true;
    }
  }
  return false;
}

bool ClipObject::SetNative(Vm& vm, avm1::Str* key, const Value& v) {
  if (!display_) {
    // A detached object forwards the write to the clip now at its path; it fails when nothing is
    // there.
    ClipObject* now = Current();
    return now && now->SetNative(vm, key, v);
  }
  DisplayObject& obj = *display_;
  const Prop prop = FindProp(key->text);
  // A number to set; undefined and null are none here in every version.
  auto number = [&](double& out) {
    // NaN and both infinities are rejected, and the property keeps its old value.
    out = v.IsNullish() ? NAN : vm.ToNumber(v);
    return std::isfinite(out);
  };
  // A place: an infinite one lands at the smallest the twips can hold.
  auto place = [&](double& out) {
    if (number(out)) return true;
    if (!std::isinf(out)) return false;
    // INT32_MIN / 20 pixels is -107374182.4, which ToTwips turns back into exactly INT32_MIN
    // twips; +Infinity and -Infinity both land here.
    out = INT32_MIN / 20.0;
    return true;
  };
  double n = 0;
  switch (prop) {
    case Prop::X:
      // Example: 10.57 px is trunc(211.4) = 211 twips and reads back as 10.55.
      if (place(n)) obj.matrix.tx = ToTwips(n);
      break;
    case Prop::Y:
      if (place(n)) obj.matrix.ty = ToTwips(n);
      break;
    case Prop::XScale:
      // Stores the new scale, then rebuilds the matrix from it.
      if (number(n)) obj.xscale = n, ComposeMatrix(obj);
      break;
    case Prop::YScale:
      if (number(n)) obj.yscale = n, ComposeMatrix(obj);
      break;
    case Prop::Rotation:
      if (number(n)) {
        // Wraps into [-180, 180]. Examples: 540 gives fmod 180 and stays 180; 270 gives -90; -190
        // stays -190 after fmod and becomes 170.
        n = std::fmod(n, 360);
        if (n > 180) n -= 360;
        if (n < -180) n += 360;
        obj.rotation = n;
        ComposeMatrix(obj);
      }
      break;
    case Prop::Alpha:
      // Example: 50 sets a multiplier of 128.
      if (number(n)) obj.color.mult[3] = n * 256 / 100;
      break;
    case Prop::Visible:
      obj.visible = vm.ToBoolean(v);
      // The player is told only when the clip is hidden; showing it needs no call.
      if (!obj.visible) player_.Hidden(obj);
      break;
    case Prop::Width:
    case Prop::Height: {
      SwfRect r;
      // Unlike the read, these bounds are taken with no space argument. An empty or zero-sized box
      // leaves the scale alone. Example: asking for width 200 px on a clip 2000 twips wide gives
      // 200*20/2000*100 = 200 %.
      if (!number(n) || !player_.Bounds(obj, nullptr, r)) break;
      const double size = prop == Prop::Width ? r.xMax - r.xMin : r.yMax - r.yMin;
      if (size <= 0) break;
      (prop == Prop::Width ? obj.xscale : obj.yscale) = n * 20 / size * 100;
      ComposeMatrix(obj);
      break;
    }
    case Prop::Name: obj.name = vm.ToString(v); break;
    // Any other key is written through the text field setter; on a non-text object it returns
    // false.
    case Prop::None: return obj.field && SetTextProperty(vm, *obj.field, key, v);
    default: return true;  // read-only: the write is dropped
  }
  // Every handled write except _name and _visible marks the object scripted, even one whose value
  // was rejected.
  if (prop != Prop::Name && prop != Prop::Visible) obj.scripted = true;
  return true;
}

// Buttons get Button.prototype, edit text gets TextField.prototype, and everything else gets
// MovieClip.prototype.
ClipObject* NewClipObject(Player& player, DisplayObject& display) {
  Vm& vm = player.vm();
  const bool button = display.ch && display.ch->kind == CharacterKind::Button;
  const bool text = display.ch && display.ch->kind == CharacterKind::EditText;
  avm1::Object* proto = vm.Prototype(button ? "Button" : text ? "TextField" : "MovieClip");
  if (IsMovieClip(display.ch) && display.ch) {
    // A library symbol registered to a class gets that class's prototype.
    for (const auto& [name, id] : player.document().exports) {
      if (id != display.id) continue;
      const Value cls = vm.RegisteredClass(name);
      if (!cls.IsObject()) continue;
      if (avm1::Object* p = vm.GetMember(cls, "prototype").ObjectOrNull()) proto = p;
    }
  }
  return vm.heap().New<ClipObject>(proto, player, display);
}

}  // namespace swf
