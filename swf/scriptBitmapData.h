// flash.display.BitmapData for scripts: pixel buffers scripts make, read
// and change.
#pragma once

#include "avm1/vm.h"

namespace swf {

void InstallBitmapData(avm1::Vm& vm);

}  // namespace swf
