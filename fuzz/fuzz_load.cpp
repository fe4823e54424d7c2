// Feeds arbitrary bytes to the whole loader (content detection and every codec), then writes
// what loaded back out as BMP and PNG. A refusal must say why; a load must give real pixels.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::Image image;
    if (!image.decode(data, size, kit::kTypeUnknown)) {
        if (image.lastError()[0] == 0 || image.isValid()) std::abort();
        return 0;
    }
    if (!image.isValid() || image.width() == 0 || image.height() == 0) std::abort();

    // Multi-frame files: load again keeping every frame, showing the last one.
    if (image.numFrames() > 1) {
        kit::Image all;
        all.setKeepAllFrames(true);
        all.selectFrame(image.numFrames() - 1);
        if (all.decode(data, size, image.type()) && !all.isValid()) std::abort();
    }

    // A few bytes may declare a huge picture; writing it out again only costs time.
    if (image.imageSize() > (uint32_t{16} << 20)) return 0;
    for (uint32_t type : {kit::kTypeBmp, kit::kTypePng}) {
        std::vector<uint8_t> out;
        if (!image.encode(out, type) && image.lastError()[0] == 0) std::abort();
    }
    return 0;
}
