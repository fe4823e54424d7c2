// Bit-depth changes and nearest palette entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/PaletteMatch.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using kit::Image;
using kit::rgb;

namespace {

// Covers the six upward steps among 1, 4, 8 and 24 bits. Colours are compared rather than indexes,
// since a 24-bit result has no indexes.
TEST(IncreaseBpp, KeepsColoursAtEveryStep) {
    for (uint32_t from : {1u, 4u, 8u})
        for (uint32_t to : {4u, 8u, 24u}) {
            if (to <= from) continue;
            const Image original = testutil::makeIndexedImage(23, 5, from);
            Image image = original;
            ASSERT_TRUE(kit::increaseBpp(image, to)) << image.lastError();
            EXPECT_EQ(image.bpp(), to);
            std::string why;
            EXPECT_TRUE(testutil::samePixels(image, original, &why)) << from << " -> " << to << ": " << why;
            // The source palette fills entries 0 to numColors() - 1, so this looks at the first
            // entry added by the wider palette: index 2 when going from 1 bit, 16 when going from
            // 4.
            if (to <= 8) {
                EXPECT_EQ(image.paletteColor(original.numColors()), rgb(0, 0, 0));  // new entries black
            }
        }
}

// Asking for the present depth succeeds as a no-op. The two failures have different texts: 4 is a
// valid depth but lower than 8, while 16 is not an accepted target at all.
TEST(IncreaseBpp, SameDepthChangesNothingLowerFails) {
    Image image = testutil::makeIndexedImage(8, 8, 8);
    EXPECT_TRUE(kit::increaseBpp(image, 8));
    EXPECT_FALSE(kit::increaseBpp(image, 4));
    EXPECT_STREQ(image.lastError(), "IncreaseBpp: target BPP less than source BPP");
    EXPECT_FALSE(kit::increaseBpp(image, 16));
    EXPECT_STREQ(image.lastError(), "IncreaseBpp: wrong target BPP");
}

// Alpha and selection are held apart from the pixels and must survive the change of depth. Pixel
// (5, 5) lies outside the 4 by 4 selection that starts at (1, 1), so it shows that the selection
// did not grow.
TEST(IncreaseBpp, KeepsAlphaSelectionAndTransparency) {
    Image image = testutil::makeIndexedImage(12, 6, 4);
    image.alphaCreate();
    image.setAlpha(3, 2, 42);
    colourtest::selectRect(image, 1, 1, 4, 4);
    image.setTransIndex(3);
    ASSERT_TRUE(kit::increaseBpp(image, 24));
    EXPECT_EQ(image.alpha(3, 2), 42);
    EXPECT_TRUE(image.isSelected(2, 2));
    EXPECT_FALSE(image.isSelected(5, 5));
    EXPECT_EQ(image.transIndex(), 3);
    // A 24-bit image has no palette to look index 3 up in, so its colour must be stored as the
    // transparent colour. The expected value comes from a newly made image because this one has
    // already been converted.
    EXPECT_EQ(image.transColor(), testutil::makeIndexedImage(12, 6, 4).paletteColor(3));
}

// Goes up to 24 bits and back with the original palette. Every colour has an exact match there, so
// diffusion has no error to pass on and must give the same result as plain mapping.
TEST(DecreaseBpp, OwnPaletteGivesTheIndicesBack) {
    for (uint32_t bpp : {1u, 4u, 8u}) {
        const Image original = testutil::makeIndexedImage(37, 9, bpp);
        Image image = original;
        ASSERT_TRUE(kit::increaseBpp(image, 24));
        for (bool diffusion : {false, true}) {
            Image reduced = image;
            ASSERT_TRUE(kit::decreaseBpp(reduced, bpp, diffusion, original.palette())) << reduced.lastError();
            ASSERT_EQ(reduced.bpp(), bpp);
            // Compares the raw index data, which is stricter than comparing colours: an equal
            // colour at another index would fail.
            EXPECT_EQ(0, std::memcmp(reduced.bits(), original.bits(), original.imageSize()))
                << bpp << " bits, diffusion " << diffusion;
        }
    }
}

TEST(DecreaseBpp, ErrorTexts) {
    Image image = testutil::makeIndexedImage(8, 8, 4);
    EXPECT_FALSE(kit::decreaseBpp(image, 8, false));
    EXPECT_STREQ(image.lastError(), "DecreaseBpp: target BPP greater than source BPP");
    EXPECT_FALSE(kit::decreaseBpp(image, 2, false));
    EXPECT_STREQ(image.lastError(), "DecreaseBpp: wrong target BPP");
    // A refused call leaves the image at its old depth.
    EXPECT_EQ(image.bpp(), 4u);
}

// Without a palette of the caller's own, the standard palette for the depth is used, with 2, 16 or
// 256 entries. Each pixel must get the index that a direct search finds for its original colour.
TEST(DecreaseBpp, StandardPalettesAndImportantColours) {
    const Image original = testutil::makeColourImage(64, 32);
    for (uint32_t bpp : {1u, 4u, 8u}) {
        Image image = original;
        ASSERT_TRUE(kit::decreaseBpp(image, bpp, false));
        std::vector<kit::Rgb> standard(1u << bpp);
        kit::standardPalette(bpp, standard.data());
        for (uint32_t i = 0; i < standard.size(); ++i) ASSERT_EQ(image.paletteColor(i), standard[i]);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(image.pixelIndex(x, y),
                          kit::nearestPaletteIndex(standard.data(), uint32_t(standard.size()),
                                                   original.pixelColor(x, y, false)));
    }
    // Only the first 5 entries of the palette are used.
    Image limited = original;
    // The last argument limits how many entries may be used, so 5 allows indexes 0 to 4 although
    // the image has 8 bits.
    ASSERT_TRUE(kit::decreaseBpp(limited, 8, true, nullptr, 5));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_LT(limited.pixelIndex(x, y), 5);
}

TEST(DecreaseBpp, ErrorDiffusionKeepsTheMeanColour) {
    // A smooth gradient onto the 16 VGA colours: diffusion keeps each block's mean colour, the
    // plain mapping does not.
    const Image original = colourtest::paint(128, 64, [](uint32_t x, uint32_t y) {
        // Red runs from 40 to 103 over the width, far from most VGA levels, so plain mapping
        // shifts the mean clearly while diffusion can balance it.
        return rgb(uint8_t(40 + x / 2), uint8_t(90 + y), uint8_t(200 - x / 3));
    });
    Image diffused = original, plain = original;
    ASSERT_TRUE(kit::decreaseBpp(diffused, 4, true));
    ASSERT_TRUE(kit::decreaseBpp(plain, 4, false));
    // Averages red over the whole picture. Single pixels differ widely after diffusion, so just
    // the mean can be compared with the original.
    const auto meanRed = [](const Image& image) {
        double sum = 0;
        for (uint32_t y = 0; y < image.height(); ++y)
            for (uint32_t x = 0; x < image.width(); ++x) sum += image.pixelColor(int32_t(x), int32_t(y), false).red;
        return sum / (image.width() * image.height());
    };
    // The two limits work together: diffusion must stay within 3 levels and plain mapping must be
    // more than 6 away. Without the second check the picture might be too easy to prove anything.
    EXPECT_NEAR(meanRed(diffused), meanRed(original), 3.0);
    EXPECT_GT(std::abs(meanRed(plain) - meanRed(original)), 6.0);
}

TEST(DecreaseBpp, TransparencyAlphaAndSelectionFollow) {
    Image image = testutil::makeColourImage(20, 10);
    image.alphaCreate();
    image.setAlpha(1, 1, 5);
    colourtest::selectRect(image, 0, 0, 3, 3);
    image.setTransIndex(0);
    image.setTransColor(rgb(250, 5, 5));
    ASSERT_TRUE(kit::decreaseBpp(image, 4, false));
    // The index is found anew from the transparent colour and the old index 0 is not kept. The
    // colour (250, 5, 5) is nearest to entry 9 and then takes that entry's exact value, (255, 0,
    // 0).
    EXPECT_EQ(image.transIndex(), 9);  // bright red of the VGA colours
    EXPECT_EQ(image.transColor(), rgb(255, 0, 0));
    EXPECT_EQ(image.alpha(1, 1), 5);
    EXPECT_TRUE(image.isSelected(2, 2));
}

// Holds the prepared matcher against the plain search, index for index. The fixed seed gives the
// same palettes and colours on each run, so a failure can be repeated.
TEST(PaletteMatcher, AgreesWithAFullSearch) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (uint32_t count : {1u, 2u, 16u, 100u, 256u}) {
        std::vector<kit::Rgb> palette(count);
        for (auto& c : palette) c = rgb(uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random)));
        if (count > 3) palette[3] = palette[1];  // equal entries: the lower index wins
        const kit::detail::PaletteMatcher matcher(palette.data(), count);
        for (int i = 0; i < 20000; ++i) {
            const kit::Rgb c = rgb(uint8_t(byte(random)), uint8_t(byte(random)), uint8_t(byte(random)));
            ASSERT_EQ(matcher.nearest(c.red, c.green, c.blue), kit::nearestPaletteIndex(palette.data(), count, c))
                << count << " entries";
        }
        // Exact palette colours are the distance-zero case, which random colours seldom hit.
        // Colours are compared and not indexes, because entry 3 equals entry 1 and the matcher
        // answers with the lower one.
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(palette[matcher.nearest(palette[i].red, palette[i].green, palette[i].blue)], palette[i]);
    }
}

}  // namespace
