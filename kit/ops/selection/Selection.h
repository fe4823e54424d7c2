// Selection masks: selecting by colour, by rectangle and by polygon with a level, and the mask
// read out as a grey image. Coordinates are the kit's (row 0 at the bottom).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/Image.h"

namespace kit {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// Every pixel whose colour equals `colour` gets `level` in the mask (created when missing,
// nothing selected); the other pixels keep theirs.
bool selectColour(Image& image, Rgb colour, uint8_t level);
// The pixels of `rect` (left and bottom inclusive, right and top exclusive), clipped to the
// image, get `level`.
bool selectRectangle(Image& image, const Rect& rect, uint8_t level);
// The pixels whose centres lie inside the polygon (even-odd rule; at least three points, the
// last joined to the first) get `level`.
bool selectPolygon(Image& image, const std::vector<Point>& points, uint8_t level);
// The mask as an 8-bit grey image (all 0 without a selection).
bool selectionToGrey(Image& image, Image& out);

}  // namespace kit
