// The planes of a decoded HEIF or AVIF picture turned into the kit's rows. Asked for no colour
// layout, libheif gives planar RGB (or a grey plane) and leaves the interleaving to us; its own
// interleaving ran on one core after the decoder's threads had finished and took a quarter of a
// photo's decoding time. This copy runs on every core, straight into the image.
#pragma once

#include <libheif/heif.h>

#include <cstdint>

#include "kit/Image.h"

namespace kit {

// True when `picture` (decoded with no colour layout asked for) is planar RGB 4:4:4 or grey with
// a known range, 8 to 16 bits a sample, with alpha (if any) of 8 to 16 bits. Otherwise the caller
// asks libheif for interleaved RGB.
bool convertsPlanes(const heif_image* picture);

// Makes `image` a 24-bit picture of `type` from the planes, with alpha when the picture has it
// (dropped when opaque everywhere). False when memory runs out or loading is stopped.
bool imageFromPlanes(const heif_image* picture, uint32_t type, Image& image);

}  // namespace kit
