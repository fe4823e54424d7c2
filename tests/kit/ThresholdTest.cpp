// Black and white: dithering, plain, two-way, optimal and adaptive thresholds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "kit/ops/Colour.h"
#include "kit/ops/ColourSpace.h"
#include "kit/ops/Histogram.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using colourtest::paint;
using colourtest::paintGrey;
using kit::Image;
using kit::rgb;

namespace {

bool isBlackWhite(const Image& image) {
    return image.bpp() == 1 && image.paletteColor(0) == rgb(0, 0, 0) && image.paletteColor(1) == rgb(255, 255, 255);
}

// Mean lightness of the columns [x0, x1).
double meanOfColumns(const Image& image, uint32_t x0, uint32_t x1) {
    double sum = 0;
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = x0; x < x1; ++x) sum += kit::greyLevel(image.pixelColor(int32_t(x), int32_t(y), false));
    return sum / (double(x1 - x0) * image.height());
}

TEST(Dither, EveryMethodKeepsTheToneOfARamp) {
    const Image ramp = colourtest::greyRamp(256, 64);
    const double mean = colourtest::meanGrey(ramp);
    for (int method = 0; method <= 7; ++method) {
        Image image = ramp;
        ASSERT_TRUE(kit::dither(image, method)) << method << ": " << image.lastError();
        ASSERT_TRUE(isBlackWhite(image)) << method;
        EXPECT_NEAR(colourtest::meanGrey(image), mean, 3.0) << "method " << method;
        // Locally too: each band of 32 columns keeps its own tone.
        for (uint32_t x0 = 0; x0 < 256; x0 += 32)
            EXPECT_NEAR(meanOfColumns(image, x0, x0 + 32), meanOfColumns(ramp, x0, x0 + 32), 12.0)
                << "method " << method << " columns " << x0;
        // Black stays black, white stays white.
        EXPECT_EQ(meanOfColumns(image, 0, 1), 0) << method;
        EXPECT_EQ(meanOfColumns(image, 255, 256), 255) << method;
    }
}

TEST(Dither, MethodsDifferAndPaletteImagesWork) {
    const Image ramp = colourtest::greyRamp(64, 16);
    Image floyd = ramp, bayer = ramp, ordered = ramp;
    ASSERT_TRUE(kit::dither(floyd, kit::kDitherFloydSteinberg));
    ASSERT_TRUE(kit::dither(bayer, kit::kDitherBayer4x4));
    ASSERT_TRUE(kit::dither(ordered, kit::kDitherOrdered));
    EXPECT_FALSE(testutil::samePixels(floyd, bayer));
    EXPECT_FALSE(testutil::samePixels(ordered, bayer));
    // A grey 8-bit image and a 4-bit palette image give the same as their 24-bit look.
    Image grey = ramp;
    ASSERT_TRUE(kit::greyScale(grey));
    ASSERT_TRUE(kit::dither(grey, kit::kDitherStucki));
    Image stucki = ramp;
    ASSERT_TRUE(kit::dither(stucki, kit::kDitherStucki));
    EXPECT_TRUE(testutil::samePixels(grey, stucki));
    Image indexed = testutil::makeIndexedImage(40, 10, 4);
    indexed.alphaCreate();
    ASSERT_TRUE(kit::dither(indexed, kit::kDitherSierra));
    EXPECT_TRUE(isBlackWhite(indexed));
    EXPECT_TRUE(indexed.hasAlpha());
}

TEST(Dither, WithSelectionOnlySelectedPixelsBecomeBlackOrWhite) {
    Image image = testutil::makeColourImage(40, 20);
    colourtest::selectRect(image, 10, 5, 30, 15);
    const Image original = image;
    ASSERT_TRUE(kit::dither(image, kit::kDitherJarvisJudiceNinke));
    EXPECT_EQ(image.bpp(), 24u);
    EXPECT_TRUE(colourtest::unselectedUnchanged(original, image));
    for (int y = 5; y < 15; ++y)
        for (int x = 10; x < 30; ++x) {
            const kit::Rgb c = image.pixelColor(x, y, false);
            ASSERT_TRUE(c == rgb(0, 0, 0) || c == rgb(255, 255, 255));
        }
    // An indexed image whose palette has room keeps its depth and gets black and white entries.
    Image indexed = testutil::makeIndexedImage(40, 4, 8);
    colourtest::selectRect(indexed, 0, 0, 8, 4);
    const Image before = indexed;
    ASSERT_TRUE(kit::dither(indexed, kit::kDitherBurkes));
    EXPECT_EQ(indexed.bpp(), 8u);
    EXPECT_TRUE(colourtest::unselectedUnchanged(before, indexed));
}

