// The hue palette of pseudo colours: blue for the lowest index through to red for the highest.
#include <cmath>

#include "kit/ops/Colour.h"
#include "kit/ops/ColourSpace.h"
#include "kit/ops/PixelMap.h"

namespace kit {

bool huePalette(Image& image, float correction) {
    constexpr const char* op = "HuePalette";
    if (!detail::requireImage(image, op)) return false;
    if (image.bpp() > 8) return image.fail("HuePalette: image has no palette");
    if (!std::isfinite(correction) || correction <= 0) return image.fail("HuePalette: correction must be greater than zero");
    const uint32_t count = image.numColors();
    constexpr double kBlue = 170;  // hue of blue on the kit's circle
    for (uint32_t i = 0; i < count; ++i) {
        const double t = std::pow(double(i) / double(count - 1), double(correction));
        const auto hue = uint8_t(std::lround(kBlue * (1 - t)));
        image.setPaletteColor(i, hslToRgb(Hsl{hue, 255, 128}));
    }
    if (image.transIndex() >= 0) image.setTransColor(detail::transparentColour(image));
    image.progress() = 100;
    return true;
}

}  // namespace kit
