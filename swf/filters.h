// Filters of a placed object, drawn on the layer it was drawn into alone.
#pragma once

#include "swf/pixel.h"
#include "swf/swfDocument.h"

namespace swf {

// Applies one filter to `layer`; `scale` is device pixels per stage pixel
// (filter sizes are in stage pixels).
void ApplyFilter(Image& layer, const Filter& filter, double scale);

}  // namespace swf
