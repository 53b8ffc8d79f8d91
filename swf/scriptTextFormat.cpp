// TextFormat for scripts, and the TextField methods that read and write a
// field's formats through it. A TextFormat holds each setting or null (not
// set); values are coerced as they are set, the way Flash Player keeps them.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "avm1/vm.h"
#include "swf/scriptClip.h"
#include "swf/scriptText.h"

namespace swf {

using avm1::Args;
using avm1::Value;
using avm1::Vm;

namespace {

// In the order the constructor takes them, then the rest.
enum Setting {
  // The position of each setting indexes values and kSettingNames. The first thirteen, font
  // through leading, are the constructor's argument positions.
  kFont, kSize, kColor, kBold, kItalic, kUnderline, kUrl, kTarget, kAlign, kLeftMargin, kRightMargin, kIndent,
  kLeading, kBlockIndent, kBullet, kKerning, kLetterSpacing, kTabStops, kDisplay, kSettings,
};
// kLeading is 12, so the constructor reads at most 13 arguments.
constexpr int kConstructorArgs = kLeading + 1;
constexpr size_t kMaxFontName = 64;  // longer names are cut

// Must list the 19 names in Setting's order, since Find returns the index straight as a Setting.
const char* const kSettingNames[kSettings] = {
    "font", "size", "color", "bold", "italic", "underline", "url", "target", "align", "leftMargin",
    "rightMargin", "indent", "leading", "blockIndent", "bullet", "kerning", "letterSpacing", "tabStops", "display"};

// A TextAlign value is used directly as an index here, in both Describe and Apply.
const char* const kAlignNames[] = {"left", "right", "center", "justify"};  // TextAlign's order

// Holds each setting as a Value, with Null meaning unset, and answers the setting names as
// computed properties.
class TextFormatObject final : public avm1::Object {
 public:
  explicit TextFormatObject(avm1::Object* prototype) : Object(prototype, avm1::Kind::Host) {
    std::fill(std::begin(values), std::end(values), Value::Null());
  }

  bool GetNative(Vm& vm, avm1::Str* key, Value& out) override {
    const int s = Find(vm, key);
    if (s < 0) return false;
    out = s == kDisplay && values[s].IsNull() ? vm.NewString("block") : values[s];  // never set
    return true;
  }

  bool SetNative(Vm& vm, avm1::Str* key, const Value& v) override {
    const int s = Find(vm, key);
    if (s < 0) return false;
    // Property writes round differently from the constructor; see Given.
    Set(vm, s, v, Given::ToProperty);
    return true;
  }

  // Values can refer to heap strings and arrays, so each one is marked to keep it alive.
  void Trace(avm1::Marker& m) override {
    Object::Trace(m);
    for (const Value& v : values) m.Mark(v);
  }

  // How a value came: the constructor and the properties round numbers differently.
  enum class Given { ToConstructor, ToProperty };

