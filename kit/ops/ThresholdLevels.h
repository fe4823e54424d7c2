// Levels that split a lightness histogram into a dark class (at or below the level) and a light
// class, by the methods of ThresholdMethod (Colour.h). Shared by the optimal and adaptive thresholds.
#pragma once

namespace kit::detail {

// `histogram` holds 256 weights. Returns -1 for an empty histogram and the only level present
// when there is just one. Unknown methods use the average.
int splitLevel(const double* histogram, int method);

}  // namespace kit::detail
