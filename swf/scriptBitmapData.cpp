// flash.display.BitmapData for scripts: a bounded pixel buffer and its
// pixel methods. Pixels are kept premultiplied, as Flash Player keeps them,
// so a colour read back from a transparent bitmap has gone through the same
// rounding it has there. Rectangles and points are read by their fields
// (x, y, width, height), so any object shaped like one works.
//
// A method called on a disposed bitmap, or with too few arguments, returns
// -1; the methods that change pixels return 0 once done.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "avm1/builtins/builtins.h"
#include "swf/scriptBitmapData.h"

namespace swf {

using avm1::Args;
using avm1::Value;
using avm1::Vm;

namespace {

constexpr int kMaxSide = 2880;  // Flash Player's bound on each side

// Flash Player's rounding: to premultiplied to the nearest, back with a half
// going down.
uint32_t Premultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 255) return argb;
  auto channel = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | channel(argb >> 16 & 255) << 16 | channel(argb >> 8 & 255) << 8 | channel(argb & 255);
}

uint32_t Unpremultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (2 * c * 255 + a - 1) / (2 * a)); };
  return a << 24 | channel(argb >> 16 & 255) << 16 | channel(argb >> 8 & 255) << 8 | channel(argb & 255);
}

struct Bitmap final : avm1::NativeState {
  int width = 0, height = 0;
  bool transparent = true;
  bool disposed = false;
  std::vector<uint32_t> pixels;  // premultiplied ARGB, row by row

  size_t Bytes() const override { return sizeof(Bitmap) + pixels.capacity() * sizeof(uint32_t); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  // Unpremultiplied ARGB.
  uint32_t Get(int x, int y) { return Unpremultiply(At(x, y)); }
  void Set(int x, int y, uint32_t argb) { At(x, y) = Stored(argb); }
  // What a colour is stored as: opaque bitmaps drop its alpha.
  uint32_t Stored(uint32_t argb) const { return transparent ? Premultiply(argb) : (argb | 0xFF000000u); }
};

Bitmap* BitmapOf(const Value& v) {
  avm1::Object* o = v.ObjectOrNull();
  return o ? dynamic_cast<Bitmap*>(o->state.get()) : nullptr;
}

// The bitmap a method works on: null when disposed or not a bitmap.
Bitmap* Live(const Value& v) {
  Bitmap* b = BitmapOf(v);
  return b && !b->disposed ? b : nullptr;
}

uint32_t Color(Vm& vm, const Value& v) { return static_cast<uint32_t>(vm.ToInt32(v)); }
Value Signed(uint32_t argb) { return Value::Number(static_cast<int32_t>(argb)); }

// An area in whole pixels, clipped to a bitmap when asked.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  Area Clip(int width, int height) const {
    Area a;
    a.x = std::clamp(x, 0, width);
    a.y = std::clamp(y, 0, height);
    a.w = std::clamp(x + w, 0, width) - a.x;
    a.h = std::clamp(y + h, 0, height) - a.y;
    return a;
  }
};

int Whole(Vm& vm, const Value& v) {
  const double d = vm.ToNumber(v);
  if (!std::isfinite(d)) return 0;
  return static_cast<int>(std::clamp(std::floor(d), -1e9, 1e9));
}

// A rectangle from any object with x, y, width and height; none when one is missing.
std::optional<Area> RectOf(Vm& vm, const Value& v) {
  if (!v.IsObject()) return std::nullopt;
  Value parts[4];
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    parts[i] = vm.GetMember(v, names[i]);
    if (parts[i].IsUndefined()) return std::nullopt;
  }
  return Area{Whole(vm, parts[0]), Whole(vm, parts[1]), Whole(vm, parts[2]), Whole(vm, parts[3])};
}

struct Point {
  int x = 0, y = 0;
};
std::optional<Point> PointOf(Vm& vm, const Value& v) {
  if (!v.IsObject()) return std::nullopt;
  const Value x = vm.GetMember(v, "x"), y = vm.GetMember(v, "y");
  if (x.IsUndefined() || y.IsUndefined()) return std::nullopt;
  return Point{Whole(vm, x), Whole(vm, y)};
}

