// Channel splits and combines in every colour space, the alpha and transparency operations and
// the selection makers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/ops/alpha/Alpha.h"
#include "kit/ops/channels/Channels.h"
#include "kit/ops/selection/Selection.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using kit::Image;
using kit::rgb;

namespace {

// The corners and edges of the colour cube and 60000 colours spread through it.
Image colourCube() {
    return colourtest::paint(256, 256, [](uint32_t x, uint32_t y) {
        // The first 16 rows run red through 0 to 255 while the two low bits of y choose green and
        // blue as 0 or 255, so y = 2 gives green 0 and blue 255. That covers all eight corners.
        if (y < 16) return rgb(uint8_t(x), uint8_t((y & 1) * 255), uint8_t((y >> 1 & 1) * 255));
        // The products wrap modulo 256 to scatter the colours: x = 10, y = 20 gives green 850 %
        // 256 = 82 and blue 1460 % 256 = 180.
        return rgb(uint8_t(x), uint8_t((y * 37 + x * 11) % 256), uint8_t((x * y * 7 + y * 3) % 256));
    });
}

// Tolerance is the largest difference accepted in a channel after the round trip. RGB has to be
// lossless, while the converted spaces may lose a little to rounding into 8-bit planes.
TEST(Channels, SplitThenCombineGivesTheColoursBack) {
    const struct {
        int space;
        int channels;
        int tolerance;  // HSL's hue has 255 steps round the circle
    } cases[] = {{kit::kSpaceRgb, 3, 0}, {kit::kSpaceHsl, 3, 4}, {kit::kSpaceYuv, 3, 1},
                 {kit::kSpaceYiq, 3, 1}, {kit::kSpaceXyz, 3, 1}, {kit::kSpaceCmyk, 4, 1}};
    const Image source = colourCube();
    for (const auto& c : cases) {
        Image image = source;
        std::vector<std::unique_ptr<Image>> planes;
        ASSERT_TRUE(kit::splitChannels(image, c.space, planes)) << image.lastError();
        ASSERT_EQ(planes.size(), size_t(c.channels));
        EXPECT_TRUE(testutil::samePixels(image, source)) << "the source changed";
        for (const auto& plane : planes) {
            EXPECT_EQ(plane->bpp(), 8u);
            EXPECT_TRUE(plane->isGrey());
        }
        // combineChannels takes an array of plain pointers, so planes keeps ownership and has to
        // outlive the call.
        std::vector<const Image*> inputs;
        for (const auto& plane : planes) inputs.push_back(plane.get());
        Image combined;
        ASSERT_TRUE(kit::combineChannels(combined, inputs.data(), c.channels, c.space)) << combined.lastError();
        EXPECT_LE(testutil::maxChannelDifference(combined, source), c.tolerance) << "space " << c.space;
    }
}

TEST(Channels, SplitNamesTheChannelsInOrder) {
    Image image = colourtest::paint(1, 1, [](uint32_t, uint32_t) { return rgb(255, 128, 0); });
    // For (255, 128, 0) the CMY levels are 255 minus each channel, with black 0. In XYZ, Y is
    // 0.2126 * 255 + 0.7152 * 128 = 145.8, hence 146.
    const struct {
        int space;
        std::vector<int> levels;
    } cases[] = {{kit::kSpaceRgb, {255, 128, 0}},
                 {kit::kSpaceCmyk, {0, 127, 255, 0}},
                 {kit::kSpaceXyz, {159, 146, 19}}};  // D65 matrix, X and Z over white's
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<Image>> planes;
        ASSERT_TRUE(kit::splitChannels(image, c.space, planes));
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_NEAR(planes[i]->pixelIndex(0, 0), c.levels[i], 1) << "space " << c.space << " channel " << i;
    }
    // An unknown colour space is refused, and the text is left on the source image, since there
    // may be no plane to carry it.
    std::vector<std::unique_ptr<Image>> planes;
    EXPECT_FALSE(kit::splitChannels(image, 9, planes));
    EXPECT_STREQ(image.lastError(), "SplitChannels: wrong colorspace");
}

// The planes have to hold the red and blue of the palette entry a pixel refers to, not its index.
TEST(Channels, IndexedImagesSplitThroughTheirPalette) {
    Image image = testutil::makeIndexedImage(10, 4, 4);
    std::vector<std::unique_ptr<Image>> planes;
    ASSERT_TRUE(kit::splitChannels(image, kit::kSpaceRgb, planes));
    EXPECT_EQ(planes[0]->pixelIndex(3, 2), image.pixelColor(3, 2).red);
    EXPECT_EQ(planes[2]->pixelIndex(3, 2), image.pixelColor(3, 2).blue);
}

