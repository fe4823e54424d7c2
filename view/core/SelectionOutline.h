// The moving dashes of the selection outline: the polygon's segments walked pixel by pixel in
// window coordinates, four white pixels then four black, the pattern shifted by the phase.
#pragma once

#include <vector>

#include "view/core/ViewGeometry.h"

namespace ravlo {

struct OutlinePixels {
    std::vector<Point> white, black;
};

// The pixels of the segments point i - 1 to point i; nothing for fewer than three points.
OutlinePixels selectionOutline(const std::vector<Point>& windowPoints, int phase);

}  // namespace ravlo
