// Fuzz target of the EXIF record: the JPEG marker walk, libexif on the APP1 block and the
// maker-note readers. Whatever the bytes, the record stays finite and the comment bounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kit/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::ExifInfo info;
    const bool found = kit::readExif(data, size, info);
    if (found != info.hasExif) std::abort();
    for (const float v : {info.resolutionUnit, info.xResolution, info.yResolution, info.focalLength, info.ccdWidth,
                          info.exposureTime, info.brightness, info.aperture, info.distance, info.exposureBias})
        if (!std::isfinite(v)) std::abort();
    if (info.resolutionUnit == 0 || info.comment.size() > kit::ExifInfo::kMaxCommentLength) std::abort();
    if (info.flash < -1 || info.flash > 1) std::abort();
    return 0;
}
