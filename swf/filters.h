// Filters of a placed object, drawn on the layer it was drawn into alone.
#pragma once

#include "swf/pixel.h"
#include "swf/swfDocument.h"

namespace swf {

// Applies one filter to `layer`; `scale` is device pixels per stage pixel
// (filter sizes are in stage pixels).
void ApplyFilter(Image& layer, const Filter& filter, double scale);

// How many device pixels past the object's pixels `filter` can reach each
// side; false when it may colour clear pixels anywhere (a colour matrix that
// adds alpha, a gradient whose flat colour shows), so that the whole layer
// is filtered.
bool FilterReach(const Filter& filter, double scale, int& across, int& down);

}  // namespace swf
