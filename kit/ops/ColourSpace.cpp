#include "kit/ops/ColourSpace.h"

#include <algorithm>

namespace kit {

namespace {

uint8_t clampByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// One channel of an HSL colour: m1 and m2 are the channel's low and high values (0..255),
// hue the position on the circle of 255 steps.
int hueChannel(int m1, int m2, int hue) {
    if (hue < 0) hue += 255;
    if (hue >= 255) hue -= 255;
    const int range = m2 - m1;  // never negative
    if (hue * 6 < 255) return m1 + (range * hue * 6 + 127) / 255;
    if (hue * 2 < 255) return m2;
    if (hue * 3 < 510) return m1 + (range * (1020 - hue * 6) + 127) / 255;
    return m1;
}

}  // namespace

Hsl rgbToHsl(Rgb colour) {
    const int r = colour.red, g = colour.green, b = colour.blue;
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const int sum = high + low;
    Hsl hsl;
    hsl.lightness = static_cast<uint8_t>((sum + 1) / 2);
    if (high == low) return hsl;
    const int d = high - low;
    const int divisor = sum <= 255 ? sum : 510 - sum;
    hsl.saturation = clampByte((d * 255 + divisor / 2) / divisor);
    // Position in sixths of the circle, in units of d: red 0, green 2d, blue 4d.
    int position;
    if (r == high)
        position = g - b;
    else if (g == high)
        position = 2 * d + b - r;
    else
        position = 4 * d + r - g;
    if (position < 0) position += 6 * d;
    int hue = (position * 255 + 3 * d) / (6 * d);
    if (hue >= 255) hue -= 255;
    hsl.hue = static_cast<uint8_t>(hue);
    return hsl;
}

Rgb hslToRgb(Hsl hsl) {
    const int l = hsl.lightness, s = hsl.saturation;
    if (s == 0) return rgb(hsl.lightness, hsl.lightness, hsl.lightness);
    const int m2 = l <= 127 ? (l * (255 + s) + 127) / 255 : l + s - (l * s + 127) / 255;
    const int m1 = 2 * l - m2;
    const int h = hsl.hue;
    return rgb(clampByte(hueChannel(m1, m2, h + 85)), clampByte(hueChannel(m1, m2, h)),
               clampByte(hueChannel(m1, m2, h - 85)));
}

// Fixed point with 16 fraction bits; the coefficients of each row of the forward matrix sum
// to 65536 (Y) or 0 (U, V) so that greys stay exact.
Yuv rgbToYuv(Rgb colour) {
    const int r = colour.red, g = colour.green, b = colour.blue;
    Yuv yuv;
    yuv.y = clampByte((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    yuv.u = clampByte(((-11076 * r - 21692 * g + 32768 * b + 32768) >> 16) + 128);
    yuv.v = clampByte(((32768 * r - 27460 * g - 5308 * b + 32768) >> 16) + 128);
    return yuv;
}

Rgb yuvToRgb(Yuv yuv) {
    const int y = yuv.y, u = yuv.u - 128, v = yuv.v - 128;
    return rgb(clampByte(y + ((91881 * v + 32768) >> 16)), clampByte(y + ((-22554 * u - 46802 * v + 32768) >> 16)),
               clampByte(y + ((116130 * u + 32768) >> 16)));
}

}  // namespace kit
