// Colour-space conversions of the kit on whole-number channels: grey level, HSL and YUV.
// Every channel is 0..255. Hue runs once round the circle over 0..254 (255 steps): red 0,
// yellow 43, green 85, cyan 128, blue 170, magenta 213; greys have hue 0 and saturation 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/ImageInfo.h"

namespace kit {

// Lightness of a colour as the kit's grey conversions use it: (306 R + 601 G + 117 B) / 1024,
// truncated. A grey colour keeps its level.
inline uint8_t greyLevel(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint8_t>((red * 306 + green * 601 + blue * 117) >> 10);
}
inline uint8_t greyLevel(Rgb colour) { return greyLevel(colour.red, colour.green, colour.blue); }
// greyLevel of each of `pixels` blue-green-red triplets.
void greyLevels(const uint8_t* bgr, size_t pixels, uint8_t* out);

struct Hsl {
    uint8_t hue = 0;
    uint8_t saturation = 0;
    uint8_t lightness = 0;

    friend bool operator==(const Hsl&, const Hsl&) = default;
};

// Lightness is (max + min) / 2 rounded up; saturation (max - min) over (max + min), or over
// (510 - max - min) for light colours, rounded.
Hsl rgbToHsl(Rgb colour);
// The inverse of rgbToHsl up to rounding: a round trip moves a channel by at most 4 (the
// hue has 255 steps) and keeps the lightness exactly.
Rgb hslToRgb(Hsl hsl);

struct Yuv {
    uint8_t y = 0;
    uint8_t u = 0;  // 128 = no blue difference
    uint8_t v = 0;  // 128 = no red difference

    friend bool operator==(const Yuv&, const Yuv&) = default;
};

// Y = 0.299 R + 0.587 G + 0.114 B; U = 0.5 B - 0.169 R - 0.331 G + 128;
// V = 0.5 R - 0.419 G - 0.081 B + 128; rounded and clamped.
Yuv rgbToYuv(Rgb colour);
Rgb yuvToRgb(Yuv yuv);

}  // namespace kit
