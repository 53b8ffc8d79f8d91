// AsBroadcaster: initialize(obj) gives obj a listener list and the three
// methods that manage and call it.
#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

ArrayObject* Listeners(Vm& vm, const Value& self) { return AsArray(vm.GetMember(self, "_listeners")); }

// Listeners match by ==, so undefined and null stand for each other.
bool Remove(Vm& vm, ArrayObject* list, const Value& listener) {
  for (size_t i = 0; i < list->items.size(); ++i) {
    if (!vm.LooseEquals(list->items[i], listener)) continue;
    list->items.erase(list->items.begin() + static_cast<ptrdiff_t>(i));
    return true;
  }
  return false;
}

// Adding moves a listener already there to the end.
Value AddListener(Vm& vm, const Value& self, const Args& args) {
  ArrayObject* list = Listeners(vm, self);
  if (!list) return Value::Bool(false);
  Remove(vm, list, args[0]);
  list->items.push_back(args[0]);
  return Value::Bool(true);
}

Value RemoveListener(Vm& vm, const Value& self, const Args& args) {
  ArrayObject* list = Listeners(vm, self);
  return Value::Bool(list && Remove(vm, list, args[0]));
}

Value BroadcastMessage(Vm& vm, const Value& self, const Args& args) {
  ArrayObject* list = Listeners(vm, self);
  if (!list || args.size() == 0) return Value();
  Str* name = vm.ToStr(args[0]);
  const std::vector<Value> rest(args.begin() + 1, args.end());
  const std::vector<Value> listeners = list->items;  // a listener may remove itself
  // As a method call with no name, the empty name calls each listener itself.
  for (const Value& l : listeners) {
    if (name->text.empty()) vm.Call(l, Value(), Args(rest.data(), rest.size()));
    else vm.Call(vm.GetMember(l, name), l, Args(rest.data(), rest.size()));
  }
  return Value::Bool(!listeners.empty());
}

}  // namespace

void InstallBroadcaster(Vm& vm) {
  Function* ctor = vm.DefineClass("AsBroadcaster", [](Vm&, const Value&, const Args&) { return Value(); },
                                  vm.NewObject());
  Function* add = vm.DefineMethod(ctor, "addListener", AddListener);
  Function* remove = vm.DefineMethod(ctor, "removeListener", RemoveListener);
  Function* broadcast = vm.DefineMethod(ctor, "broadcastMessage", BroadcastMessage);
  vm.DefineMethod(ctor, "initialize", [add, remove, broadcast](Vm& vm, const Value&, const Args& args) {
    Object* obj = args[0].ObjectOrNull();
    if (!obj) return Value();
    vm.DefineValue(obj, "_listeners", Value::Obj(vm.NewArray()));
    vm.DefineValue(obj, "addListener", Value::Obj(add));
    vm.DefineValue(obj, "removeListener", Value::Obj(remove));
    vm.DefineValue(obj, "broadcastMessage", Value::Obj(broadcast));
    return Value();
  });
}

}  // namespace avm1
