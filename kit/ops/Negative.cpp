// Negative: every channel inverted.
#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

bool negative(Image& image) {
    constexpr const char* op = "Negative";
    if (image.isValid() && image.bpp() == 24 && !image.hasSelection()) {
        // The common case as a plain byte loop the compiler turns into vector code.
        if (image.transIndex() >= 0) {
            const Rgb c = image.transColor();
            image.setTransColor(rgb(uint8_t(255 - c.red), uint8_t(255 - c.green), uint8_t(255 - c.blue)));
        }
        const uint32_t bytes = image.width() * 3;
        const bool done = forEachRowBand(image, image.height(), bytes, [&](uint32_t first, uint32_t last) {
            // A local bound: byte stores may alias anything, so one read through the closure
            // would be reloaded every step and the loop would not be vectorised.
            const uint32_t n = bytes;
            for (uint32_t y = first; y < last; ++y) {
                uint8_t* p = image.row(y);
                for (uint32_t i = 0; i < n; ++i) p[i] = uint8_t(~p[i]);
            }
        });
        return done || detail::failStopped(image, op);
    }
    std::array<uint8_t, 256> inverse;
    for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
    return detail::mapChannels(image, op, detail::sameTableForAll(inverse));
}

}  // namespace kit
