// Draws the visible part of an image, zoomed, over the grey diagonal-cross hatch into a 32-bit
// buffer (0xFFRRGGBB). Only the visible window is computed, so a redraw costs the window's
// pixels, not the image's, at any zoom. The hatch pattern is anchored to the image's corner, so it
// does not crawl when scrolling.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace ravlo {

struct RenderRegion {
    int x = 0, y = 0;           // top-left of the region in scaled-image coordinates
    int width = 0, height = 0;  // region size in device pixels
    int scaledWidth = 0;        // the whole image's drawn size (trunc(W * zoom) or the client width)
    int scaledHeight = 0;
    bool smooth = false;        // interpolate (bilinear up, box average down)
    uint32_t background = 0xFFFFFFFF;
};

// Renders `region` of `image` into `out` (stride in 32-bit words).
void renderRegion(const kit::Image& image, const RenderRegion& region, uint32_t* out, int stride);

// The hatch colour behind transparent pixels.
constexpr uint32_t kHatchColour = 0xFFBFBFBF;

}  // namespace ravlo
