// flash.geom.ColorTransform: four multipliers and four offsets kept as
// native state, read and written through accessors on the prototype, so a
// script class extending it keeps them too.
#include <array>
#include <memory>
#include <string>

#include "avm1/builtins/builtins.h"
#include "avm1/conversions.h"

namespace avm1 {

namespace {

// Multipliers then offsets, each red, green, blue, alpha.
struct ColorTransform final : NativeState {
  std::array<double, 8> v = {1, 1, 1, 1, 0, 0, 0, 0};
  size_t Bytes() const override { return sizeof(ColorTransform); }
};

enum Channel { kRedMul, kGreenMul, kBlueMul, kAlphaMul, kRedOff, kGreenOff, kBlueOff, kAlphaOff };
constexpr const char* kNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                  "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

ColorTransform* StateOf(const Value& v) {
  Object* o = v.ObjectOrNull();
  return o ? dynamic_cast<ColorTransform*>(o->state.get()) : nullptr;
}

NativeFn Getter(Channel c) {
  return [c](Vm&, const Value& self, const Args&) {
    ColorTransform* ct = StateOf(self);
    return ct ? Value::Number(ct->v[c]) : Value();
  };
}

NativeFn Setter(Channel c) {
  return [c](Vm& vm, const Value& self, const Args& args) {
    if (ColorTransform* ct = StateOf(self)) ct->v[c] = vm.ToNumber(args[0]);
    return Value();
  };
}

int32_t Byte(double d) { return DoubleToInt32(d) & 0xFF; }

}  // namespace

void InstallGeom(Vm& vm) {
  Object* proto = vm.NewObject();
  Function* ctor = vm.NewNative([](Vm& vm, const Value& self, const Args& args) {
    Object* obj = self.ObjectOrNull();
    if (!obj) return Value();
    auto ct = std::make_unique<ColorTransform>();
    for (size_t i = 0; i < args.size() && i < ct->v.size(); ++i) ct->v[i] = vm.ToNumber(args[i]);
    vm.heap().Charge(sizeof(ColorTransform));
    obj->state = std::move(ct);
    return Value();
  }, proto);
  vm.DefineValue(Package(vm, "flash.geom"), "ColorTransform", Value::Obj(ctor));
  // Enumerable, in Flash Player's order.
  for (Channel c : {kAlphaMul, kRedMul, kGreenMul, kBlueMul, kAlphaOff, kRedOff, kGreenOff, kBlueOff})
    vm.DefineAccessor(proto, kNames[c], Getter(c), Setter(c), 0);
  vm.DefineAccessor(proto, "rgb", [](Vm&, const Value& self, const Args&) {
    ColorTransform* ct = StateOf(self);
    if (!ct) return Value();
    return Value::Number(Byte(ct->v[kRedOff]) << 16 | Byte(ct->v[kGreenOff]) << 8 | Byte(ct->v[kBlueOff]));
  }, [](Vm& vm, const Value& self, const Args& args) {
    // A plain colour: the offsets carry it and the colour multipliers go to 0.
    if (ColorTransform* ct = StateOf(self)) {
      const int32_t rgb = vm.ToInt32(args[0]);
      ct->v[kRedMul] = ct->v[kGreenMul] = ct->v[kBlueMul] = 0;
      ct->v[kRedOff] = rgb >> 16 & 0xFF;
      ct->v[kGreenOff] = rgb >> 8 & 0xFF;
      ct->v[kBlueOff] = rgb & 0xFF;
    }
    return Value();
  }, 0);
  // this = this after second: second's offsets scale by this's multipliers.
  vm.DefineMethod(proto, "concat", [](Vm&, const Value& self, const Args& args) {
    ColorTransform* ct = StateOf(self);
    const ColorTransform* second = StateOf(args[0]);
    if (!ct || !second) return Value();
    for (size_t i = 0; i < 4; ++i) {
      ct->v[4 + i] += ct->v[i] * second->v[4 + i];
      ct->v[i] *= second->v[i];
    }
    return Value();
  }, 0);
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) {
    std::string out = "(";
    for (size_t i = 0; i < 8; ++i) {
      if (i) out += ", ";
      out += std::string(kNames[i]) + "=" + vm.ToString(vm.GetMember(self, kNames[i]));
    }
    return vm.NewString(out + ")");
  }, 0);
}

}  // namespace avm1
