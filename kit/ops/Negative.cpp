// Negative: every channel inverted.
#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

bool negative(Image& image) {
    std::array<uint8_t, 256> inverse;
    for (int i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
    return detail::mapChannels(image, "Negative", detail::sameTableForAll(inverse));
}

}  // namespace kit
