// Math: the functions and constants. random() draws from the VM's own
// generator, so runs repeat.
#include <algorithm>
#include <cmath>
#include <vector>

#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

// The first `converted` arguments, in order: Flash Player converts one more
// than a one-argument function reads. A missing one is NaN, whatever the
// version.
std::vector<double> Numbers(Vm& vm, const Args& args, size_t converted) {
  std::vector<double> out(converted, NAN);
  for (size_t i = 0; i < converted && i < args.size(); ++i) out[i] = vm.ToNumber(args[i]);
  return out;
}

template <double (*F)(double)>
Value Unary(Vm& vm, const Value&, const Args& args) {
  return Value::Number(F(Numbers(vm, args, 2)[0]));
}

template <double (*F)(double, double)>
Value Binary(Vm& vm, const Value&, const Args& args) {
  const std::vector<double> n = Numbers(vm, args, 2);
  return Value::Number(F(n[0], n[1]));
}

double Round(double d) { return std::floor(d + 0.5); }

}  // namespace

void InstallMath(Vm& vm) {
  Object* math = vm.NewObject();
  vm.DefineValue(vm.Global(), "Math", Value::Obj(math));
  const struct { const char* name; double value; } kConstants[] = {
      {"E", 2.718281828459045}, {"LN10", 2.302585092994046}, {"LN2", 0.6931471805599453},
      {"LOG10E", 0.4342944819032518}, {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
      {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
  for (const auto& c : kConstants) vm.DefineValue(math, c.name, Value::Number(c.value), kDontEnum | kDontDelete | kReadOnly);
  const struct { const char* name; NativeFn fn; } kFunctions[] = {
      {"abs", Unary<std::fabs>}, {"acos", Unary<std::acos>}, {"asin", Unary<std::asin>},
      {"atan", Unary<std::atan>}, {"ceil", Unary<std::ceil>}, {"cos", Unary<std::cos>},
      {"exp", Unary<std::exp>}, {"floor", Unary<std::floor>}, {"log", Unary<std::log>},
      {"round", Unary<Round>}, {"sin", Unary<std::sin>}, {"sqrt", Unary<std::sqrt>},
      {"tan", Unary<std::tan>},
  };
  for (const auto& f : kFunctions) vm.DefineMethod(math, f.name, f.fn);
  vm.DefineMethod(math, "atan2", Binary<std::atan2>);
  vm.DefineMethod(math, "pow", Binary<std::pow>);
  // No argument gives the identity (Infinity for min); one alone gives NaN.
  // Only the first two arguments count.
  const auto extreme = [](bool max) {
    return [max](Vm& vm, const Value&, const Args& args) {
      double r = max ? -INFINITY : INFINITY;
      for (const double d : Numbers(vm, args, args.size() == 0 ? 0 : 2)) {
        if (std::isnan(d)) return Value::Number(NAN);
        r = max ? std::max(r, d) : std::min(r, d);
      }
      return Value::Number(r);
    };
  };
  vm.DefineMethod(math, "max", extreme(true));
  vm.DefineMethod(math, "min", extreme(false));
  vm.DefineMethod(math, "random", [](Vm& vm, const Value&, const Args& args) {
    Numbers(vm, args, std::min<size_t>(args.size(), 2));  // converted, as Flash Player does, and unused
    return Value::Number(static_cast<double>(vm.NextRandom() >> 8) / 16777216.0);
  });
}

}  // namespace avm1
