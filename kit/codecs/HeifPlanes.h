// Luma and chroma planes of a decoded HEIF or AVIF picture turned into the kit's rows. libheif's
// own conversion runs on one core after the decoder's threads have finished, and took a quarter
// of a photo's decoding time; this one runs on every core, straight into the image.
#pragma once

#include <libheif/heif.h>

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// True when `picture` (decoded without a colour conversion) has a layout this converter reads:
// YCbCr 4:2:0, 4:2:2 or 4:4:4 or monochrome, 8 to 16 bits, with a matrix it knows, and alpha
// (if any) that is not premultiplied. Otherwise the caller asks libheif for RGB.
bool convertsPlanes(const heif_image* picture, bool premultipliedAlpha);

// Makes `image` a 24-bit picture of `type` from the planes, with alpha when the picture has it
// (dropped when opaque everywhere). False when memory runs out or loading is stopped.
bool imageFromPlanes(const heif_image* picture, uint32_t type, Image& image);

}  // namespace kit
