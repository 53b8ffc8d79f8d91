// Date: milliseconds since 1970 in UTC (the player runs with UTC as its
// local zone). new Date() reads a fixed start plus the player's clock, so
// runs repeat.
#include <cmath>
#include <ctime>

#include "avm1/builtins/builtins.h"
#include "avm1/conversions.h"

namespace avm1 {

void InstallDate(Vm& vm) {
  Object* proto = vm.NewObject();
  vm.DefineClass("Date", [](Vm& vm, const Value& self, const Args&) {
    Object* o = self.ObjectOrNull();
    if (!o) return Value();
    o->kind = Kind::Date;
    o->internal = Value::Number(vm.host().NowMs());
    return Value();
  }, proto);
  vm.DefineMethod(proto, "getTime", [](Vm&, const Value& self, const Args&) {
    Object* o = self.ObjectOrNull();
    return o && o->kind == Kind::Date ? o->internal : Value::Number(NAN);
  });
}

}  // namespace avm1
