// What a movie would fetch or keep outside the player: the classes exist so
// scripts run on, but every load, send or connect answers false and nothing
// is read or written.
#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

Value Refuse(Vm&, const Value&, const Args&) { return Value::Bool(false); }

}  // namespace

void InstallRefused(Vm& vm) {
  const struct { const char* className; std::initializer_list<const char*> methods; } kClasses[] = {
      {"LoadVars", {"load", "send", "sendAndLoad"}},
      {"LocalConnection", {"connect", "send", "close"}},
      {"XMLSocket", {"connect", "send", "close"}},
  };
  for (const auto& c : kClasses) {
    Object* proto = vm.NewObject();
    vm.DefineClass(c.className, [](Vm&, const Value&, const Args&) { return Value(); }, proto);
    for (const char* method : c.methods) vm.DefineMethod(proto, method, Refuse);
  }
  // SharedObject.getLocal gives no stored object.
  Function* shared = vm.DefineClass("SharedObject", [](Vm&, const Value&, const Args&) { return Value(); }, vm.NewObject());
  vm.DefineMethod(shared, "getLocal", [](Vm&, const Value&, const Args&) { return Value::Null(); });
}

}  // namespace avm1
