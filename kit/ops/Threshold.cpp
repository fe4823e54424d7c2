// Plain threshold (black and white) and the two-way threshold (one side takes a colour).
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

// Without a selection the picture is rebuilt as a new black and white image, while with one it is
// recoloured through mapColours, so that the pixels outside the selection can keep their colours.
// In both branches a grey equal to the level turns black, so level 255 gives black throughout.
bool threshold(Image& image, uint8_t level) {
    constexpr const char* op = "Threshold";
    if (!detail::requireImage(image, op)) return false;
    if (image.hasSelection())
        return detail::mapColours(image, op, [level](Rgb c) {
            const uint8_t v = greyLevel(c) > level ? 255 : 0;
            return rgb(v, v, v);
        });
    Image blackWhite;
    if (!detail::makeBlackWhite(image, blackWhite)) return false;
    const uint32_t width = image.width();
    const auto paletteGrey = detail::paletteGreyLevels(image);
    const bool done = forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
        // The grey buffer belongs to one call of the band function, so bands share no scratch.
        // Each band writes only its own rows of the result.
        std::vector<uint8_t> grey(width);
        for (uint32_t y = first; y < last; ++y) {
            detail::readGreyRow(image, y, paletteGrey, grey.data());
            // The loop below only sets bits and never clears one, so it relies on the row starting
            // out black. The leftmost pixel is the top bit of a byte: x = 10 sets 0x20 in byte 1.
            uint8_t* out = blackWhite.row(y);
            for (uint32_t x = 0; x < width; ++x)
                if (grey[x] > level) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    });
    if (!done) return detail::failStopped(image, op);
    return detail::applyBlackWhite(image, std::move(blackWhite), op);
}

// Changes either the light side or the dark side to one colour and leaves the other side alone.
// With setAlpha the changed pixels also get alpha 0, which is why the alpha plane is created
// before its pointer is fetched.
bool thresholdTwoWay(Image& image, uint8_t level, bool replaceLight, Rgb colour, bool setAlpha) {
    constexpr const char* op = "ThresholdTwoWay";
    if (!detail::requireImage(image, op)) return false;
    if (setAlpha && !image.alphaCreate()) return image.fail("Image::Create can't allocate memory");
    colour.reserved = 0;
    // One comparison serves both directions. With level 100, grey 100 is replaced when
    // replaceLight is false and kept when it is true.
    const auto replaced = [level, replaceLight](uint32_t grey) { return (grey > level) == replaceLight; };
    const uint32_t width = image.width();
    uint8_t* alpha = setAlpha ? image.alphaPlane() : nullptr;
    const uint8_t* mask = image.selectionMask();

    if (image.bpp() == 24) {
        const bool done = forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
            for (uint32_t y = first; y < last; ++y) {
                uint8_t* p = image.row(y);
                const uint8_t* m = mask ? mask + size_t(y) * width : nullptr;
                uint8_t* a = alpha ? alpha + size_t(y) * width : nullptr;
                for (uint32_t x = 0; x < width; ++x, p += 3) {
                    // Pixel bytes lie in the order blue, green, red, hence p[2] comes first in the
                    // call. A zero mask byte means unselected.
                    if ((m && !m[x]) || !replaced(greyLevel(p[2], p[1], p[0]))) continue;
                    p[0] = colour.blue;
                    p[1] = colour.green;
                    p[2] = colour.red;
                    if (a) a[x] = 0;
                }
            }
        });
        return done || detail::failStopped(image, op);
    }

    // Indexed: the alpha follows the old indices, then the colours change as any colour map.
    if (alpha) {
        // The table has room for every 8-bit index, and indices past the palette's colours stay
        // false, so their pixels keep their alpha. This must run before mapColours, since the new
        // colour may itself fall on the other side of the level.
        bool replacedIndex[256] = {};
        for (uint32_t i = 0; i < image.numColors(); ++i) replacedIndex[i] = replaced(greyLevel(image.paletteColor(i)));
        for (uint32_t y = 0; y < image.height(); ++y) {
            const uint8_t* row = image.row(y);
            const uint8_t* m = mask ? mask + size_t(y) * width : nullptr;
            uint8_t* a = alpha + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x)
                if ((!m || m[x]) && replacedIndex[detail::indexAt(row, image.bpp(), x)]) a[x] = 0;
        }
    }
    return detail::mapColours(image, op, [&](Rgb c) { return replaced(greyLevel(c)) ? colour : c; });
}

}  // namespace kit