// What a dotted path names under _global now; undefined where a step is missing.
Value GlobalPath(Vm& vm, std::initializer_list<const char*> path) {
  Value at = Value::Obj(vm.Global());
  for (const char* name : path) {
    if (!at.IsObject()) return Value();
    at = vm.GetMember(at, name);
  }
  return at;
}

// A new flash.geom.Rectangle, or a plain object with its fields where the
// class is gone.
Value NewRectangle(Vm& vm, double x, double y, double w, double h) {
  const Value args[] = {Value::Number(x), Value::Number(y), Value::Number(w), Value::Number(h)};
  const Value ctor = GlobalPath(vm, {"flash", "geom", "Rectangle"});
  if (avm1::IsCallable(ctor)) return vm.Construct(ctor, Args(args, 4));
  avm1::Object* rect = vm.NewObject();
  const char* names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) vm.SetMember(Value::Obj(rect), names[i], args[i]);
  return Value::Obj(rect);
}

// Makes `obj` a bitmap of the given size filled with `argb`; a size out of
// bounds leaves it disposed.
void Allocate(Vm& vm, avm1::Object* obj, int width, int height, bool transparent, uint32_t argb) {
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->transparent = transparent;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    bitmap->disposed = true;
  } else {
    vm.heap().Charge(static_cast<size_t>(width) * height * sizeof(uint32_t));
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pixels.assign(static_cast<size_t>(width) * height, bitmap->Stored(argb));
  }
  obj->state = std::move(bitmap);
}

Value NewBitmap(Vm& vm, int width, int height, bool transparent, uint32_t argb) {
  avm1::Object* obj = vm.NewObject(GlobalPath(vm, {"flash", "display", "BitmapData", "prototype"}).ObjectOrNull());
  Allocate(vm, obj, width, height, transparent, argb);
  return Value::Obj(obj);
}

// The methods' shared opening: the bitmap, or -1 when it is gone or the
// call has fewer than `needed` arguments.
#define BITMAP_OR_FAIL(needed)                              \
  Bitmap* bmp = Live(self);                                 \
  if (!bmp || args.size() < (needed)) return Value::Number(-1)

Value GetPixel(Vm& vm, const Value& self, const Args& args, bool withAlpha) {
  BITMAP_OR_FAIL(2);
  const int x = vm.ToInt32(args[0]), y = vm.ToInt32(args[1]);
  if (!bmp->Contains(x, y)) return Value::Number(0);
  const uint32_t argb = bmp->Get(x, y);
  return withAlpha ? Signed(argb) : Value::Number(argb & 0xFFFFFF);
}

Value SetPixel(Vm& vm, const Value& self, const Args& args, bool withAlpha) {
  BITMAP_OR_FAIL(3);
  const int x = vm.ToInt32(args[0]), y = vm.ToInt32(args[1]);
  uint32_t argb = Color(vm, args[2]);
  if (!bmp->Contains(x, y)) return Value::Number(0);
  if (!withAlpha) argb = (bmp->Get(x, y) & 0xFF000000u) | (argb & 0xFFFFFF);
  bmp->Set(x, y, argb);
  return Value::Number(0);
}

Value FillRect(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(2);
  const std::optional<Area> rect = RectOf(vm, args[0]);
  if (!rect) return Value::Number(-1);
  const uint32_t stored = bmp->Stored(Color(vm, args[1]));
  const Area a = rect->Clip(bmp->width, bmp->height);
  for (int y = a.y; y < a.y + a.h; ++y) std::fill_n(&bmp->At(a.x, y), a.w, stored);
  return Value::Number(0);
}

