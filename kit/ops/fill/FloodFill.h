// Flood fill: the area of similar colour around a point, painted or selected.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

struct FloodFillOptions {
    Rgb colour{255, 255, 255, 0};
    uint8_t tolerance = 0;  // largest difference of any channel from the start pixel's colour
    uint8_t opacity = 255;  // 255 paints the colour, lower values mix it with the old colours
    bool select = false;    // select the area (with `level`) instead of painting it
    uint8_t level = 255;
};

// Fills the 4-connected area of pixels within the tolerance of the colour at (x, y) (kit
// coordinates). With a selection the area stays inside it. Painting raises indexed images to
// 24 bits. "FloodFill: point outside the image" when (x, y) is not on the image.
bool floodFill(Image& image, int32_t x, int32_t y, const FloodFillOptions& options);

}  // namespace kit
