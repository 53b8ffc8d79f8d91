// Error: a message and a name; toString gives the message.
#include "avm1/builtins/builtins.h"

namespace avm1 {

void InstallError(Vm& vm) {
  Object* proto = vm.NewObject();
  vm.DefineClass("Error", [](Vm& vm, const Value& self, const Args& args) {
    // Only a defined first argument sets an own "message". Without it, the "Error" text from the
    // prototype shows through.
    if (Object* o = self.ObjectOrNull(); o && !args[0].IsUndefined()) vm.SetMember(self, "message", args[0]);
    return Value();
  }, proto);
  vm.DefineValue(proto, "message", vm.NewString("Error"));
  vm.DefineValue(proto, "name", vm.NewString("Error"));
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) {
    // The result is the own message if one was set, otherwise the prototype's.
    return Value::String(vm.ToStr(vm.GetMember(self, "message")));
  });
}

}  // namespace avm1
