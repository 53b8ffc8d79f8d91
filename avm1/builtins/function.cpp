// Function.prototype: call and apply.
#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

// A missing, undefined or null `this` becomes the global object.
Value ThisArg(Vm& vm, const Args& args) { return args[0].IsNullish() ? Value::Obj(vm.Global()) : args[0]; }

}  // namespace

// The constructor ignores its arguments and returns a new plain object; Function's own chain then
// points at Function.prototype, so Function itself inherits call and apply.
void InstallFunction(Vm& vm) {
  Object* proto = vm.FunctionPrototype();
  Function* ctor = vm.DefineClass("Function", [](Vm& vm, const Value&, const Args&) {
    return Value::Obj(vm.NewObject());
  }, proto);
  ctor->proto = proto;
  vm.DefineMethod(proto, "call", [](Vm& vm, const Value& self, const Args& args) {
    // Arguments after the first pass through; with one or none the range is empty, so f.call(o, 1,
    // 2) runs f on o with 1 and 2.
    const std::vector<Value> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    return vm.Call(self, ThisArg(vm, args), Args(rest.data(), rest.size()));
  });
  vm.DefineMethod(proto, "apply", [](Vm& vm, const Value& self, const Args& args) {
    // Any object with a length passes its elements.
    std::vector<Value> list;
    if (ArrayObject* a = AsArray(args[1])) {
      for (const Value& v : a->items) list.push_back(v.Present());
    } else if (args[1].IsObject()) {
      const double n = vm.ToNumber(vm.GetMember(args[1], "length"));
      // A NaN length runs no iterations, the count stops at maxStack, and a non-object second
      // argument passes nothing.
      for (double i = 0; i < n && i < vm.limits().maxStack; ++i)
        list.push_back(vm.GetMember(args[1], vm.ToStr(Value::Number(i))));
    }
    return vm.Call(self, ThisArg(vm, args), Args(list.data(), list.size()));
  });
}

}  // namespace avm1
