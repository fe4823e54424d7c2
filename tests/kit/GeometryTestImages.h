// Images and comparisons shared by the geometry tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/Image.h"
#include "tests/TestUtil.h"

namespace geometrytest {

// A named test image: every depth, odd sizes, with and without alpha.
struct Sample {
    std::string name;
    kit::Image image;
};

// Kept apart from withAlpha because ASSERT_TRUE leaves the function with a plain return and
// therefore compiles only where the return type is void.
inline void addAlphaPattern(kit::Image& image) {
    ASSERT_TRUE(image.alphaCreate());
    // The sum is cut to eight bits: pixel (9, 0) gives 261 and stores 5. Neighbours differ along
    // both axes, which exposes a shifted or transposed plane.
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x) image.setAlpha(int32_t(x), int32_t(y), uint8_t(x * 29 + y * 7));
}

// The image is taken by value, so a temporary can be passed and a caller's own image keeps its
// state.
inline kit::Image withAlpha(kit::Image image) {
    addAlphaPattern(image);
    return image;
}

// A 1-bit image whose mirror and flip differ from it (unlike an alternating pattern).
inline kit::Image bilevel(uint32_t width, uint32_t height) {
    kit::Image image = testutil::makeIndexedImage(width, height, 1);
    // Row 0 has the remainders 0, 2, 4, 1, 3 and so the bits 1, 0, 0, 1, 0; row 1 starts 3 further
    // on and gives 0, 1, 0, 0, 1.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelIndex(int32_t(x), int32_t(y), (x * 7 + y * 3) % 5 < 2);
    return image;
}

// The default width of 37 is not a multiple of 8, so 1-bit and 4-bit rows end in a partly used
// byte.
inline std::vector<Sample> samples(uint32_t width = 37, uint32_t height = 11) {
    std::vector<Sample> list;
    list.push_back({"24-bit", testutil::makeColourImage(width, height)});
    list.push_back({"8-bit", testutil::makeIndexedImage(width, height, 8)});
    list.push_back({"4-bit", testutil::makeIndexedImage(width, height, 4)});
    list.push_back({"1-bit", bilevel(width, height)});
    list.push_back({"grey", testutil::makeGreyImage(width, height)});
    list.push_back({"24-bit alpha", withAlpha(testutil::makeColourImage(width, height))});
    list.push_back({"4-bit alpha", withAlpha(testutil::makeIndexedImage(width, height, 4))});
    list.push_back({"1-bit alpha", withAlpha(bilevel(width, height))});
    return list;
}

// Same size, depth, palette, pixels and alpha plane.
inline ::testing::AssertionResult sameImage(const kit::Image& a, const kit::Image& b) {
    // Sizes are compared before anything else, because the checks below walk both images with the
    // dimensions of the first.
    if (a.width() != b.width() || a.height() != b.height() || a.bpp() != b.bpp())
        return ::testing::AssertionFailure() << a.width() << "x" << a.height() << "x" << a.bpp() << " vs " << b.width()
                                             << "x" << b.height() << "x" << b.bpp();
    std::string why;
    if (!testutil::samePixels(a, b, &why)) return ::testing::AssertionFailure() << why;
    for (uint32_t i = 0; i < a.numColors(); ++i)
        if (!(a.paletteColor(i) == b.paletteColor(i))) return ::testing::AssertionFailure() << "palette entry " << i;
    if (a.hasAlpha() != b.hasAlpha()) return ::testing::AssertionFailure() << "alpha plane present in only one";
    // The line above guarantees that both planes exist or neither does. A plane has one byte per
    // pixel.
    if (a.hasAlpha() && std::memcmp(a.alphaPlane(), b.alphaPlane(), size_t(a.width()) * a.height()) != 0)
        return ::testing::AssertionFailure() << "alpha planes differ";
    return ::testing::AssertionSuccess();
}

// A 24-bit image of one colour.
inline kit::Image plain(uint32_t width, uint32_t height, kit::Rgb colour) {
    kit::Image image(width, height, 24);
    // Each pixel is written, so the result does not depend on what a new image contains.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelColor(int32_t(x), int32_t(y), colour);
    return image;
}

inline std::string colourText(kit::Rgb c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

}  // namespace geometrytest