// Fills the 4-connected area of the start pixel's colour; 1 when it changed anything.
Value FloodFill(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(3);
  const int x0 = vm.ToInt32(args[0]), y0 = vm.ToInt32(args[1]);
  const uint32_t fill = bmp->Stored(Color(vm, args[2]));
  if (!bmp->Contains(x0, y0)) return Value::Number(0);
  const uint32_t from = bmp->At(x0, y0);
  if (from == fill) return Value::Number(0);
  std::vector<Point> todo = {{x0, y0}};
  while (!todo.empty()) {
    const Point p = todo.back();
    todo.pop_back();
    if (!bmp->Contains(p.x, p.y) || bmp->At(p.x, p.y) != from) continue;
    bmp->At(p.x, p.y) = fill;
    todo.insert(todo.end(), {{p.x + 1, p.y}, {p.x - 1, p.y}, {p.x, p.y + 1}, {p.x, p.y - 1}});
  }
  return Value::Number(1);
}

// Moves the pixels by (dx, dy); what nothing moves onto keeps its colour.
Value Scroll(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(2);
  const int dx = vm.ToInt32(args[0]), dy = vm.ToInt32(args[1]);
  const std::vector<uint32_t> before = bmp->pixels;
  for (int y = 0; y < bmp->height; ++y)
    for (int x = 0; x < bmp->width; ++x)
      if (bmp->Contains(x - dx, y - dy)) bmp->At(x, y) = before[static_cast<size_t>(y - dy) * bmp->width + (x - dx)];
  return Value::Number(0);
}

// 0 when equal; -3 or -4 when the widths or the heights differ; otherwise a
// bitmap of the differences (colour differences opaque, an alpha difference
// on white).
Value Compare(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(1);
  Bitmap* other = Live(args[0]);
  if (!other) return Value::Number(-2);
  if (other == bmp) return Value::Number(0);
  if (other->width != bmp->width) return Value::Number(-3);
  if (other->height != bmp->height) return Value::Number(-4);
  std::vector<uint32_t> diff(bmp->pixels.size());
  bool same = true;
  for (int y = 0; y < bmp->height; ++y)
    for (int x = 0; x < bmp->width; ++x) {
      const uint32_t a = bmp->Get(x, y), b = other->Get(x, y);
      if (a == b) continue;
      same = false;
      uint32_t d = 0;
      if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) {
        d = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) d |= (((a >> shift) - (b >> shift)) & 0xFF) << shift;
      } else {
        d = (((a >> 24) - (b >> 24)) & 0xFF) << 24 | 0xFFFFFF;
      }
      diff[static_cast<size_t>(y) * bmp->width + x] = d;
    }
  if (same) return Value::Number(0);
  const Value result = NewBitmap(vm, bmp->width, bmp->height, true, 0);
  Bitmap* out = BitmapOf(result);
  for (size_t i = 0; i < diff.size(); ++i) out->pixels[i] = Premultiply(diff[i]);
  return result;
}

// Where a rectangle of `source` lands on `dest` at `at`: the source area
// clipped to both bitmaps, and the offset from source to destination.
struct Transfer {
  Area from;
  int dx = 0, dy = 0;
};
Transfer Place(const Bitmap& source, Area rect, Point at, const Bitmap& dest) {
  rect = rect.Clip(source.width, source.height);
  const int dx = at.x - rect.x, dy = at.y - rect.y;
  Area onDest = Area{rect.x + dx, rect.y + dy, rect.w, rect.h}.Clip(dest.width, dest.height);
  return {Area{onDest.x - dx, onDest.y - dy, onDest.w, onDest.h}, dx, dy};
}

bool Holds(const std::string& op, uint32_t value, uint32_t threshold) {
  if (op == "<") return value < threshold;
  if (op == "<=") return value <= threshold;
  if (op == ">") return value > threshold;
  if (op == ">=") return value >= threshold;
  if (op == "==") return value == threshold;
  if (op == "!=") return value != threshold;
  return false;
}