TEST(Channels, CombineTakesTheFirstSizeAndReadsMissingPixelsAsZero) {
    // Green is smaller than red and blue is larger, so one call shows both padding and cropping.
    const Image red = testutil::makeGreyImage(10, 6), green = testutil::makeGreyImage(4, 3), blue = testutil::makeGreyImage(12, 8);
    const Image* inputs[] = {&red, &green, &blue};
    Image result;
    ASSERT_TRUE(kit::combineChannels(result, inputs, 3, kit::kSpaceRgb));
    EXPECT_EQ(result.width(), 10u);
    EXPECT_EQ(result.height(), 6u);
    // Pixel (8, 5) lies inside the 10 x 6 result but outside the 4 x 3 green plane, so green reads
    // as 0 there while blue still supplies its own level.
    EXPECT_EQ(result.pixelColor(8, 5).green, 0);
    EXPECT_EQ(result.pixelColor(8, 5).blue, blue.pixelIndex(8, 5));
    // Three inputs are too few for CMYK, which has four channels.
    EXPECT_FALSE(kit::combineChannels(result, inputs, 3, kit::kSpaceCmyk));
    // An input without pixels fails the call even when it isn't the first one, which sets the
    // size.
    const Image empty;
    const Image* withEmpty[] = {&red, &empty, &blue};
    EXPECT_FALSE(kit::combineChannels(result, withEmpty, 3, kit::kSpaceRgb));
}

TEST(Alpha, PlaneOperations) {
    Image image = testutil::makeColourImage(8, 5);
    EXPECT_FALSE(kit::alphaInvert(image));
    EXPECT_STREQ(image.lastError(), "AlphaInvert: no alpha channel");
    Image split;
    EXPECT_FALSE(kit::alphaSplit(image, split));

    // Setting a maximum on an image without alpha also creates the plane. It starts opaque, which
    // is why the inversion below leaves 0 at (0, 0).
    ASSERT_TRUE(kit::alphaSetMaximum(image, 100));
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_EQ(image.info().alphaMax, 100);
    image.setAlpha(2, 3, 40);
    ASSERT_TRUE(kit::alphaInvert(image));
    // Inversion counts from 255, not from the maximum of 100 set above: 255 - 40 = 215.
    EXPECT_EQ(image.alpha(2, 3), 215);
    EXPECT_EQ(image.alpha(0, 0), 0);
    ASSERT_TRUE(kit::alphaSplit(image, split));
    EXPECT_TRUE(split.isGrey());
    EXPECT_EQ(split.pixelIndex(2, 3), 215);
    ASSERT_TRUE(kit::alphaDelete(image));
    EXPECT_FALSE(image.hasAlpha());
    // Deleting the plane also puts the maximum back to 255, so the earlier 100 can't affect a
    // plane created later.
    EXPECT_EQ(image.info().alphaMax, 255);

    Image indexed = testutil::makeIndexedImage(4, 4, 8);
    ASSERT_TRUE(kit::alphaPaletteToggle(indexed));
    EXPECT_TRUE(indexed.info().alphaPaletteEnabled);
    // This image is 24-bit and has no palette whose alpha could be switched.
    EXPECT_FALSE(kit::alphaPaletteToggle(image));
}

TEST(Alpha, StripBlendsOverTheTransparentColour) {
    Image image = colourtest::paint(3, 1, [](uint32_t, uint32_t) { return rgb(200, 100, 0); });
    // Pixel 2 gets no alpha of its own and relies on the new plane being opaque, so its colour has
    // to come through unchanged.
    image.alphaCreate();
    image.setAlpha(0, 0, 0);
    image.setAlpha(1, 0, 128);
    image.setTransColor(rgb(0, 0, 255));
    ASSERT_TRUE(kit::alphaStrip(image));
    EXPECT_FALSE(image.hasAlpha());
    EXPECT_EQ(image.pixelColor(0, 0, false), rgb(0, 0, 255));
    // Alpha 128 mixes 200 * 128 / 255 = 100 red and 100 * 128 / 255 = 50 green with 255 * 127 /
    // 255 = 127 blue from the background.
    EXPECT_EQ(image.pixelColor(1, 0, false), rgb(100, 50, 127));
    EXPECT_EQ(image.pixelColor(2, 0, false), rgb(200, 100, 0));

    // An indexed image whose palette carries the alpha.
    Image indexed = testutil::makeIndexedImage(4, 1, 8);
    kit::Rgb entry = indexed.paletteColor(indexed.pixelIndex(1, 0));
    // The reserved byte of a palette entry holds its alpha. Pixel 1 must not share its index with
    // the other three pixels, or the loop below would make it opaque again.
    entry.reserved = 0;
    indexed.setPaletteColor(indexed.pixelIndex(1, 0), entry);
    for (uint32_t x : {0u, 2u, 3u}) {
        kit::Rgb c = indexed.paletteColor(indexed.pixelIndex(int32_t(x), 0));
        c.reserved = 255;
        indexed.setPaletteColor(indexed.pixelIndex(int32_t(x), 0), c);
    }
    indexed.info().alphaPaletteEnabled = true;
    indexed.setTransColor(rgb(1, 2, 3));
    // Read before the strip, which replaces the indexed pixels with 24-bit colours.
    const kit::Rgb kept = indexed.pixelColor(0, 0, false);
    ASSERT_TRUE(kit::alphaStrip(indexed)) << indexed.lastError();
    EXPECT_EQ(indexed.bpp(), 24u);
    EXPECT_EQ(indexed.pixelColor(1, 0, false), rgb(1, 2, 3));
    EXPECT_EQ(indexed.pixelColor(0, 0, false), kept);

    Image opaque = testutil::makeColourImage(3, 3);
    EXPECT_FALSE(kit::alphaStrip(opaque));
}

