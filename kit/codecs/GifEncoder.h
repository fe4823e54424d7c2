// Writing GIF files: still pictures, true-colour pictures and animations.
#pragma once

#include "kit/codecs/Codec.h"

namespace kit {

// GIF codec options (the image's option slot for GIF).
inline constexpr uint32_t kGifLzw = 0;
inline constexpr uint32_t kGifUncompressed = 1;  // literal codes only: larger, but no LZW
inline constexpr uint32_t kGifRle = 2;           // written as LZW, which already packs runs

bool encodeGif(Image& image, ByteSink& out);

}  // namespace kit
