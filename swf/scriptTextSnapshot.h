// TextSnapshot for scripts, and MovieClip.getTextSnapshot that makes one.
#pragma once

#include "avm1/vm.h"

namespace swf {

void InstallTextSnapshot(avm1::Vm& vm, avm1::Object* clipPrototype);

}  // namespace swf