TEST(Threshold, LevelsAtTheEdges) {
    const Image ramp = colourtest::greyRamp(256, 2);
    struct Case {
        uint8_t level;
        int firstWhite;  // columns from here on are white
    };
    for (const Case c : {Case{0, 1}, Case{255, 256}, Case{128, 129}}) {
        Image image = ramp;
        ASSERT_TRUE(kit::threshold(image, c.level));
        ASSERT_TRUE(isBlackWhite(image));
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(image.pixelIndex(x, 1), x >= c.firstWhite ? 1 : 0) << "level " << int(c.level) << " x " << x;
    }
    // Palette images by the lightness of their colours.
    Image indexed = testutil::makeIndexedImage(16, 2, 4);
    const Image original = indexed;
    ASSERT_TRUE(kit::threshold(indexed, 100));
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(indexed.pixelIndex(x, 0), kit::greyLevel(original.pixelColor(x, 0, false)) > 100 ? 1 : 0);
}

TEST(ThresholdTwoWay, ReplacesOneSideAndClearsItsAlpha) {
    const Image ramp = colourtest::greyRamp(256, 2);
    // As Threshold with "preserve colours less than the threshold": light side to white, alpha 0.
    Image image = ramp;
    ASSERT_TRUE(kit::thresholdTwoWay(image, 100, true, rgb(255, 255, 255), true));
    ASSERT_TRUE(image.hasAlpha());
    for (int x = 0; x < 256; ++x) {
        const bool light = x > 100;
        ASSERT_EQ(image.pixelColor(x, 0, false), light ? rgb(255, 255, 255) : ramp.pixelColor(x, 0, false)) << x;
        ASSERT_EQ(image.alpha(x, 0), light ? 0 : 255) << x;
    }
    // The other direction, without alpha, on a palette image.
    Image grey = testutil::makeGreyImage(64, 4);
    const Image original = grey;
    ASSERT_TRUE(kit::thresholdTwoWay(grey, 60, false, rgb(255, 0, 0), false));
    EXPECT_FALSE(grey.hasAlpha());
    EXPECT_EQ(grey.bpp(), 8u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            const kit::Rgb o = original.pixelColor(x, y, false);
            ASSERT_EQ(grey.pixelColor(x, y, false), kit::greyLevel(o) <= 60 ? rgb(255, 0, 0) : o);
        }
    // With a selection and alpha on an indexed image: outside nothing changes, alpha included.
    Image selected = testutil::makeGreyImage(64, 4);
    colourtest::selectRect(selected, 0, 0, 32, 4);
    const Image before = selected;
    ASSERT_TRUE(kit::thresholdTwoWay(selected, 60, true, rgb(0, 0, 255), true));
    EXPECT_TRUE(colourtest::unselectedUnchanged(before, selected));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool replaced = x < 32 && kit::greyLevel(before.pixelColor(x, y, false)) > 60;
            ASSERT_EQ(selected.alpha(x, y), replaced ? 0 : 255) << x << "," << y;
            if (replaced) {
                ASSERT_EQ(selected.pixelColor(x, y, false), rgb(0, 0, 255));
            }
        }
}

Image bimodal(uint32_t width, uint32_t height, int dark, int light, double lightShare) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 8.0);
    std::uniform_real_distribution<double> pick(0.0, 1.0);
    return paintGrey(width, height, [&](uint32_t, uint32_t) {
        const double centre = pick(random) < lightShare ? light : dark;
        return uint8_t(std::clamp(std::lround(centre + noise(random)), 0L, 255L));
    });
}

TEST(OptimalThreshold, FallsBetweenTheModesOfABimodalImage) {
    for (double share : {0.5, 0.2}) {
        Image image = bimodal(200, 100, 60, 190, share);
        for (int method = 0; method <= 4; ++method) {
            const int level = kit::optimalThreshold(image, method);
            EXPECT_GT(level, 60) << "method " << method << " share " << share;
            EXPECT_LT(level, 190) << "method " << method << " share " << share;
            // The entropy method may settle near the tail of a mode; the others near the middle.
            if (method != kit::kThresholdEntropy) {
                EXPECT_GT(level, 85) << "method " << method << " share " << share;
                EXPECT_LT(level, 165) << "method " << method << " share " << share;
            }
        }
    }
    // Two spikes: the middle of the gap.
    Image spikes = paintGrey(10, 10, [](uint32_t x, uint32_t) { return uint8_t(x < 5 ? 50 : 200); });
    EXPECT_EQ(kit::optimalThreshold(spikes, kit::kThresholdOtsu), 124);
    // A rectangle holding only the dark side and one light pixel column.
    const kit::Rect box{0, 10, 6, 0};
    EXPECT_GE(kit::optimalThreshold(spikes, kit::kThresholdOtsu, &box), 50);
    EXPECT_LT(kit::optimalThreshold(spikes, kit::kThresholdOtsu, &box), 200);
}

