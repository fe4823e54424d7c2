// Tone curves: gamma, brightness and contrast, channel shifts and solarize.
#include <algorithm>
#include <cmath>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

// Takes a long so that results outside 0 to 255 arrive intact and saturate instead of wrapping.
uint8_t clampByte(long value) { return uint8_t(std::clamp<long>(value, 0, 255)); }

// Levels 0 and 255 stay fixed and a gamma above 1 brightens those between: with gamma 2, level 64
// becomes 128. The exponent is 1/gamma, so callers must rule out zero first, as validGamma does.
std::array<uint8_t, 256> gammaTable(float gamma) {
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = clampByte(std::lround(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
    return table;
}

bool validGamma(float gamma) { return std::isfinite(gamma) && gamma > 0; }

}  // namespace

bool gammaCorrectRgb(Image& image, float red, float green, float blue) {
    constexpr const char* op = "Gamma";
    if (!detail::requireImage(image, op)) return false;
    if (!validGamma(red) || !validGamma(green) || !validGamma(blue))
        return image.fail("Gamma: value must be greater than zero");
    // The tables go in the pixel's byte order: blue, green, red.
    return detail::mapChannels(image, op, {gammaTable(blue), gammaTable(green), gammaTable(red)});
}

bool gammaCorrect(Image& image, float gamma) { return gammaCorrectRgb(image, gamma, gamma, gamma); }

bool light(Image& image, int brightness, int contrast) {
    std::array<uint8_t, 256> table;
    // The scale stops at zero, so a contrast below -100 flattens the picture to middle grey and
    // doesn't invert it.
    const long scale = std::max(0L, 100L + contrast);
    for (long i = 0; i < 256; ++i) {
        // Distance from middle grey 127.5, scaled, in halves to stay whole.
        const long twice = (2 * i - 255) * scale;
        // Brightness is added after scaling, so contrast doesn't magnify it. With contrast 100 and
        // brightness 0, level 100 lies 27.5 below the middle, moves to 55 below it, and 72.5
        // rounds to 73.
        table[i] = clampByte(std::lround((double(twice) / 100.0 + 255.0) / 2.0) + brightness);
    }
    return detail::mapChannels(image, "Light", detail::sameTableForAll(table));
}

bool shiftRgb(Image& image, int red, int green, int blue) {
    detail::ChannelTables tables;
    const int offsets[3] = {blue, green, red};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) tables[c][i] = clampByte(long(i) + offsets[c]);
    return detail::mapChannels(image, "ShiftRGB", tables);
}

// Linked mode judges the whole colour by its grey and inverts all three channels together, which
// unlinked mode decides for each channel alone. Unlinked at level 128, (200, 100, 50) becomes (55,
// 100, 50).
bool solarize(Image& image, uint8_t level, bool linked) {
    constexpr const char* op = "Solarize";
    if (linked)
        return detail::mapColours(image, op, [level](Rgb c) {
            if (greyLevel(c) <= level) return c;
            return rgb(uint8_t(255 - c.red), uint8_t(255 - c.green), uint8_t(255 - c.blue));
        });
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i > level ? 255 - i : i);
    return detail::mapChannels(image, op, detail::sameTableForAll(table));
}

}  // namespace kit
