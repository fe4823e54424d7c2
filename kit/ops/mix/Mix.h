// Mixing one image into another with a raster operation at an offset.
#pragma once

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// Raster operations: d is the destination channel, s the source's.
enum RasterOp : int {
    kOpAdd = 0,       // min(d + s, 255)
    kOpAnd = 1,       // d & s
    kOpXor = 2,       // d ^ s
    kOpOr = 3,        // d | s
    kOpMask = 4,      // d × s / 255: the source's lightness masks the destination
    kOpSrcCopy = 5,   // s
    kOpDstCopy = 6,   // d (nothing changes)
    kOpSub = 7,       // max(d - s, 0)
    kOpSrcBlend = 8,  // d + (s - d) × source alpha / 255 (alpha 255 without an alpha plane)
    kOpScreen = 9,    // 255 - (255 - d)(255 - s) / 255
    kOpAvg = 10,      // (d + s) / 2
};

// Mixes `source` into `image`, source pixel (i, j) meeting image pixel (x + i, y + j) in the
// kit's coordinates (rows from the bottom); what falls outside the image is dropped. The image
// keeps its size; an indexed image becomes 24-bit. Only selected pixels of the image change,
// and when the image is transparent (transparent index set) only its pixels of the
// transparent colour; source pixels of the source's transparent colour are skipped. With
// `mixAlpha` the alpha values are mixed the same way (planes read as 255 where missing; the
// image gets a plane). "Mix: unknown operation" for other codes.
bool mix(Image& image, const Image& source, int op, int32_t x, int32_t y, bool mixAlpha);

}  // namespace kit
