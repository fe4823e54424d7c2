// Reference pixels written by other tools (djpeg, ImageMagick) as 8-bit PGM/PPM files, and
// comparisons of kit images against them.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "tests/TestUtil.h"

namespace testref {

// Top-down samples, one (grey) or three (red, green, blue) per pixel.
struct Raster {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> samples;
};

// Reads binary PGM (P5) or PPM (P6) with a maximum value of 255; false on anything else.
inline bool readNetpbm(const std::string& path, Raster& out) {
    const std::vector<uint8_t> bytes = testutil::readFile(path);
    size_t pos = 0;
    auto number = [&](uint32_t& value) {
        while (pos < bytes.size() && (std::isspace(bytes[pos]) || bytes[pos] == '#')) {
            if (bytes[pos] == '#')
                while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
            else
                ++pos;
        }
        if (pos >= bytes.size() || !std::isdigit(bytes[pos])) return false;
        value = 0;
        while (pos < bytes.size() && std::isdigit(bytes[pos])) value = value * 10 + (bytes[pos++] - '0');
        return true;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) return false;
    out.channels = bytes[1] == '5' ? 1 : 3;
    pos = 2;
    uint32_t maxValue = 0;
    if (!number(out.width) || !number(out.height) || !number(maxValue) || maxValue != 255) return false;
    ++pos;  // the single white-space byte before the samples
    const size_t count = size_t(out.width) * out.height * out.channels;
    if (bytes.size() < pos + count) return false;
    out.samples.assign(bytes.begin() + long(pos), bytes.begin() + long(pos + count));
    return true;
}

// Largest channel difference between the image's colours and the reference (grey references
// are compared with every channel); 256 when the sizes differ.
inline int maxDifference(const kit::Image& image, const Raster& ref) {
    if (image.width() != ref.width || image.height() != ref.height || ref.channels == 0) return 256;
    int worst = 0;
    for (uint32_t y = 0; y < ref.height; ++y)
        for (uint32_t x = 0; x < ref.width; ++x) {
            const kit::Rgb c = image.pixelColor(int32_t(x), int32_t(ref.height - 1 - y), false);
            const uint8_t* s = &ref.samples[(size_t(y) * ref.width + x) * ref.channels];
            const int r = s[0], g = ref.channels == 3 ? s[1] : s[0], b = ref.channels == 3 ? s[2] : s[0];
            worst = std::max({worst, std::abs(c.red - r), std::abs(c.green - g), std::abs(c.blue - b)});
        }
    return worst;
}

// Largest difference between the image's alpha plane and a grey reference of alpha values.
inline int maxAlphaDifference(const kit::Image& image, const Raster& alpha) {
    if (image.width() != alpha.width || image.height() != alpha.height || alpha.channels != 1) return 256;
    int worst = 0;
    for (uint32_t y = 0; y < alpha.height; ++y)
        for (uint32_t x = 0; x < alpha.width; ++x) {
            const int a = image.alpha(int32_t(x), int32_t(alpha.height - 1 - y));
            worst = std::max(worst, std::abs(a - alpha.samples[size_t(y) * alpha.width + x]));
        }
    return worst;
}

}  // namespace testref
