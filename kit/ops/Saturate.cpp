// Saturation in HSL or YUV, and Full / Half Saturation that choose the amount from the image.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/PixelMap.h"

namespace kit {

namespace {

uint8_t clampRound(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

// HSL saturation scaled by `factor`: every channel moves away from (or towards) the HSL
// lightness by the same factor, which keeps hue and lightness; the factor stops where a
// channel would leave the range, which is where HSL saturation is full.
Rgb saturateHsl(Rgb c, double factor) {
    const int high = std::max({c.red, c.green, c.blue}), low = std::min({c.red, c.green, c.blue});
    if (high == low) return c;
    const double twiceLightness = high + low;
    if (factor > 1) {
        if (2 * high > twiceLightness) factor = std::min(factor, (510 - twiceLightness) / (2 * high - twiceLightness));
        if (twiceLightness > 2 * low) factor = std::min(factor, twiceLightness / (twiceLightness - 2 * low));
    }
    const auto channel = [&](int v) { return clampRound((twiceLightness + factor * (2 * v - twiceLightness)) / 2); };
    return rgb(channel(c.red), channel(c.green), channel(c.blue));
}

}  // namespace

bool saturate(Image& image, int amount, int colourSpace) {
    constexpr const char* op = "Saturate";
    if (!detail::requireImage(image, op)) return false;
    if (colourSpace != kColourSpaceHsl && colourSpace != kColourSpaceYuv) return image.fail("Saturate: wrong colorspace");
    if (amount == 0) {
        image.progress() = 100;
        return true;
    }
    const double factor = std::max(0.0, (100.0 + amount) / 100.0);
    if (colourSpace == kColourSpaceHsl)
        return detail::mapColours(image, op, [factor](Rgb c) { return saturateHsl(c, factor); });
    // YUV: scaling U and V about neutral is the same as moving each channel away from Y.
    // Fixed point: Y in 65536ths, the factor in 1024ths.
    const int64_t k = std::llround(factor * 1024);
    return detail::mapColours(image, op, [k](Rgb c) {
        const int64_t y = 19595 * int64_t(c.red) + 38470 * int64_t(c.green) + 7471 * int64_t(c.blue);
        const auto channel = [&](int v) {
            const int64_t out = (y * 1024 + k * (int64_t(v) * 65536 - y) + (int64_t(1) << 25)) >> 26;
            return uint8_t(std::clamp<int64_t>(out, 0, 255));
        };
        return rgb(channel(c.red), channel(c.green), channel(c.blue));
    });
}

int fullSaturationAmount(Image& image, bool half) {
    if (!detail::requireImage(image, half ? "HalfSaturation" : "FullSaturation")) return -1;
    // U and V histograms of all pixels (counted per palette index for indexed images).
    std::vector<uint64_t> u(256, 0), v(256, 0);
    const uint32_t width = image.width();
    if (image.bpp() == 24) {
        std::mutex lock;
        forEachRowBand(image, image.height(), uint64_t(width) * 3, [&](uint32_t first, uint32_t last) {
            std::vector<uint64_t> ownU(256, 0), ownV(256, 0);
            for (uint32_t y = first; y < last; ++y) {
                const uint8_t* p = image.row(y);
                for (uint32_t x = 0; x < width; ++x, p += 3) {
                    const Yuv yuv = rgbToYuv(Rgb{p[0], p[1], p[2], 0});
                    ++ownU[yuv.u];
                    ++ownV[yuv.v];
                }
            }
            std::lock_guard<std::mutex> hold(lock);
            for (int i = 0; i < 256; ++i) {
                u[i] += ownU[i];
                v[i] += ownV[i];
            }
        });
    } else {
        std::vector<uint64_t> used(256, 0);
        std::vector<uint8_t> indices(width);
        for (uint32_t y = 0; y < image.height(); ++y) {
            detail::unpackIndices(image.row(y), image.bpp(), width, indices.data());
            for (uint32_t x = 0; x < width; ++x) ++used[indices[x]];
        }
        for (uint32_t i = 0; i < image.numColors(); ++i) {
            const Yuv yuv = rgbToYuv(image.paletteColor(i));
            u[yuv.u] += used[i];
            v[yuv.v] += used[i];
        }
    }
    // The furthest occupied bins: maxX the highest bin below 255, lowX counted down from 255.
    const auto extremes = [](const std::vector<uint64_t>& h, int& maxBin, int& lowBin) {
        maxBin = 255;
        lowBin = 0;
        for (int i = 0; i <= 254; ++i) {
            if (h[i] > 0) maxBin = i;
            if (h[255 - i] > 0) lowBin = i;
        }
    };
    int maxU, lowU, maxV, lowV;
    extremes(u, maxU, lowU);
    extremes(v, maxV, lowV);
    const int a = std::min(maxU, maxV), b = std::max(lowU, lowV);
    const double f1 = a < 128 ? 128.0 / (128 - a) : 128.0;
    const double f2 = b > 128 ? 128.0 / (b - 128) : 128.0;
    const double f = std::min(f1, f2);
    return int((f - 1) * (half ? 50 : 100));
}

bool fullSaturation(Image& image) {
    const int amount = fullSaturationAmount(image, false);
    return amount >= 0 ? saturate(image, amount, kColourSpaceYuv) : false;
}

bool halfSaturation(Image& image) {
    const int amount = fullSaturationAmount(image, true);
    return amount >= 0 ? saturate(image, amount, kColourSpaceYuv) : false;
}

}  // namespace kit
