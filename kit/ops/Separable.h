// Separable resampling: a vertical pass over the source rows each output row needs, then a
// horizontal pass, with integer weight tables. Scratch is a few rows per thread.
#pragma once

#include <cstdint>

#include "kit/Image.h"
#include "kit/ops/GeometrySupport.h"
#include "kit/ops/Interpolation.h"

namespace kit::geometry {

struct SeparableRequest {
    const char* op = "Resample";  // prefix of error texts
    const AxisWeights* columns = nullptr;  // one entry per result column
    const AxisWeights* rows = nullptr;     // one entry per result row
    int overflow = 5;                      // what taps beyond the edges read
    Fill fill;                             // for background and transparent overflow
};

// Resamples `image` to columns->first.size() × rows->first.size() and hands the result over.
bool resampleSeparable(Image& image, const SeparableRequest& request);

}  // namespace kit::geometry
