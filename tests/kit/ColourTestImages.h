// Small images and checks shared by the colour, tone and histogram tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kit/Image.h"

namespace colourtest {

// A 24-bit image whose colour is given per pixel (x, y counted as stored).
inline kit::Image paint(uint32_t width, uint32_t height, const std::function<kit::Rgb(uint32_t, uint32_t)>& colour) {
    kit::Image image(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelColor(int32_t(x), int32_t(y), colour(x, y));
    return image;
}

// An 8-bit grey-ramp image whose level is given per pixel.
inline kit::Image paintGrey(uint32_t width, uint32_t height, const std::function<uint8_t(uint32_t, uint32_t)>& level) {
    kit::Image image(width, height, 8);
    image.setGreyPalette();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelIndex(int32_t(x), int32_t(y), level(x, y));
    return image;
}

// A 24-bit grey ramp from black at the left to white at the right.
inline kit::Image greyRamp(uint32_t width, uint32_t height) {
    return paint(width, height, [width](uint32_t x, uint32_t) {
        const auto v = uint8_t(x * 255 / (width - 1));
        return kit::rgb(v, v, v);
    });
}

// Selects the rectangle [x0, x1) x [y0, y1) (stored rows).
inline void selectRect(kit::Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    image.selectionCreate();
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) image.selectionMask()[size_t(y) * image.width() + x] = 1;
    image.updateSelectionBox();
}

// Mean lightness of all pixels, computed here without the kit's operations.
inline double meanGrey(const kit::Image& image) {
    double sum = 0;
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x) {
            const kit::Rgb c = image.pixelColor(int32_t(x), int32_t(y), false);
            sum += (c.red * 306 + c.green * 601 + c.blue * 117) / 1024;
        }
    return sum / (double(image.width()) * image.height());
}

// Unselected pixels have the same colours in both images; `why` names the first that differs.
inline bool unselectedUnchanged(const kit::Image& before, const kit::Image& after, std::string* why = nullptr) {
    for (uint32_t y = 0; y < before.height(); ++y)
        for (uint32_t x = 0; x < before.width(); ++x) {
            if (before.isSelected(int32_t(x), int32_t(y))) continue;
            const kit::Rgb a = before.pixelColor(int32_t(x), int32_t(y), false);
            const kit::Rgb b = after.pixelColor(int32_t(x), int32_t(y), false);
            if (!(a == b)) {
                if (why) *why = "pixel " + std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    return true;
}

}  // namespace colourtest
