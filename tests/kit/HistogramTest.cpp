// Histogram tables and the tone mappings made from them.
#include "kit/ops/Histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/ops/Colour.h"
#include "kit/ops/ColourSpace.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using colourtest::paint;
using colourtest::paintGrey;
using kit::Image;
using kit::rgb;

namespace {

int nonZero(const uint32_t* table) { return int(std::count_if(table, table + 256, [](uint32_t v) { return v > 0; })); }

TEST(Histogram, CountsOfAKnownImage) {
    // 4 x 2: three red pixels, two of (10, 20, 30), three white.
    const kit::Rgb colours[8] = {rgb(255, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0), rgb(10, 20, 30),
                                 rgb(10, 20, 30), rgb(255, 255, 255), rgb(255, 255, 255), rgb(255, 255, 255)};
    Image image = paint(4, 2, [&](uint32_t x, uint32_t y) { return colours[y * 4 + x]; });
    kit::Histogram h;
    ASSERT_TRUE(kit::histogram(image, h));
    EXPECT_EQ(h.red[255], 6u);
    EXPECT_EQ(h.red[10], 2u);
    EXPECT_EQ(h.green[0], 3u);
    EXPECT_EQ(h.green[20], 2u);
    EXPECT_EQ(h.green[255], 3u);
    EXPECT_EQ(h.blue[30], 2u);
    EXPECT_EQ(h.grey[76], 3u);  // red's lightness
    EXPECT_EQ(h.grey[kit::greyLevel(10, 20, 30)], 2u);
    EXPECT_EQ(h.grey[255], 3u);
    EXPECT_EQ(h.largest, 6u);
    EXPECT_EQ(nonZero(h.red), 2);
    EXPECT_EQ(nonZero(h.grey), 3);

    // The same picture as a palette image counts the same.
    Image indexed = image;
    ASSERT_TRUE(kit::decreaseBpp(indexed, 8, false, [] {
        static kit::Rgb palette[256] = {rgb(255, 0, 0), rgb(10, 20, 30), rgb(255, 255, 255)};
        return palette;
    }()));
    kit::Histogram fromPalette;
    ASSERT_TRUE(kit::histogram(indexed, fromPalette));
    EXPECT_TRUE(std::equal(h.red, h.red + 256, fromPalette.red));
    EXPECT_TRUE(std::equal(h.grey, h.grey + 256, fromPalette.grey));
    EXPECT_EQ(fromPalette.largest, 6u);
}

TEST(Histogram, SelectionAndColourSpaces) {
    Image image = paint(10, 10, [](uint32_t x, uint32_t) { return x < 5 ? rgb(0, 0, 255) : rgb(0, 255, 0); });
    colourtest::selectRect(image, 0, 0, 5, 10);
    kit::Histogram h;
    ASSERT_TRUE(kit::histogram(image, h, 1));  // HSL of the selected blue half only
    EXPECT_EQ(h.red[170], 50u);
    EXPECT_EQ(h.green[255], 50u);
    EXPECT_EQ(h.blue[128], 50u);
    EXPECT_EQ(nonZero(h.red), 1);
    ASSERT_TRUE(kit::histogram(image, h, 2));  // YUV
    EXPECT_EQ(h.red[29], 50u);
    EXPECT_EQ(h.green[255], 50u);
    EXPECT_FALSE(kit::histogram(image, h, 3));
    EXPECT_STREQ(image.lastError(), "Histogram: wrong colorspace");
}

TEST(HistogramStretch, MapsTheEndsToBlackAndWhite) {
    // Levels 50..200 in red, 80..120 in green, 100 in blue.
    const Image original = paint(151, 3, [](uint32_t x, uint32_t) {
        return rgb(uint8_t(50 + x), uint8_t(80 + x * 40 / 150), 100);
    });
    for (int method = 0; method <= 2; ++method) {
        Image image = original;
        ASSERT_TRUE(kit::histogramStretch(image, method, 0)) << image.lastError();
        kit::Histogram h;
        ASSERT_TRUE(kit::histogram(image, h));
        if (method == 0) {
            // Stretching the lightness moves the three channels of a pixel by the same amount:
            // colour differences stay, and a slightly tinted ramp reaches black and white.
            const kit::Rgb o = original.pixelColor(60, 0, false), c = image.pixelColor(60, 0, false);
            EXPECT_EQ(c.red - c.green, o.red - o.green);
            EXPECT_EQ(c.green - c.blue, o.green - o.blue);
            Image tinted = paint(131, 1, [](uint32_t x, uint32_t) {
                return rgb(uint8_t(66 + x), uint8_t(60 + x), uint8_t(54 + x));
            });
            ASSERT_TRUE(kit::histogramStretch(tinted, 0, 0));
            EXPECT_LE(kit::greyLevel(tinted.pixelColor(0, 0, false)), 3);
            EXPECT_GE(kit::greyLevel(tinted.pixelColor(130, 0, false)), 252);
            EXPECT_EQ(tinted.pixelColor(65, 0, false).red - tinted.pixelColor(65, 0, false).blue, 12);
        } else if (method == 1) {
            // One mapping for all channels: red 50 -> 0 and 200 -> 255; blue stays between.
            EXPECT_EQ(image.pixelColor(0, 0, false).red, 0);
            EXPECT_EQ(image.pixelColor(150, 0, false).red, 255);
            EXPECT_EQ(image.pixelColor(0, 0, false).blue, 85);  // (100 - 50) * 255 / 150
        } else {
            // Each channel by itself: every channel reaches 0 and 255, a flat one stays.
            EXPECT_EQ(image.pixelColor(0, 0, false).green, 0);
            EXPECT_EQ(image.pixelColor(150, 0, false).green, 255);
            EXPECT_EQ(image.pixelColor(0, 0, false).red, 0);
            EXPECT_EQ(image.pixelColor(75, 0, false).blue, 100);
        }
    }
    Image image = original;
    EXPECT_FALSE(kit::histogramStretch(image, 3, 0));
    EXPECT_STREQ(image.lastError(), "HistogramStretch: wrong method");
}

TEST(HistogramStretch, ThresholdCutsOutliers) {
    // 1000 pixels between 100 and 149, one black and one white outlier.
    Image image = paintGrey(1002, 1, [](uint32_t x, uint32_t) {
        return uint8_t(x == 0 ? 0 : x == 1001 ? 255 : 100 + (x - 1) % 50);
    });
    Image plain = image;
    ASSERT_TRUE(kit::histogramStretch(plain, 0, 0));
    EXPECT_EQ(plain.pixelColor(1, 0, false).red, 100);  // the outliers already span everything
    ASSERT_TRUE(kit::histogramStretch(image, 0, 0.005));
    EXPECT_EQ(image.pixelColor(1, 0, false).red, 0);     // level 100
    EXPECT_EQ(image.pixelColor(50, 0, false).red, 255);  // level 149
    EXPECT_EQ(image.pixelColor(25, 0, false).red, 125);  // level 124: (24 * 255 / 49) = 124.9
}

TEST(HistogramEqualize, RampsAndSelections) {
    // A full ramp is already even.
    Image full = colourtest::greyRamp(256, 4);
    ASSERT_TRUE(kit::histogramEqualize(full));
    for (int x = 0; x < 256; ++x) ASSERT_NEAR(full.pixelColor(x, 0, false).red, x, 1);
    // A ramp over the dark half spreads over the whole range, evenly.
    Image half = paintGrey(128, 8, [](uint32_t x, uint32_t) { return uint8_t(x); });
    ASSERT_TRUE(kit::histogramEqualize(half));
    EXPECT_EQ(half.pixelColor(0, 0, false).red, 0);
    EXPECT_EQ(half.pixelColor(127, 0, false).red, 255);
    for (int x = 1; x < 128; ++x) ASSERT_NEAR(half.pixelColor(x, 0, false).red, x * 2, 2) << x;
    // With a selection, only the selected pixels are measured and changed.
    Image selected = paintGrey(128, 8, [](uint32_t x, uint32_t) { return uint8_t(x); });
    colourtest::selectRect(selected, 0, 0, 64, 8);
    const Image before = selected;
    ASSERT_TRUE(kit::histogramEqualize(selected));
    EXPECT_TRUE(colourtest::unselectedUnchanged(before, selected));
    EXPECT_EQ(selected.pixelColor(63, 0, false).red, 255);
}

TEST(HistogramNormalize, GivesAGaussianAroundMiddleGrey) {
    Image image = colourtest::greyRamp(256, 8);  // flat histogram
    ASSERT_TRUE(kit::histogramNormalize(image));
    kit::Histogram h;
    ASSERT_TRUE(kit::histogram(image, h));
    double sum = 0, squares = 0, count = 0;
    for (int i = 0; i < 256; ++i) {
        sum += double(h.grey[i]) * i;
        squares += double(h.grey[i]) * i * i;
        count += h.grey[i];
    }
    const double mean = sum / count, deviation = std::sqrt(squares / count - mean * mean);
    EXPECT_NEAR(mean, 127.5, 1.5);
    EXPECT_NEAR(deviation, 42.5, 4);
    // More pixels near the middle than near the ends, and the order of levels is kept.
    EXPECT_GT(h.grey[128] + h.grey[127], h.grey[30] + h.grey[31]);
    for (int x = 1; x < 256; ++x) ASSERT_GE(image.pixelColor(x, 0, false).red, image.pixelColor(x - 1, 0, false).red);
}

TEST(HistogramMappings, PaletteImagesChangeTheirPalette) {
    Image image = testutil::makeIndexedImage(32, 4, 4);
    const Image original = image;
    ASSERT_TRUE(kit::histogramRoot(image));
    for (int x = 0; x < 32; ++x) ASSERT_EQ(image.pixelIndex(x, 1), original.pixelIndex(x, 1));
    const kit::Rgb before = original.paletteColor(2), after = image.paletteColor(2);
    EXPECT_EQ(after.red, uint8_t(std::lround(std::sqrt(255.0 * before.red))));
    ASSERT_TRUE(kit::histogramEqualize(image));
    ASSERT_TRUE(kit::histogramStretch(image, 2, 0.005));
    ASSERT_TRUE(kit::histogramNormalize(image));
    EXPECT_EQ(image.bpp(), 4u);
}

}  // namespace
