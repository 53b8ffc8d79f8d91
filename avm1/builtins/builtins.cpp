/*
 * Sets up the global built-in classes by running each installer once, in a fixed order. Package
 * resolves a dotted name such as "flash.geom" step by step from _global, making a plain object for
 * any link that is missing or is not an object.
 */
#include "avm1/builtins/builtins.h"

#include <algorithm>

namespace avm1 {

Object* Package(Vm& vm, std::string_view path) {
  Object* at = vm.Global();
  while (!path.empty()) {
    const size_t dot = std::min(path.find('.'), path.size());
    const std::string_view name = path.substr(0, dot);
    Object* next = vm.GetMember(Value::Obj(at), name).ObjectOrNull();
    // A member that exists but is not an object counts as missing and gets a new object in its
    // place.
    if (!next) {
      next = vm.NewObject();
      vm.DefineValue(at, name, Value::Obj(next), 0);
    }
    at = next;
    path.remove_prefix(std::min(dot + 1, path.size()));
  }
  return at;
}

void InstallBuiltins(Vm& vm) {
  // Object and Function first: every other class hangs off their prototypes.
  static constexpr void (*kInstallers[])(Vm&) = {
      InstallObject, InstallFunction, InstallGlobals, InstallArray,       InstallString, InstallNumber,
      InstallBoolean, InstallMath,    InstallDate,    InstallBroadcaster, InstallError,  InstallRefused, InstallXml,
      InstallExternal, InstallGeom,  InstallAsNative,
  };
  // Later installers look up what earlier ones defined, so the order of kInstallers matters.
  for (auto install : kInstallers) install(vm);
}

}  // namespace avm1