  // Coerces `v` as the setting keeps it; null or undefined unsets it
  // (but for align, and for display, which is always one of its three names).
  void Set(Vm& vm, int s, const Value& v, Given how) {
    if (v.IsNullish() && s != kDisplay) {
      if (s != kAlign) values[s] = Value::Null();  // align keeps its name, as it does for one it does not know
      return;
    }
    switch (s) {
      case kFont: {
        std::string name = vm.ToString(v);
        // A 70-character name keeps its first 64 bytes.
        if (name.size() > kMaxFontName) name.resize(kMaxFontName);
        values[s] = vm.NewString(std::move(name));
        break;
      }
      case kUrl: case kTarget: values[s] = vm.NewString(vm.ToString(v)); break;
      case kSize: case kLeftMargin: case kRightMargin: case kIndent: case kLeading: case kBlockIndent: {
        if (how == Given::ToConstructor) {  // cut toward zero
          // new TextFormat("a", 12.7) keeps 12, and -3.5 keeps -3.
          values[s] = Value::Number(vm.ToInt32(v));
          break;
        }
        // Set afterwards: rounded half to even, and margins never below 0.
        const double n = std::nearbyint(vm.ToNumber(v));
        // With round-half-even, 2.5 gives 2 and 3.5 gives 4. NaN and infinities give 0, and other
        // values are clamped to the int32 range. A margin of -5 then becomes 0.
        const double whole = std::isfinite(n) ? std::clamp(n, -2147483648.0, 2147483647.0) : 0;
        values[s] = Value::Number(s == kLeftMargin || s == kRightMargin ? std::max(0.0, whole) : whole);
        break;
      }
      // Stored unsigned, so -1 gives 4294967295.
      case kColor: values[s] = Value::Number(static_cast<uint32_t>(vm.ToInt32(v))); break;
      case kLetterSpacing: {
        const double n = vm.ToNumber(v);
        // Fractions are kept; NaN and infinities become 0.
        values[s] = Value::Number(std::isfinite(n) ? n : 0);
        break;
      }
      case kBold: case kItalic: case kUnderline: case kBullet: case kKerning:
        values[s] = Value::Bool(vm.ToBoolean(v));
        break;
      case kAlign: {
        std::string name = vm.ToString(v);
        // "CENTER" is stored as "center"; a name not in kAlignNames leaves the earlier value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* known : kAlignNames)
          if (name == known) values[s] = vm.NewString(name);
        break;
      }
      case kTabStops: {
        // A non-array value leaves the earlier stops. Each stop is converted with ToInt32 into a
        // new array.
        auto* array = dynamic_cast<avm1::ArrayObject*>(v.ObjectOrNull());
        if (!array) break;
        std::vector<Value> stops;
        for (const Value& stop : array->items) stops.push_back(Value::Number(vm.ToInt32(stop)));
        values[s] = Value::Obj(vm.NewArray(std::move(stops)));
        break;
      }
      case kDisplay: {
        // Anything but "inline" or "none", null included, is stored as "block".
        const std::string name = v.IsNullish() ? "" : vm.ToString(v);
        values[s] = vm.NewString(name == "inline" || name == "none" ? name : "block");
        break;
      }
    }
  }

  Value values[kSettings];

