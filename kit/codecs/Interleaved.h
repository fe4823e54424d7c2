// Pictures as the format libraries hand them over and take them: rows from the top of red,
// green, blue (and alpha) bytes. The kit keeps blue-green-red rows from the bottom and alpha
// in its own plane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/Image.h"

namespace kit {

// Makes `image` a 24-bit picture of `type` from interleaved rows of `channels` (3 or 4) bytes a
// pixel, `stride` bytes apart. An alpha channel that is opaque everywhere is dropped.
bool imageFromInterleaved(const uint8_t* pixels, size_t stride, uint32_t width, uint32_t height, int channels,
                          uint32_t type, Image& image);

// The image as interleaved rows from the top, with alpha when `withAlpha` (opaque where the
// image has none). Empty when memory runs out.
std::vector<uint8_t> interleavedFromImage(const Image& image, bool withAlpha);

}  // namespace kit