TEST(OptimalThreshold, ContrastMaskDecides) {
    // Three levels: a large dark area, a middle one and a small light one. Counted plainly the
    // dark area splits off; weighted by a mask over the middle-to-light edge, the split falls
    // between middle and light.
    Image image = paintGrey(100, 20, [](uint32_t x, uint32_t) { return uint8_t(x < 70 ? 30 : x < 90 ? 120 : 220); });
    Image mask = paintGrey(100, 20, [](uint32_t x, uint32_t) { return uint8_t(x >= 80 ? 255 : 0); });
    EXPECT_EQ(kit::optimalThreshold(image, kit::kThresholdOtsu), (30 + 119) / 2);
    EXPECT_EQ(kit::optimalThreshold(image, kit::kThresholdOtsu, nullptr, &mask), (120 + 219) / 2);
    // A mask of zeros carries no weight: the plain histogram decides.
    Image zeros = paintGrey(100, 20, [](uint32_t, uint32_t) { return uint8_t(0); });
    EXPECT_EQ(kit::optimalThreshold(image, kit::kThresholdOtsu, nullptr, &zeros), (30 + 119) / 2);
}

TEST(OptimalThreshold, ErrorTexts) {
    Image colour = testutil::makeColourImage(10, 10);
    EXPECT_EQ(kit::optimalThreshold(colour), -1);
    EXPECT_STREQ(colour.lastError(), "OptimalThreshold works only on 8 bit images");
    Image grey = testutil::makeGreyImage(10, 10);
    const Image wrongSize = testutil::makeGreyImage(9, 10);
    EXPECT_EQ(kit::optimalThreshold(grey, 0, nullptr, &wrongSize), -1);
    EXPECT_STREQ(grey.lastError(), "OptimalThreshold invalid ContrastMask");
    const kit::Rect outside{20, 30, 40, 20};
    EXPECT_EQ(kit::optimalThreshold(grey, 0, &outside), -1);
    EXPECT_STREQ(grey.lastError(), "OptimalThreshold: empty rectangle");
}

TEST(AdaptiveThreshold, FollowsAnUnevenBackground) {
    // Dark marks on a background that runs from dark grey to white: one global level cannot
    // separate them, a level per box can.
    const auto background = [](uint32_t x) { return 70 + int(x) * 185 / 255; };
    const auto isMark = [](uint32_t x, uint32_t y) { return (x % 32) < 6 && (y % 32) < 6; };
    Image image = paintGrey(256, 128, [&](uint32_t x, uint32_t y) {
        return uint8_t(isMark(x, y) ? background(x) - 60 : background(x));
    });
    Image global = image;
    ASSERT_TRUE(kit::threshold(global, uint8_t(kit::optimalThreshold(global))));
    ASSERT_TRUE(kit::adaptiveThreshold(image, 0, 32, nullptr, 0, 0.0f)) << image.lastError();
    ASSERT_TRUE(isBlackWhite(image));
    int wrong = 0, wrongGlobal = 0;
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const int expected = isMark(x, y) ? 0 : 1;
            wrong += image.pixelIndex(int32_t(x), int32_t(y)) != expected;
            wrongGlobal += global.pixelIndex(int32_t(x), int32_t(y)) != expected;
        }
    EXPECT_LT(wrong, 256 * 128 / 50);
    EXPECT_GT(wrongGlobal, wrong * 3);
    // Balance 1 is the global level alone: the same as the plain threshold at that level.
    Image balanced = paintGrey(256, 128, [&](uint32_t x, uint32_t y) {
        return uint8_t(isMark(x, y) ? background(x) - 60 : background(x));
    });
    ASSERT_TRUE(kit::adaptiveThreshold(balanced, 0, 32, nullptr, 0, 1.0f));
    EXPECT_TRUE(testutil::samePixels(balanced, global));
}

TEST(AdaptiveThreshold, InvalidContrastMask) {
    Image image = testutil::makeColourImage(40, 30);
    const Image wrongSize = testutil::makeGreyImage(40, 29);
    const Image wrongDepth = testutil::makeColourImage(40, 30);
    const Image empty;
    for (const Image* mask : {&wrongSize, &wrongDepth, &empty}) {
        image.clearLastError();
        EXPECT_FALSE(kit::adaptiveThreshold(image, 0, 16, mask, 0, 0.5f));
        EXPECT_STREQ(image.lastError(), "AdaptiveThreshold invalid ContrastMask");
    }
    const Image mask = testutil::makeGreyImage(40, 30);
    EXPECT_TRUE(kit::adaptiveThreshold(image, 0, 16, &mask, 5, 0.5f)) << image.lastError();
    EXPECT_TRUE(isBlackWhite(image));
    // Tiny images and silly box sizes still work.
    Image tiny = testutil::makeColourImage(3, 2);
    EXPECT_TRUE(kit::adaptiveThreshold(tiny, 9, -5, nullptr, 0, std::nanf("")));
}

TEST(MeanLightness, OfKnownImagesAndSelections) {
    Image image = paintGrey(4, 2, [](uint32_t x, uint32_t y) { return uint8_t(y == 0 ? 10 * x : 100); });
    EXPECT_FLOAT_EQ(kit::meanLightness(image), (0 + 10 + 20 + 30 + 400) / 8.0f);
    colourtest::selectRect(image, 0, 1, 4, 2);
    EXPECT_FLOAT_EQ(kit::meanLightness(image), 100.0f);
}

}  // namespace