TEST(Alpha, TransparencyMaskAndLightness) {
    Image image = testutil::makeIndexedImage(6, 2, 4);
    Image mask;
    EXPECT_FALSE(kit::transparencyMask(image, mask));
    EXPECT_STREQ(image.lastError(), "TransparencyMask: image is not transparent");
    // Once an index is transparent, every pixel using it becomes 0 in the mask and the others 255,
    // so the loop compares indices rather than positions.
    image.setTransIndex(image.pixelIndex(2, 1));
    ASSERT_TRUE(kit::transparencyMask(image, mask));
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(mask.pixelIndex(x, 1), image.pixelIndex(x, 1) == image.pixelIndex(2, 1) ? 0 : 255) << x;

    Image colour = colourtest::paint(2, 1, [](uint32_t x, uint32_t) { return x ? rgb(255, 255, 255) : rgb(0, 0, 0); });
    // Alpha runs against lightness: black becomes opaque and white fully transparent.
    ASSERT_TRUE(kit::alphaFromLightness(colour));
    EXPECT_EQ(colour.alpha(0, 0), 255);
    EXPECT_EQ(colour.alpha(1, 0), 0);
    colour.alpha(0, 0);
    ASSERT_TRUE(kit::transparencyMask(colour, mask));
    EXPECT_EQ(mask.pixelIndex(0, 0), 255);
    EXPECT_EQ(mask.pixelIndex(1, 0), 0);

    Image target = testutil::makeColourImage(5, 5);
    const Image source = colourtest::paintGrey(3, 3, [](uint32_t x, uint32_t) { return uint8_t(x * 100); });
    ASSERT_TRUE(kit::setAlphaFromImage(target, source));
    EXPECT_EQ(target.alpha(2, 1), 200);
    // Pixel (4, 4) has no counterpart in the 3 x 3 source and ends up opaque.
    EXPECT_EQ(target.alpha(4, 4), 255);
}

TEST(Selection, ColourRectangleAndPolygon) {
    Image image = colourtest::paint(10, 10, [](uint32_t x, uint32_t y) { return x == y ? rgb(9, 9, 9) : rgb(0, 0, 0); });
    ASSERT_TRUE(kit::selectColour(image, rgb(9, 9, 9), 200));
    // The mask has one byte per pixel, found at y * width + x, and stores the given level rather
    // than a plain yes or no.
    EXPECT_EQ(image.selectionMask()[3 * 10 + 3], 200);
    EXPECT_EQ(image.selectionMask()[3 * 10 + 4], 0);

    // Top is the larger y, and the right and top edges are excluded: columns 2 to 4 and rows 6 and
    // 7 are selected, so row 8 and column 5 stay 0.
    ASSERT_TRUE(kit::selectRectangle(image, kit::Rect{2, 8, 5, 6}, 7));  // left, top, right, bottom
    EXPECT_EQ(image.selectionMask()[6 * 10 + 2], 7);
    EXPECT_EQ(image.selectionMask()[7 * 10 + 4], 7);
    EXPECT_EQ(image.selectionMask()[8 * 10 + 4], 0);
    EXPECT_EQ(image.selectionMask()[6 * 10 + 5], 0);
    ASSERT_TRUE(kit::selectRectangle(image, kit::Rect{-50, 50, 50, -50}, 1));  // clipped to the image

    Image triangle(20, 20, 24);
    ASSERT_TRUE(kit::selectPolygon(triangle, {{0, 0}, {20, 0}, {0, 20}}, 255));
    int selected = 0;
    for (int i = 0; i < 400; ++i) selected += triangle.selectionMask()[i] ? 1 : 0;
    // The triangle's area is 20 * 20 / 2 = 200. The margin leaves room for how pixels on the
    // slanted edge are counted.
    EXPECT_NEAR(selected, 200, 20);
    EXPECT_TRUE(triangle.isSelected(1, 1));
    EXPECT_FALSE(triangle.isSelected(18, 18));
    // Two points enclose no area. The refusal has to leave the earlier triangle selected, because
    // selectionToGrey reads it below.
    EXPECT_FALSE(kit::selectPolygon(triangle, {{0, 0}, {1, 1}}, 255));

    Image grey;
    ASSERT_TRUE(kit::selectionToGrey(triangle, grey));
    EXPECT_EQ(grey.pixelIndex(1, 1), 255);
    EXPECT_EQ(grey.pixelIndex(18, 18), 0);
}

}  // namespace
