#include "kit/ops/ColourSpace.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KIT_HAVE_SHUFFLE 1
#endif

namespace kit {

namespace {

void greyLevelsPlain(const uint8_t* bgr, size_t pixels, uint8_t* out) {
    for (size_t x = 0; x < pixels; ++x, bgr += 3) out[x] = greyLevel(bgr[2], bgr[1], bgr[0]);
}

#ifdef KIT_HAVE_SHUFFLE
// Four pixels from a 16-byte load: blue and green paired in 16-bit lanes and red alone, each
// pair multiplied and summed into 32 bits, so the result is exactly greyLevel's.
__attribute__((target("ssse3"), always_inline)) inline __m128i greyOfFour(const uint8_t* p) {
    const __m128i blueGreen = _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m128i red = _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi8(v, blueGreen), _mm_set1_epi32(117 | 601 << 16)),
                                        _mm_madd_epi16(_mm_shuffle_epi8(v, red), _mm_set1_epi32(306))),
                          10);
}

__attribute__((target("ssse3"))) size_t greyLevelsShuffled(const uint8_t* bgr, size_t pixels, uint8_t* out) {
    size_t x = 0;
    // Sixteen pixels a step; the last load reads 4 bytes past them, so stop early enough.
    for (; x + 16 + 2 <= pixels; x += 16, bgr += 48) {
        const __m128i low = _mm_packs_epi32(greyOfFour(bgr), greyOfFour(bgr + 12));
        const __m128i high = _mm_packs_epi32(greyOfFour(bgr + 24), greyOfFour(bgr + 36));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}
#endif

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

void greyLevels(const uint8_t* bgr, size_t pixels, uint8_t* out) {
    size_t done = 0;
#ifdef KIT_HAVE_SHUFFLE
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) done = greyLevelsShuffled(bgr, pixels, out);
#endif
    greyLevelsPlain(bgr + 3 * done, pixels - done, out + done);
}

}  // namespace kit
