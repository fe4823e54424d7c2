// Grey scale: an 8-bit image on the grey ramp, index = lightness.
#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

bool isGreyRamp(const Image& image) {
    if (image.bpp() != 8 || image.numColors() != 256) return false;
    for (uint32_t i = 0; i < 256; ++i) {
        const Rgb c = image.paletteColor(i);
        if (c.red != i || c.green != i || c.blue != i) return false;
    }
    return true;
}

}  // namespace

bool greyScale(Image& image) {
    constexpr const char* op = "GrayScale";
    if (!detail::requireImage(image, op)) return false;
    // Unselected pixels must keep their colours, which a grey ramp could not hold, so this path
    // returns before the switch to 8 bits.
    if (image.hasSelection())
        return detail::mapColours(image, op, [](Rgb c) {
            const uint8_t v = greyLevel(c);
            return rgb(v, v, v);
        });
    if (isGreyRamp(image)) {
        image.progress() = 100;
        return true;
    }
    Image grey;
    if (!grey.create(image.width(), image.height(), 8)) return image.fail(grey.lastError());
    grey.setGreyPalette();
    const auto paletteGrey = detail::paletteGreyLevels(image);
    // Bands write separate rows of `grey` and only read the source, so they need no lock; a stop
    // returns before the source's pixels are replaced.
    const bool done = forEachRowBand(image, image.height(), uint64_t(image.width()) * 3, [&](uint32_t first, uint32_t last) {
        for (uint32_t y = first; y < last; ++y) detail::readGreyRow(image, y, paletteGrey, grey.row(y));
    });
    if (!done) return detail::failStopped(image, op);
    // The transparent colour follows: its entry becomes the grey of that colour.
    if (image.transIndex() >= 0) {
        // The level is worked out before the index and colour are overwritten and while the old
        // palette is still in place. On the ramp, index and grey level are the same number, so
        // `level` serves for both.
        const uint8_t level = greyLevel(detail::transparentColour(image));
        image.setTransIndex(level);
        image.setTransColor(rgb(level, level, level));
    }
    image.replacePixelsKeepPlanes(std::move(grey));
    return true;
}

}  // namespace kit
