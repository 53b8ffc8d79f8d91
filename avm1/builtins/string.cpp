// String: the constructor, String.fromCharCode and String.prototype. From
// SWF 6 strings are UTF-8 and methods count characters; before, bytes.
#include <algorithm>
#include <cmath>

#include "avm1/builtins/builtins.h"
#include "avm1/caseMap.h"
#include "avm1/text.h"

namespace avm1 {

namespace {

// A string as its methods index it: bytes before SWF 6, UTF-16 units after.
using Chars = std::vector<uint16_t>;

// Before SWF 6 each byte of the stored text is one unit, so a character written as two UTF-8 bytes
// counts as two.
Chars Decode(Vm& vm, const std::string& s) {
  if (vm.Version() >= 6) return ToUtf16(s);
  return Chars(s.begin(), s.end());
}

// The end is clamped to the size and an empty or reversed range gives the empty string; before SWF
// 6 each unit is narrowed back to one byte.
Value Encode(Vm& vm, const Chars& c, size_t from, size_t to) {
  to = std::min(to, c.size());
  if (from >= to) return vm.NewString("");
  if (vm.Version() >= 6) return vm.NewString(FromUtf16(c.data() + from, to - from));
  std::string out;
  for (size_t i = from; i < to; ++i) out.push_back(static_cast<char>(c[i]));
  return vm.NewString(std::move(out));
}

std::string ThisString(Vm& vm, const Value& self) {
  // A String box gives its stored value; any other this is converted as it stands.
  if (Object* o = self.ObjectOrNull(); o && o->kind == Kind::String) return vm.ToString(o->internal);
  return vm.ToString(self);
}

// An index or count: wrapped to 32 bits as Flash Player reads them.
double Integer(Vm& vm, const Value& v, double fallback) { return v.IsUndefined() ? fallback : vm.ToInt32(v); }

size_t ClampIndex(double d, size_t size) {
  return static_cast<size_t>(std::clamp(d, 0.0, static_cast<double>(size)));
}

// Returns the first match at or after from, or with last the final match starting at or before
// from; an empty what matches at from itself.
ptrdiff_t Find(const Chars& s, const Chars& what, size_t from, bool last) {
  if (what.size() > s.size()) return -1;
  if (last) {
    // Starting one above and testing i-- > 0 visits each start down to 0 without the unsigned
    // index wrapping; "abcabc" searched for "bc" from 10 starts at 4 and returns 4.
    for (size_t i = std::min(from, s.size() - what.size()) + 1; i-- > 0;)
      if (std::equal(what.begin(), what.end(), s.begin() + static_cast<ptrdiff_t>(i))) return static_cast<ptrdiff_t>(i);
    return -1;
  }
  for (size_t i = from; i + what.size() <= s.size(); ++i)
    if (std::equal(what.begin(), what.end(), s.begin() + static_cast<ptrdiff_t>(i))) return static_cast<ptrdiff_t>(i);
  return -1;
}

Value Split(Vm& vm, const Value& self, const Args& args) {
  const Chars s = Decode(vm, ThisString(vm, self));
  // From SWF 6 an undefined separator gives the whole string, whatever the
  // limit. SWF 5 splits at commas then, and not at all at the empty string.
  const bool swf5 = vm.Version() < 6;
  if (args[0].IsUndefined() && !swf5) return Value::Obj(vm.NewArray({Encode(vm, s, 0, s.size())}));
  // No limit means 4294967295, which never truncates, and a negative limit becomes 0, giving an
  // empty array.
  const double limit = args[1].IsUndefined() ? 4294967295.0 : std::max(0, vm.ToInt32(args[1]));
  const Chars sep = Decode(vm, args[0].IsUndefined() ? "," : vm.ToString(args[0]));
  std::vector<Value> parts;
  if (sep.empty() && swf5) {
    parts.push_back(Encode(vm, s, 0, s.size()));
  } else if (sep.empty()) {
    // With an empty separator SWF 6 makes one element per unit, so "ab" splits into "a" and "b".
    for (size_t i = 0; i < s.size(); ++i) parts.push_back(Encode(vm, s, i, i + 1));
  } else {
    size_t start = 0;
    // Pieces between matches are kept even when empty: ",a," split at "," gives "", "a" and "".
    for (ptrdiff_t at; (at = Find(s, sep, start, false)) >= 0; start = static_cast<size_t>(at) + sep.size())
      parts.push_back(Encode(vm, s, start, static_cast<size_t>(at)));
    parts.push_back(Encode(vm, s, start, s.size()));
  }
  // The limit cuts the finished list, so the whole string is still scanned.
  if (limit < static_cast<double>(parts.size())) parts.resize(static_cast<size_t>(limit));
  return Value::Obj(vm.NewArray(std::move(parts)));
}

}  // namespace

void InstallString(Vm& vm) {
  Object* proto = vm.NewObject();
  Function* ctor = vm.DefineClass("String", [](Vm& vm, const Value& self, const Args& args) {
    const Value s = args.size() ? Value::String(vm.ToStr(args[0])) : vm.NewString("");
    Object* o = self.ObjectOrNull();
    // Only a still-plain object whose prototype is String's registered one becomes a box; any
    // other call gets the primitive string back.
    if (o && o->kind == Kind::Plain && o->proto == vm.Prototype("String")) {
      o->kind = Kind::String;
      o->internal = s;
      return Value();
    }
    return s;
  }, proto);
  vm.DefineMethod(ctor, "fromCharCode", [](Vm& vm, const Value&, const Args& args) {
    // Flash Player's strings end at a NUL, so a 0 ends this one.
    Chars c;
    for (const Value& v : args) {
      // Each code keeps its low 16 bits, so 65601 gives 65 ("A"), and the NUL test comes after
      // masking, so 65536 ends the string too; before SWF 6 Encode keeps only the low byte.
      const auto unit = static_cast<uint16_t>(vm.ToInt32(v) & 0xFFFF);
      if (unit == 0) break;
      c.push_back(unit);
    }
    return Encode(vm, c, 0, c.size());
  });
  // toString and valueOf share one function, which also converts a this that is not a String box.
  const NativeFn value = [](Vm& vm, const Value& self, const Args&) { return vm.NewString(ThisString(vm, self)); };
  vm.DefineMethod(proto, "toString", value);
  vm.DefineMethod(proto, "valueOf", value);
  vm.DefineMethod(proto, "charAt", [](Vm& vm, const Value& self, const Args& args) {
    const Chars s = Decode(vm, ThisString(vm, self));
    // The index wraps to 32 bits; anything outside the string gives the empty string.
    const double i = vm.ToInt32(args[0]);
    if (i < 0 || i >= static_cast<double>(s.size())) return vm.NewString("");
    return Encode(vm, s, static_cast<size_t>(i), static_cast<size_t>(i) + 1);
  });
  vm.DefineMethod(proto, "charCodeAt", [](Vm& vm, const Value& self, const Args& args) {
    const Chars s = Decode(vm, ThisString(vm, self));
    const double i = vm.ToInt32(args[0]);
    // A negative index gives NaN in every version.
    if (i < 0) return Value::Number(NAN);
    if (i >= static_cast<double>(s.size())) return Value::Number(vm.Version() < 6 ? 0 : NAN);  // SWF 5 reads the NUL
    return Value::Number(s[static_cast<size_t>(i)]);
  });
  vm.DefineMethod(proto, "concat", [](Vm& vm, const Value& self, const Args& args) {
    std::string out = ThisString(vm, self);
    for (const Value& v : args) out += vm.ToString(v);
    return vm.NewString(std::move(out));
  });
  const auto indexOf = [](bool last) {
    // The start wraps to 32 bits; past the end nothing is found.
    return [last](Vm& vm, const Value& self, const Args& args) {
      if (args.size() == 0) return Value();
      const Chars s = Decode(vm, ThisString(vm, self));
      const Chars what = Decode(vm, vm.ToString(args[0]));
      // An omitted start is 0 for indexOf and the length for lastIndexOf; after the two early
      // exits it is clamped into 0..size, so "abc".indexOf("", 3) returns 3.
      double from = args[1].IsUndefined() ? (last ? static_cast<double>(s.size()) : 0) : vm.ToInt32(args[1]);
      if (last && from < 0) return Value::Number(-1);
      if (!last && from > static_cast<double>(s.size())) return Value::Number(-1);
      from = std::clamp(from, 0.0, static_cast<double>(s.size()));
      return Value::Number(static_cast<double>(Find(s, what, static_cast<size_t>(from), last)));
    };
  };
  vm.DefineMethod(proto, "indexOf", indexOf(false));
  vm.DefineMethod(proto, "lastIndexOf", indexOf(true));
  vm.DefineMethod(proto, "slice", [](Vm& vm, const Value& self, const Args& args) {
    // With no argument slice gives undefined; negative ends count from the end, so
    // "hello".slice(-3) takes 2 to 5, "llo".
    if (args.size() == 0) return Value();
    const Chars s = Decode(vm, ThisString(vm, self));
    const double n = static_cast<double>(s.size());
    double from = Integer(vm, args[0], 0), to = Integer(vm, args[1], n);
    if (from < 0) from += n;
    if (to < 0) to += n;
    const size_t a = ClampIndex(from, s.size()), b = ClampIndex(to, s.size());
    return a < b ? Encode(vm, s, a, b) : vm.NewString("");
  });
  vm.DefineMethod(proto, "substring", [](Vm& vm, const Value& self, const Args& args) {
    if (args.size() == 0) return Value();
    const Chars s = Decode(vm, ThisString(vm, self));
    size_t a = ClampIndex(Integer(vm, args[0], 0), s.size());
    size_t b = ClampIndex(Integer(vm, args[1], static_cast<double>(s.size())), s.size());
    // Negatives clamp to 0 and reversed ends swap, so "hello".substring(4, 1) gives "ell".
    if (a > b) std::swap(a, b);
    return Encode(vm, s, a, b);
  });
  vm.DefineMethod(proto, "substr", [](Vm& vm, const Value& self, const Args& args) {
    if (args.size() == 0) return Value();
    const Chars s = Decode(vm, ThisString(vm, self));
    const double n = static_cast<double>(s.size());
    double from = Integer(vm, args[0], 0);
    if (from < 0) from += n;
    const size_t a = ClampIndex(from, s.size());
    double length = Integer(vm, args[1], n);
    // A negative length counts back from the end, and Flash Player gives
    // nothing where that reaches the last character.
    if (length < 0) {
      // Tracing "hello": substr(0, -1) makes the length 4 and gives "hell", while substr(1, -1)
      // reaches index 5, the end, and gives the empty string.
      length += n;
      if (static_cast<double>(a) + length >= n) return vm.NewString("");
    }
    if (length <= 0) return vm.NewString("");
    // The length is clamped to the units left after the start.
    return Encode(vm, s, a, a + ClampIndex(length, s.size() - a));
  });
  vm.DefineMethod(proto, "split", Split);
  const auto changeCase = [](bool upper) {
    return [upper](Vm& vm, const Value& self, const Args&) {
      Chars s = Decode(vm, ThisString(vm, self));
      // Before SWF 6 the units are bytes, and stay bytes.
      const uint16_t most = vm.Version() >= 6 ? 0xFFFF : 0xFF;
      // A unit whose mapping lies above the limit is left unchanged rather than narrowed.
      for (uint16_t& c : s) {
        const uint16_t mapped = upper ? ToUpperUnit(c) : ToLowerUnit(c);
        if (mapped <= most) c = mapped;
      }
      return Encode(vm, s, 0, s.size());
    };
  };
  vm.DefineMethod(proto, "toUpperCase", changeCase(true));
  vm.DefineMethod(proto, "toLowerCase", changeCase(false));
}

}  // namespace avm1
