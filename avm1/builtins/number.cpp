// Number and Boolean: constructors, boxed values, Number.prototype.toString(radix).
#include <cfloat>
#include <cmath>

#include "avm1/builtins/builtins.h"
#include "avm1/conversions.h"

namespace avm1 {

namespace {

// The primitive of a boxed value of `kind`, or `self` itself.
Value Primitive(const Value& self, Kind kind) {
  // Only an object of the matching kind gives up its stored primitive, so Number's valueOf on a
  // Boolean box returns the box itself.
  if (Object* o = self.ObjectOrNull(); o && o->kind == kind) return o->internal;
  return self;
}

// A constructor that boxes when `new` made the object and converts otherwise.
NativeFn Boxing(Kind kind, const char* className, Value (*convert)(Vm&, const Args&)) {
  // The conversion always runs; only a still-plain object whose prototype is exactly the class's
  // registered one becomes a box, so a subclass instance with its own prototype, or a plain call,
  // gets the primitive back instead.
  return [=](Vm& vm, const Value& self, const Args& args) {
    const Value v = convert(vm, args);
    Object* o = self.ObjectOrNull();
    if (o && o->kind == Kind::Plain && o->proto == vm.Prototype(className)) {
      o->kind = kind;
      o->internal = v;
      return Value();
    }
    return v;
  };
}

std::string ToRadix(double d, int radix) {
  // Radix 10 and non-finite values use the usual formatting; other radixes print the truncated
  // integer part alone, so 255.9 in radix 16 gives "ff" and -10 in radix 2 gives "-1010".
  if (!std::isfinite(d) || radix == 10) return NumberToString(d);
  const bool negative = d < 0;
  uint64_t n = static_cast<uint64_t>(std::fabs(std::trunc(d)));
  std::string out;
  // A do-while, so that zero still yields the digit 0.
  do {
    out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % static_cast<uint64_t>(radix)]);
    n /= static_cast<uint64_t>(radix);
  } while (n);
  return negative ? "-" + out : out;
}

}  // namespace

void InstallNumber(Vm& vm) {
  Object* proto = vm.NewObject();
  Function* ctor = vm.DefineClass("Number", Boxing(Kind::Number, "Number", [](Vm& vm, const Args& args) {
    return Value::Number(args.size() ? vm.ToNumber(args[0]) : 0);
  }), proto);
  const struct { const char* name; double value; } kConstants[] = {
      {"MAX_VALUE", DBL_MAX}, {"MIN_VALUE", 4.9406564584124654e-324}, {"NaN", NAN},
      {"NEGATIVE_INFINITY", -INFINITY}, {"POSITIVE_INFINITY", INFINITY}};
  // The constants sit on the constructor, not on the prototype, and are flagged hidden from
  // enumeration, undeletable and read-only.
  for (const auto& c : kConstants) vm.DefineValue(ctor, c.name, Value::Number(c.value), kDontEnum | kDontDelete | kReadOnly);
  vm.DefineMethod(proto, "valueOf", [](Vm&, const Value& self, const Args&) { return Primitive(self, Kind::Number); });
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args& args) {
    const double d = vm.ToNumber(Primitive(self, Kind::Number));
    // An undefined radix means 10, and a radix outside 2 to 36, such as 37, falls back to decimal
    // instead of failing.
    int radix = args[0].IsUndefined() ? 10 : vm.ToInt32(args[0]);
    if (radix < 2 || radix > 36) radix = 10;
    return vm.NewString(ToRadix(d, radix));
  });
}

void InstallBoolean(Vm& vm) {
  Object* proto = vm.NewObject();
  const NativeFn box = Boxing(Kind::Boolean, "Boolean", [](Vm& vm, const Args& args) {
    return Value::Bool(args.size() && vm.ToBoolean(args[0]));
  });
  // Called as a function with no argument, Boolean() gives undefined.
  vm.DefineClass("Boolean", [box](Vm& vm, const Value& self, const Args& args) {
    // Constructing still boxes, so new Boolean() holds false.
    return args.size() == 0 && !vm.Constructing(self) ? Value() : box(vm, self, args);
  }, proto);
  vm.DefineMethod(proto, "valueOf", [](Vm&, const Value& self, const Args&) { return Primitive(self, Kind::Boolean); });
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) {
    return vm.NewString(vm.ToBoolean(Primitive(self, Kind::Boolean)) ? "true" : "false");
  });
}

}  // namespace avm1