// threshold(source, rect, point, operation, threshold, colour, mask, copySource):
// the pixels whose masked value passes take `colour`, the others the
// source's when copySource; returns how many passed.
Value Threshold(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(5);
  Bitmap* source = Live(args[0]);
  const std::optional<Area> rect = RectOf(vm, args[1]);
  const std::optional<Point> at = PointOf(vm, args[2]);
  if (!source || !rect || !at) return Value::Number(0);
  const std::string op = vm.ToString(args[3]);
  const uint32_t threshold = Color(vm, args[4]);
  const uint32_t colour = args.size() > 5 ? Color(vm, args[5]) : 0;
  const uint32_t mask = args.size() > 6 ? Color(vm, args[6]) : 0xFFFFFFFFu;
  const bool copySource = vm.ToBoolean(args[7]);
  const Transfer t = Place(*source, *rect, *at, *bmp);
  std::vector<uint32_t> result(static_cast<size_t>(t.from.w) * t.from.h);
  int passed = 0;
  for (int y = 0; y < t.from.h; ++y)
    for (int x = 0; x < t.from.w; ++x) {
      const int sx = t.from.x + x, sy = t.from.y + y;
      const uint32_t value = source->Get(sx, sy);
      uint32_t& out = result[static_cast<size_t>(y) * t.from.w + x];
      out = bmp->Get(sx + t.dx, sy + t.dy);
      if (Holds(op, value & mask, threshold & mask)) {
        out = colour;
        ++passed;
      } else if (copySource) {
        out = value;
      }
    }
  for (int y = 0; y < t.from.h; ++y)
    for (int x = 0; x < t.from.w; ++x)
      bmp->Set(t.from.x + x + t.dx, t.from.y + y + t.dy, result[static_cast<size_t>(y) * t.from.w + x]);
  return Value::Number(passed);
}

// The shift of a channel flag (1 red, 2 green, 4 blue, 8 alpha); -1 for none.
int ChannelShift(int channel) {
  switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
  }
}

Value CopyChannel(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(5);
  Bitmap* source = Live(args[0]);
  const std::optional<Area> rect = RectOf(vm, args[1]);
  const std::optional<Point> at = PointOf(vm, args[2]);
  const int from = ChannelShift(vm.ToInt32(args[3])), to = ChannelShift(vm.ToInt32(args[4]));
  if (!source || !rect || !at || from < 0 || to < 0) return Value::Number(-1);
  if (to == 24 && !bmp->transparent) return Value::Number(0);
  const Transfer t = Place(*source, *rect, *at, *bmp);
  std::vector<uint32_t> values;  // read first: source and destination may be one bitmap
  for (int y = 0; y < t.from.h; ++y)
    for (int x = 0; x < t.from.w; ++x) values.push_back(source->Get(t.from.x + x, t.from.y + y) >> from & 255);
  size_t i = 0;
  for (int y = 0; y < t.from.h; ++y)
    for (int x = 0; x < t.from.w; ++x) {
      const int dx = t.from.x + x + t.dx, dy = t.from.y + y + t.dy;
      const uint32_t argb = bmp->Get(dx, dy);
      bmp->Set(dx, dy, (argb & ~(0xFFu << to)) | values[i++] << to);
    }
  return Value::Number(0);
}

// copyPixels(source, rect, point[, alphaBitmap, alphaPoint, mergeAlpha]):
// copies, or with mergeAlpha draws the source over what is there.
Value CopyPixels(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(3);
  Bitmap* source = Live(args[0]);
  const std::optional<Area> rect = RectOf(vm, args[1]);
  const std::optional<Point> at = PointOf(vm, args[2]);
  if (!source || !rect || !at) return Value::Number(-1);
  const bool merge = vm.ToBoolean(args[5]) && bmp->transparent;
  const Transfer t = Place(*source, *rect, *at, *bmp);
  std::vector<uint32_t> copied;
  for (int y = 0; y < t.from.h; ++y)
    for (int x = 0; x < t.from.w; ++x) copied.push_back(source->At(t.from.x + x, t.from.y + y));
  size_t i = 0;
  for (int y = 0; y < t.from.h; ++y)
    for (int x = 0; x < t.from.w; ++x) {
      uint32_t& out = bmp->At(t.from.x + x + t.dx, t.from.y + y + t.dy);
      const uint32_t src = copied[i++];
      if (!merge) {
        out = bmp->transparent ? src : (Unpremultiply(src) | 0xFF000000u);
        continue;
      }
      // Premultiplied "over".
      const uint32_t keep = 255 - (src >> 24);
      uint32_t r = 0;
      for (int shift = 0; shift < 32; shift += 8)
        r |= std::min<uint32_t>(255, (src >> shift & 255) + ((out >> shift & 255) * keep + 127) / 255) << shift;
      out = r;
    }
  return Value::Number(0);
}

