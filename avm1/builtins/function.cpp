// Function.prototype: call and apply.
#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

// A missing or null `this` becomes undefined, as Flash Player passes it.
Value ThisArg(const Args& args) { return args.size() > 0 && !args[0].IsNull() ? args[0] : Value(); }

}  // namespace

void InstallFunction(Vm& vm) {
  Object* proto = vm.FunctionPrototype();
  Function* ctor = vm.DefineClass("Function", [](Vm& vm, const Value&, const Args&) {
    return Value::Obj(vm.NewObject());
  }, proto);
  ctor->proto = proto;
  vm.DefineMethod(proto, "call", [](Vm& vm, const Value& self, const Args& args) {
    const std::vector<Value> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    return vm.Call(self, ThisArg(args), Args(rest.data(), rest.size()));
  });
  vm.DefineMethod(proto, "apply", [](Vm& vm, const Value& self, const Args& args) {
    std::vector<Value> list;
    if (ArrayObject* a = AsArray(args[1])) list = a->items;
    return vm.Call(self, ThisArg(args), Args(list.data(), list.size()));
  });
}

}  // namespace avm1
