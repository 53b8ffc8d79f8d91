#include "avm1/builtins/builtins.h"

namespace avm1 {

void InstallBuiltins(Vm& vm) {
  // Object and Function first: every other class hangs off their prototypes.
  static constexpr void (*kInstallers[])(Vm&) = {
      InstallObject, InstallFunction, InstallGlobals, InstallArray,       InstallString, InstallNumber,
      InstallBoolean, InstallMath,    InstallDate,    InstallBroadcaster, InstallError,  InstallRefused, InstallXml,
  };
  for (auto install : kInstallers) install(vm);
}

}  // namespace avm1