// colorTransform(rect, transform): each channel times its multiplier plus
// its offset, read from the transform's fields.
Value ColorTransformPixels(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(2);
  const std::optional<Area> rect = RectOf(vm, args[0]);
  if (!rect || !args[1].IsObject()) return Value::Number(-1);
  // Alpha, red, green, blue: the order of the bits from the top.
  const char* mults[] = {"alphaMultiplier", "redMultiplier", "greenMultiplier", "blueMultiplier"};
  const char* offsets[] = {"alphaOffset", "redOffset", "greenOffset", "blueOffset"};
  double mul[4], add[4];
  for (int i = 0; i < 4; ++i) {
    mul[i] = vm.ToNumber(vm.GetMember(args[1], mults[i]));
    add[i] = vm.ToNumber(vm.GetMember(args[1], offsets[i]));
  }
  const Area a = rect->Clip(bmp->width, bmp->height);
  for (int y = a.y; y < a.y + a.h; ++y)
    for (int x = a.x; x < a.x + a.w; ++x) {
      const uint32_t argb = bmp->Get(x, y);
      uint32_t out = 0;
      for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        const double c = (argb >> shift & 255) * mul[i] + add[i];
        out |= static_cast<uint32_t>(std::isfinite(c) ? std::clamp(c, 0.0, 255.0) : 0) << shift;
      }
      bmp->Set(x, y, out);
    }
  return Value::Number(0);
}

// hitTest(firstPoint, alphaThreshold, second[, secondPoint, secondThreshold]):
// whether an opaque enough pixel of this bitmap, placed at firstPoint, lies
// under a point, a rectangle or an opaque enough pixel of another bitmap.
Value HitTest(Vm& vm, const Value& self, const Args& args) {
  BITMAP_OR_FAIL(3);
  const std::optional<Point> origin = PointOf(vm, args[0]);
  if (!origin) return Value::Number(-2);
  const uint32_t threshold = static_cast<uint32_t>(std::clamp(vm.ToInt32(args[1]), 0, 255));
  auto solid = [&](int x, int y) {
    return bmp->Contains(x, y) && (!bmp->transparent || bmp->At(x, y) >> 24 >= std::max(threshold, 1u));
  };
  if (Bitmap* other = Live(args[2])) {
    const std::optional<Point> at = PointOf(vm, args[3]);
    if (!at) return Value::Number(-2);
    const uint32_t otherThreshold = static_cast<uint32_t>(std::clamp(vm.ToInt32(args[4]), 0, 255));
    for (int y = 0; y < other->height; ++y)
      for (int x = 0; x < other->width; ++x) {
        const bool otherSolid = !other->transparent || other->At(x, y) >> 24 >= std::max(otherThreshold, 1u);
        if (otherSolid && solid(x + at->x - origin->x, y + at->y - origin->y)) return Value::Bool(true);
      }
    return Value::Bool(false);
  }
  if (!args[2].IsObject()) return Value::Number(-2);
  if (const std::optional<Area> rect = RectOf(vm, args[2])) {
    const Area a = Area{rect->x - origin->x, rect->y - origin->y, rect->w, rect->h}.Clip(bmp->width, bmp->height);
    for (int y = a.y; y < a.y + a.h; ++y)
      for (int x = a.x; x < a.x + a.w; ++x)
        if (solid(x, y)) return Value::Bool(true);
    return Value::Bool(false);
  }
  if (const std::optional<Point> p = PointOf(vm, args[2])) return Value::Bool(solid(p->x - origin->x, p->y - origin->y));
  return Value::Number(-2);
}