 private:
  // A linear search by key pointer; -1 tells the callers to fall back to ordinary properties.
  static int Find(Vm& vm, avm1::Str* key) {
    for (int s = 0; s < kSettings; ++s)
      if (vm.Key(kSettingNames[s]) == key) return s;
    return -1;
  }
};

double Rgb(Rgba c) { return c.r << 16 | c.g << 8 | c.b; }

// A field's format as a script sees it.
void Describe(Vm& vm, const TextFormat& f, TextFormatObject& out) {
  Value* v = out.values;
  v[kFont] = vm.NewString(f.font);
  v[kSize] = Value::Number(f.size);
  v[kColor] = Value::Number(Rgb(f.colour));
  v[kBold] = Value::Bool(f.bold);
  v[kItalic] = Value::Bool(f.italic);
  v[kUnderline] = Value::Bool(f.underline);
  v[kUrl] = vm.NewString(f.url);
  v[kTarget] = vm.NewString(f.target);
  v[kAlign] = vm.NewString(kAlignNames[static_cast<int>(f.align)]);
  // Paragraph spacing is kept in whole pixels.
  v[kLeftMargin] = Value::Number(std::trunc(f.leftMargin));
  v[kRightMargin] = Value::Number(std::trunc(f.rightMargin));
  v[kIndent] = Value::Number(std::trunc(f.indent));
  v[kLeading] = Value::Number(std::trunc(f.leading));
  v[kBlockIndent] = Value::Number(std::trunc(f.blockIndent));
  v[kBullet] = Value::Bool(f.bullet);
  v[kKerning] = Value::Bool(f.kerning);
  v[kLetterSpacing] = Value::Number(f.letterSpacing);
  v[kTabStops] = Value::Obj(vm.NewArray());
}

// The settings `from` has, written over `f`.
void Apply(Vm& vm, const TextFormatObject& from, TextFormat& f) {
  const Value* v = from.values;
  const auto number = [&](int s, double& out, double low) {
    if (!v[s].IsNull()) out = std::max(low, vm.ToNumber(v[s]));
  };
  const auto flag = [&](int s, bool& out) {
    if (!v[s].IsNull()) out = vm.ToBoolean(v[s]);
  };
  if (!v[kFont].IsNull()) f.font = vm.ToString(v[kFont]);
  number(kSize, f.size, 0);
  if (!v[kColor].IsNull()) {
    const uint32_t rgb = static_cast<uint32_t>(vm.ToNumber(v[kColor]));
    // Only the low 24 bits of the colour are used, and alpha is set to 255.
    f.colour = Rgba{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
  }
  flag(kBold, f.bold);
  flag(kItalic, f.italic);
  flag(kUnderline, f.underline);
  if (!v[kUrl].IsNull()) f.url = vm.ToString(v[kUrl]);
  if (!v[kTarget].IsNull()) f.target = vm.ToString(v[kTarget]);
  if (!v[kAlign].IsNull()) {
    const std::string name = vm.ToString(v[kAlign]);
    // A name that is not known leaves f.align unchanged.
    for (size_t i = 0; i < std::size(kAlignNames); ++i)
      if (name == kAlignNames[i]) f.align = static_cast<TextAlign>(i);
  }
  number(kLeftMargin, f.leftMargin, 0);
  number(kRightMargin, f.rightMargin, 0);
  number(kIndent, f.indent, -1e9);
  number(kLeading, f.leading, -1e9);
  number(kBlockIndent, f.blockIndent, 0);
  flag(kBullet, f.bullet);
  flag(kKerning, f.kerning);
  number(kLetterSpacing, f.letterSpacing, -1e9);
}

TextFormatObject* NewTextFormat(Vm& vm) {
  return vm.heap().New<TextFormatObject>(vm.Prototype("TextFormat"));
}

// Returns null when self is not a clip, when Current() gives none, or when the clip has no
// display; the field pointer itself can also be null.
TextField* FieldOf(const Value& self) {
  auto* object = dynamic_cast<ClipObject*>(self.ObjectOrNull());
  object = object ? object->Current() : nullptr;
  return object && object->display() ? object->display()->field.get() : nullptr;
}

// The characters a getTextFormat or setTextFormat call names with `count`
// arguments: all of them, one index, or [begin, end).
struct Range {
  // A half-open range of indices into the styled text.
  size_t begin = 0, end = 0;
};

// Each index goes through ToInt32 and is clamped to [0, length]. With length 10: no index gives
// [0,10), (3) gives [3,4), (12) gives [10,10), and (5,2) gives [5,5). The last two are empty.
Range RangeOf(Vm& vm, const Args& args, size_t count, size_t length) {
  const auto at = [&](const Value& v) { return static_cast<size_t>(std::clamp<double>(vm.ToInt32(v), 0, static_cast<double>(length))); };
  if (count == 0) return {0, length};
  if (count == 1) {
    const size_t i = at(args[0]);
    return {i, std::min(i + 1, length)};
  }
  const size_t begin = at(args[0]);
  return {begin, std::max(begin, at(args[1]))};
}

Value GetTextFormat(Vm& vm, const Value& self, const Args& args) {
  TextField* field = FieldOf(self);
  if (!field) return Value();
  const StyledText& text = field->Styled();
  // Only the first two arguments are read as range bounds.
  const Range range = RangeOf(vm, args, std::min<size_t>(args.size(), 2), text.text.size());
  TextFormatObject* out = NewTextFormat(vm);
  // An empty range gives a format with every setting null, so display reads "block".
  if (range.begin >= range.end) return Value::Obj(out);
  // out is rooted because the allocations in the loop may start a collection.
  Vm::TempRoots keep(vm, {Value::Obj(out)});
  // What every span in the range agrees on; null where they differ.
  bool first = true;
  for (const TextSpan& span : text.spans) {
    if (span.end <= range.begin || span.start >= range.end) continue;
    TextFormatObject* one = NewTextFormat(vm);
    Vm::TempRoots keepOne(vm, {Value::Obj(one)});
    Describe(vm, span.format, *one);
    for (int s = 0; s < kSettings; ++s) {
      if (first) out->values[s] = one->values[s];
      else if (s != kTabStops && !vm.StrictEquals(out->values[s], one->values[s])) out->values[s] = Value::Null();
    }
    first = false;
  }
  // Reset to null so that display reads "block".
  out->values[kDisplay] = Value::Null();
  return Value::Obj(out);
}

Value SetTextFormat(Vm& vm, const Value& self, const Args& args) {
  TextField* field = FieldOf(self);
  if (!field || args.size() == 0) return Value();
  // The format is the argument after up to two indices: (fmt) formats everything, (3, fmt) one
  // character, and (2, 5, fmt) the range [2,5).
  const size_t count = std::min<size_t>(args.size() - 1, 2);
  auto* format = dynamic_cast<TextFormatObject*>(args[count].ObjectOrNull());
  if (!format) return Value();
  const StyledText& text = field->Styled();
  const Range range = RangeOf(vm, args, count, text.text.size());
  // The pieces are collected first, so SetFormat never changes the spans that `text` refers to
  // while they are being walked.
  std::vector<TextSpan> pieces;
  for (const TextSpan& span : text.spans) {
    // Each span is clipped to the range. A piece keeps the span's other settings and takes only
    // those the format sets.
    const size_t begin = std::max(span.start, range.begin), end = std::min(span.end, range.end);
    if (begin >= end) continue;
    TextSpan piece{begin, end, span.format};
    Apply(vm, *format, piece.format);
    pieces.push_back(piece);
  }
  for (const TextSpan& piece : pieces) field->SetFormat(piece.start, piece.end, piece.format);
  return Value();
}

}  // namespace

void InstallTextFormat(Vm& vm, avm1::Object* textPrototype) {
  avm1::Object* proto = vm.NewObject();
  // self is ignored, so a fresh object is always returned. Arguments fill settings by position,
  // and unset ones stay null.
  vm.DefineClass("TextFormat", [](Vm& vm, const Value&, const Args& args) {
    TextFormatObject* made = NewTextFormat(vm);
    Vm::TempRoots keep(vm, {Value::Obj(made)});
    for (int s = 0; s < kConstructorArgs && static_cast<size_t>(s) < args.size(); ++s) made->Set(vm, s, args[s], TextFormatObject::Given::ToConstructor);
    return Value::Obj(made);
  }, proto);
  vm.DefineMethod(textPrototype, "getTextFormat", GetTextFormat);
  vm.DefineMethod(textPrototype, "setTextFormat", SetTextFormat);
  vm.DefineMethod(textPrototype, "getNewTextFormat", [](Vm& vm, const Value& self, const Args&) {
    TextField* field = FieldOf(self);
    if (!field) return Value();
    TextFormatObject* out = NewTextFormat(vm);
    // Describes the format the field gives to new text.
    Describe(vm, field->DefaultFormat(), *out);
    return Value::Obj(out);
  });
  vm.DefineMethod(textPrototype, "setNewTextFormat", [](Vm& vm, const Value& self, const Args& args) {
    TextField* field = FieldOf(self);
    auto* format = dynamic_cast<TextFormatObject*>(args[0].ObjectOrNull());
    if (!field || !format) return Value();
    // Starts from a copy of the current default, so settings the format leaves null keep their
    // values.
    TextFormat f = field->DefaultFormat();
    Apply(vm, *format, f);
    field->SetDefaultFormat(f);
    return Value();
  });
}

}  // namespace swf
