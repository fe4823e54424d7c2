// Writing TIFF files: every kept frame a page, compression chosen by the codec option.
#pragma once

#include "kit/codecs/Codec.h"

namespace kit {

// TIFF codec options: the value of the compression tag to write, or 0 to choose.
inline constexpr uint32_t kTiffAuto = 0;         // CCITT G4 for 1 bit, LZW otherwise
inline constexpr uint32_t kTiffNone = 1;
inline constexpr uint32_t kTiffCcittRle = 2;     // 1 bit only
inline constexpr uint32_t kTiffFaxG3 = 3;        // 1 bit only
inline constexpr uint32_t kTiffFaxG4 = 4;        // 1 bit only
inline constexpr uint32_t kTiffLzw = 5;
inline constexpr uint32_t kTiffJpeg = 7;         // 24-bit and grey only
inline constexpr uint32_t kTiffPackBits = 32773;

bool encodeTiff(Image& image, ByteSink& out);

}  // namespace kit