Value Clone(Vm& vm, const Value& self, const Args&) {
  Bitmap* bmp = Live(self);
  if (!bmp) return Value::Number(-1);
  const Value copy = NewBitmap(vm, bmp->width, bmp->height, bmp->transparent, 0);
  BitmapOf(copy)->pixels = bmp->pixels;
  return copy;
}

Value Dispose(Vm&, const Value& self, const Args&) {
  Bitmap* bmp = Live(self);
  if (!bmp) return Value::Number(-1);
  bmp->disposed = true;
  bmp->width = bmp->height = 0;
  std::vector<uint32_t>().swap(bmp->pixels);
  return Value();
}

#undef BITMAP_OR_FAIL

struct MethodEntry {
  const char* name;
  avm1::NativeFn fn;
};

const MethodEntry kMethods[] = {
    {"getPixel", [](Vm& vm, const Value& self, const Args& args) { return GetPixel(vm, self, args, false); }},
    {"getPixel32", [](Vm& vm, const Value& self, const Args& args) { return GetPixel(vm, self, args, true); }},
    {"setPixel", [](Vm& vm, const Value& self, const Args& args) { return SetPixel(vm, self, args, false); }},
    {"setPixel32", [](Vm& vm, const Value& self, const Args& args) { return SetPixel(vm, self, args, true); }},
    {"fillRect", FillRect},
    {"floodFill", FloodFill},
    {"scroll", Scroll},
    {"compare", Compare},
    {"threshold", Threshold},
    {"copyChannel", CopyChannel},
    {"copyPixels", CopyPixels},
    {"colorTransform", ColorTransformPixels},
    {"hitTest", HitTest},
    {"clone", Clone},
    {"dispose", Dispose},
};

// A size property: -1 once disposed.
avm1::NativeFn Size(int Bitmap::*side) {
  return [side](Vm&, const Value& self, const Args&) {
    Bitmap* bmp = Live(self);
    return Value::Number(bmp ? bmp->*side : -1);
  };
}

}  // namespace

void InstallBitmapData(Vm& vm) {
  avm1::Object* proto = vm.NewObject();
  for (const MethodEntry& m : kMethods) vm.DefineMethod(proto, m.name, m.fn);
  // Enumerable, as Flash Player lists them.
  vm.DefineAccessor(proto, "width", Size(&Bitmap::width), nullptr, 0);
  vm.DefineAccessor(proto, "height", Size(&Bitmap::height), nullptr, 0);
  vm.DefineAccessor(proto, "transparent", [](Vm&, const Value& self, const Args&) {
    Bitmap* bmp = Live(self);
    return bmp ? Value::Bool(bmp->transparent) : Value::Number(-1);
  }, nullptr, 0);
  vm.DefineAccessor(proto, "rectangle", [](Vm& vm, const Value& self, const Args&) {
    Bitmap* bmp = Live(self);
    return bmp ? NewRectangle(vm, 0, 0, bmp->width, bmp->height) : Value::Number(-1);
  }, nullptr, 0);

  avm1::Function* ctor = vm.NewNative([](Vm& vm, const Value& self, const Args& args) {
    avm1::Object* obj = self.ObjectOrNull();
    if (!obj || args.size() < 2) return Value();
    const bool transparent = args.size() < 3 || vm.ToBoolean(args[2]);
    const uint32_t fill = args.size() < 4 ? 0xFFFFFFFFu : Color(vm, args[3]);
    Allocate(vm, obj, vm.ToInt32(args[0]), vm.ToInt32(args[1]), transparent, fill);
    return Value();
  }, proto);
  const std::pair<const char*, int> kChannels[] = {{"RED_CHANNEL", 1}, {"GREEN_CHANNEL", 2}, {"BLUE_CHANNEL", 4}, {"ALPHA_CHANNEL", 8}};
  for (const auto& [name, flag] : kChannels) vm.DefineValue(ctor, name, Value::Number(flag), 0);
  vm.DefineValue(avm1::Package(vm, "flash.display"), "BitmapData", Value::Obj(ctor));
}

}  // namespace swf
