// Object: the constructor, Object.prototype and ASSetPropFlags.
#include <algorithm>

#include "avm1/builtins/builtins.h"
#include "avm1/names.h"

namespace avm1 {

namespace {

// An own property counts whether it is stored in the table or answered natively by GetNative; the
// value GetNative reads is discarded.
Value HasOwnProperty(Vm& vm, const Value& self, const Args& args) {
  Object* obj = self.ObjectOrNull();
  // No name and the empty name are never own; __proto__ is while it is set.
  if (!obj || args.size() == 0) return Value::Bool(false);
  Str* name = vm.ToStr(args[0]);
  if (name->text.empty()) return Value::Bool(false);
  Str* key = vm.Key(name);
  // Keys compare as pointers, so this relies on vm.Key giving one Str per key; __proto__ is own
  // exactly while the chain link is non-null.
  if (key == vm.Key("__proto__") && obj->proto) return Value::Bool(true);
  Value ignored;
  return Value::Bool(obj->FindOwn(key) || obj->GetNative(vm, key, ignored));
}

Value AddProperty(Vm& vm, const Value& self, const Args& args) {
  Object* obj = self.ObjectOrNull();
  Str* name = vm.ToStr(args[0]);
  Object* getter = AsFunction(args[1]);
  Object* setter = args[2].IsNull() ? nullptr : AsFunction(args[2]);
  // The setter must be a function or null, so addProperty("x", get, undefined) returns false, as
  // do a missing getter, an empty name or a non-object this.
  if (!obj || name->text.empty() || !getter || (!args[2].IsNull() && !setter)) return Value::Bool(false);
  Str* key = vm.Key(name);
  // An existing own property is turned into an accessor in place; only a new one is charged to the
  // heap and added with the name as given and an undefined value.
  Property* p = obj->FindOwn(key);
  if (!p) {
    vm.heap().Charge(sizeof(Property));
    p = &obj->AddOwn(name, key, Value());
  }
  obj->SetAccessors(*p, getter, setter);
  return Value::Bool(true);
}

Value Watch(Vm& vm, const Value& self, const Args& args) {
  Object* obj = self.ObjectOrNull();
  Object* callback = AsFunction(args[1]);
  if (!obj || !callback) return Value::Bool(false);
  // The watch table is created on the first watch; watching the same key again replaces both the
  // callback and the extra value.
  if (!obj->watches) obj->watches = std::make_unique<std::unordered_map<Str*, Object::Watch>>();
  (*obj->watches)[vm.Key(vm.ToStr(args[0]))] = Object::Watch{callback, args[2]};
  return Value::Bool(true);
}

Value Unwatch(Vm& vm, const Value& self, const Args& args) {
  Object* obj = self.ObjectOrNull();
  if (!obj || !obj->watches) return Value::Bool(false);
  // erase returns the number removed, so unwatching a key that was never watched gives false.
  return Value::Bool(obj->watches->erase(vm.Key(vm.ToStr(args[0]))) > 0);
}

Value IsPrototypeOf(Vm&, const Value& self, const Args& args) {
  Object* proto = self.ObjectOrNull();
  Object* obj = args[0].ObjectOrNull();
  int depth = 0;
  // The walk starts at obj's prototype, so o.isPrototypeOf(o) is false, and it stops after 256
  // links so a cyclic chain still ends.
  for (Object* o = obj ? obj->proto : nullptr; o && depth < 256; o = o->proto, ++depth)
    if (o == proto) return Value::Bool(true);
  return Value::Bool(false);
}

Value IsPropertyEnumerable(Vm& vm, const Value& self, const Args& args) {
  Object* obj = self.ObjectOrNull();
  if (!obj) return Value::Bool(false);
  const Property* p = obj->FindOwn(vm.Key(vm.ToStr(args[0])));
  // Only own properties are checked; an inherited one gives false.
  return Value::Bool(p && !(p->flags & kDontEnum));
}

// ASSetPropFlags(obj, names, set, clear): names is null (all), an array, or "a,b".
Value SetPropFlags(Vm& vm, const Value&, const Args& args) {
  Object* obj = args[0].ObjectOrNull();
  if (!obj) return Value();
  const auto set = static_cast<uint16_t>(vm.ToInt32(args[2]));
  const auto clear = static_cast<uint16_t>(args.size() > 3 ? vm.ToInt32(args[3]) : 0);
  // Clear is applied before set, so a bit in both ends up set: flags 3 with set 4 and clear 1
  // become (3 & ~1) | 4 = 6.
  const auto apply = [&](Property& p) { p.flags = static_cast<uint16_t>((p.flags & ~clear) | set); };
  if (args[1].IsNull()) {
    for (Property& p : obj->Props()) apply(p);
    return Value();
  }
  std::vector<Str*> names;
  if (ArrayObject* list = AsArray(args[1])) {
    for (const Value& v : list->items) names.push_back(vm.ToStr(v));
  } else {
    const std::string text = vm.ToString(args[1]);
    size_t start = 0;
    // Testing with <= keeps a trailing empty name: "a," yields "a" then "", and "a,,b" yields "a",
    // "", "b"; names are not trimmed, so "a, b" looks up " b".
    while (start <= text.size()) {
      const size_t comma = std::min(text.find(',', start), text.size());
      names.push_back(vm.heap().Intern(std::string_view(text).substr(start, comma - start)));
      start = comma + 1;
    }
  }
  // A listed name with no own property is skipped.
  for (Str* name : names)
    if (Property* p = obj->FindOwn(vm.Key(name))) apply(*p);
  return Value();
}

}  // namespace

void InstallObject(Vm& vm) {
  Object* proto = vm.ObjectPrototype();
  Function* ctor = vm.DefineClass("Object", [](Vm& vm, const Value& self, const Args& args) {
    if (args.size() > 0) {
      // An argument that converts to an object is returned in place of the one being built.
      if (Object* o = vm.ToObject(args[0])) return Value::Obj(o);
    }
    // Called as a plain function it makes an object with no prototype at all.
    return vm.Constructing(self) ? self : Value::Obj(vm.heap().New<Object>(nullptr));
  }, proto);
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) {
    return vm.NewString(IsCallable(self) ? "[type Function]" : "[object Object]");
  });
  vm.DefineMethod(proto, "valueOf", [](Vm&, const Value& self, const Args&) { return self; });
  vm.DefineMethod(proto, "hasOwnProperty", HasOwnProperty);
  vm.DefineMethod(proto, "addProperty", AddProperty);
  vm.DefineMethod(proto, "watch", Watch);
  vm.DefineMethod(proto, "unwatch", Unwatch);
  vm.DefineMethod(proto, "isPrototypeOf", IsPrototypeOf);
  vm.DefineMethod(proto, "isPropertyEnumerable", IsPropertyEnumerable);
  vm.DefineMethod(ctor, "registerClass", [](Vm& vm, const Value&, const Args& args) {
    // A class is a function; null takes the registration away.
    if (args.size() < 2 || !(IsCallable(args[1]) || args[1].IsNull())) return Value::Bool(false);
    vm.RegisterClass(vm.ToString(args[0]), args[1]);
    return Value::Bool(true);
  });
  vm.DefineMethod(vm.Global(), "ASSetPropFlags", SetPropFlags);
}

}  // namespace avm1
