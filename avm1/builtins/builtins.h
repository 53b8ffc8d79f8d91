// The built-in classes and global functions, each in a file of its own and
// installed from one table (builtins.cpp).
#pragma once

#include <string>

#include "avm1/vm.h"

namespace avm1 {

void InstallBuiltins(Vm& vm);

void InstallObject(Vm& vm);
void InstallFunction(Vm& vm);
void InstallGlobals(Vm& vm);
void InstallArray(Vm& vm);
void InstallString(Vm& vm);
void InstallNumber(Vm& vm);
void InstallBoolean(Vm& vm);
void InstallMath(Vm& vm);
void InstallDate(Vm& vm);
void InstallBroadcaster(Vm& vm);
void InstallError(Vm& vm);
void InstallRefused(Vm& vm);
void InstallXml(Vm& vm);
void InstallExternal(Vm& vm);
void InstallGeom(Vm& vm);
void InstallAsNative(Vm& vm);  // last: it numbers the others

// Small helpers the built-ins share.

// The object `path` ("flash.geom") names under _global, made where missing.
Object* Package(Vm& vm, std::string_view path);
// Text with the five XML special characters as entities.
std::string EscapeXml(const std::string& s);

inline double ArgNumber(Vm& vm, const Args& args, size_t i, double fallback) {
  return i < args.size() && !args[i].IsUndefined() ? vm.ToNumber(args[i]) : fallback;
}
inline ArrayObject* AsArray(const Value& v) {
  return v.IsObject() && v.AsObject()->kind == Kind::Array ? static_cast<ArrayObject*>(v.AsObject())
                                                           : nullptr;
}

}  // namespace avm1
