// The image dump: an image with its information record, pixels, alpha plane, selection,
// layers and frames as one flat little-endian byte string (the clipboard's private format).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/Image.h"

namespace kit {

// Nested dumps (layers, frames) deeper than this are neither written nor read.
inline constexpr int kMaxDumpNesting = 8;

// Bytes the dump of this image takes; 0 when it has no pixels (or nests too deep).
size_t imageDumpSize(const Image& image);
// Writes the dump; returns the bytes written, 0 when the image has no pixels or capacity is short.
size_t writeImageDump(const Image& image, uint8_t* out, size_t capacity);
// Reads a dump into `out`; returns the bytes consumed. On failure returns 0, leaves the
// pixels of `out` as they were and puts the reason in its last error text.
size_t readImageDump(const uint8_t* data, size_t size, Image& out);

}  // namespace kit
