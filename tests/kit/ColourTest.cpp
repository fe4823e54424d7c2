// Colour and tone operations: negative, grey scale, tone curves, saturation, colorize, hue
// palette; their handling of palettes, selections, alpha, invalid images and the escape flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/ops/Colour.h"
#include "kit/ops/ColourSpace.h"
#include "kit/ops/Histogram.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using colourtest::paint;
using kit::Image;
using kit::rgb;
using testutil::samePixels;

namespace {

// Returns the colour by value, so one read before an operation can still be compared after it.
kit::Rgb at(const Image& image, int x, int y) { return image.pixelColor(x, y, false); }

TEST(Negative, TwiceGivesTheImageBackAtEveryDepth) {
    std::vector<Image> images;
    images.push_back(testutil::makeColourImage(37, 11));
    // A width of 29 doesn't fill whole bytes at 1 or 4 bits, so the rows end in partly used bytes.
    for (uint32_t bpp : {1u, 4u, 8u}) images.push_back(testutil::makeIndexedImage(29, 7, bpp));
    for (const Image& original : images) {
        Image image = original;
        ASSERT_TRUE(kit::negative(image)) << image.lastError();
        const kit::Rgb c = at(original, 3, 2), n = at(image, 3, 2);
        // Checking one pixel against 255 - v shows that the first pass did something. Without it,
        // an operation that does nothing would pass the comparison after the second pass.
        EXPECT_EQ(n, rgb(uint8_t(255 - c.red), uint8_t(255 - c.green), uint8_t(255 - c.blue)));
        ASSERT_TRUE(kit::negative(image));
        std::string why;
        EXPECT_TRUE(samePixels(image, original, &why)) << original.bpp() << " bits: " << why;
        EXPECT_EQ(image.bpp(), original.bpp());
    }
}

TEST(Negative, IndexedImageChangesThePaletteNotTheIndices) {
    Image image = testutil::makeIndexedImage(20, 6, 4);
    const Image original = image;
    ASSERT_TRUE(kit::negative(image));
    // Inverting both the palette and the indices could cancel out on some palettes, so the indices
    // are compared directly.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(image.pixelIndex(x, y), original.pixelIndex(x, y));
    EXPECT_EQ(image.paletteColor(3).red, 255 - original.paletteColor(3).red);
}

TEST(Negative, OnlySelectedPixelsChange) {
    Image image = testutil::makeColourImage(30, 20);
    // The rectangle is left, top, right, bottom with right and bottom excluded, so columns 5 to 16
    // and rows 4 to 11 are selected and (6, 5) is inside.
    colourtest::selectRect(image, 5, 4, 17, 12);
    const Image original = image;
    ASSERT_TRUE(kit::negative(image));
    std::string why;
    EXPECT_TRUE(colourtest::unselectedUnchanged(original, image, &why)) << why;
    EXPECT_EQ(at(image, 6, 5).red, 255 - at(original, 6, 5).red);
}

TEST(Negative, SelectionOnIndexedImagesKeepsExactColours) {
    // A palette with room (or whose inverse is in it) stays indexed; a full one is raised to
    // 24 bits. Either way each pixel holds exactly its new or its old colour, and twice gives
    // the image back.
    struct Case {
        uint32_t bpp;
        bool blackWhite;
        bool staysIndexed;
    };
    // With all 16 entries of the 4-bit palette in use, there is no place for the inverted colours.
    // The black and white palette needs no new entry, because each colour is the other's inverse.
    for (const Case& c : {Case{8, false, true}, Case{4, false, false}, Case{1, false, false}, Case{1, true, true}}) {
        const uint32_t width = 40;  // wide enough for makeIndexedImage to use every index
        Image image = testutil::makeIndexedImage(width, 8, c.bpp);
        if (c.blackWhite) image.setGreyPalette();
        colourtest::selectRect(image, 0, 0, width / 2, 8);
        const Image original = image;
        ASSERT_TRUE(kit::negative(image)) << image.lastError();
        // Compares two truth values: the depth has to be kept exactly in the cases that expect it,
        // so raising an image needlessly fails as well.
        EXPECT_EQ(image.bpp() == c.bpp, c.staysIndexed) << c.bpp << " bits";
        std::string why;
        EXPECT_TRUE(colourtest::unselectedUnchanged(original, image, &why)) << c.bpp << " bits: " << why;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < int(width) / 2; ++x) {
                const kit::Rgb o = at(original, x, y), n = at(image, x, y);
                ASSERT_EQ(n, rgb(uint8_t(255 - o.red), uint8_t(255 - o.green), uint8_t(255 - o.blue)))
                    << c.bpp << " bits at " << x << "," << y;
            }
        // The selection has to survive a raise to 24 bits. If it were lost, this second pass would
        // invert the unselected half too, and the comparison with the original would fail.
        ASSERT_TRUE(kit::negative(image));
        EXPECT_TRUE(samePixels(image, original, &why)) << c.bpp << " bits: " << why;
    }
}

TEST(Negative, AlphaPlaneAndTransparentColourFollow) {
    Image image = testutil::makeIndexedImage(10, 4, 8);
    image.alphaCreate();
    image.setAlpha(2, 1, 77);
    image.setTransIndex(5);
    // The transparent colour starts equal to palette entry 5, so after the inversion it can be
    // checked against the same entry.
    image.setTransColor(image.paletteColor(5));
    ASSERT_TRUE(kit::negative(image));
    // Alpha is coverage, not colour, so 77 stays 77. The transparent index stays as well, because
    // the indices don't move.
    EXPECT_EQ(image.alpha(2, 1), 77);
    EXPECT_EQ(image.transIndex(), 5);
    EXPECT_EQ(image.transColor().red, image.paletteColor(5).red);
}

TEST(GreyScale, MakesAnEightBitGreyRampImage) {
    const Image original = testutil::makeColourImage(21, 9);
    Image image = original;
    ASSERT_TRUE(kit::greyScale(image)) << image.lastError();
    EXPECT_EQ(image.bpp(), 8u);
    EXPECT_TRUE(image.isGrey());
    // In the grey ramp, entry i has level i. A pixel's index is therefore its grey level, which
    // the next loop relies on.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(image.paletteColor(i).red, i);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 21; ++x) ASSERT_EQ(image.pixelIndex(x, y), kit::greyLevel(at(original, x, y)));
}

TEST(GreyScale, RowsOfLevelsMatchTheOneColourRule) {
    // Every length up to a few vector steps, so the fast loop's ends and the plain tail meet;
    // the extremes are in the data.
    std::vector<uint8_t> bgr(3 * 70);
    // The test for 7 comes first, so byte 35 is 255 and not 0. Other bytes wrap to eight bits:
    // byte 1 is 97 + 13 = 110.
    for (size_t i = 0; i < bgr.size(); ++i) bgr[i] = uint8_t(i % 7 == 0 ? 255 : i % 5 == 0 ? 0 : i * 97 + 13);
    for (size_t pixels = 0; pixels <= 70; ++pixels) {
        // The input holds exactly the row, and the output has one guard byte more. With 0 pixels,
        // the guard is the only byte and has to stay 0xab.
        std::vector<uint8_t> in(bgr.begin(), bgr.begin() + 3 * pixels), out(pixels + 1, 0xab);
        kit::greyLevels(in.data(), pixels, out.data());
        // The row is stored blue, green, red, so the red argument comes from offset 2.
        for (size_t x = 0; x < pixels; ++x)
            ASSERT_EQ(out[x], kit::greyLevel(in[3 * x + 2], in[3 * x + 1], in[3 * x])) << pixels << " pixels, at " << x;
        EXPECT_EQ(out[pixels], 0xab) << "written past the row";
    }
}

TEST(GreyScale, GreyImagesAreUnchanged) {
    const Image grey = testutil::makeGreyImage(17, 5);
    Image image = grey;
    ASSERT_TRUE(kit::greyScale(image));
    // Compares the stored bytes, so an image that is already grey may not be renumbered, even if
    // its colours would look the same.
    EXPECT_EQ(0, std::memcmp(image.bits(), grey.bits(), grey.imageSize()));
    // A 24-bit grey picture keeps every level.
    Image ramp = colourtest::greyRamp(256, 2);
    ASSERT_TRUE(kit::greyScale(ramp));
    // Column x of the ramp holds level x. A rule whose weights fell short of 1 would show here as
    // a level one too low.
    for (int x = 0; x < 256; ++x) ASSERT_EQ(ramp.pixelIndex(x, 1), x);
}

TEST(GreyScale, PaletteImagesKeepAlphaAndFollowTransparency) {
    Image image = testutil::makeIndexedImage(12, 3, 4);
    image.alphaCreate();
    image.setAlpha(1, 1, 9);
    image.setTransIndex(2);
    // Read before the conversion, which replaces the palette and with it the meaning of index 2.
    const kit::Rgb transparent = image.paletteColor(2);
    const Image original = image;
    ASSERT_TRUE(kit::greyScale(image));
    EXPECT_EQ(image.bpp(), 8u);
    EXPECT_EQ(image.alpha(1, 1), 9);
    // In the new ramp the transparent entry sits at its own grey level, so the index has to be
    // translated. Keeping 2 would make a different level transparent.
    EXPECT_EQ(image.transIndex(), kit::greyLevel(transparent));
    EXPECT_EQ(image.pixelIndex(5, 2), kit::greyLevel(at(original, 5, 2)));
}

TEST(GreyScale, WithSelectionKeepsDepthAndOtherPixels) {
    Image image = testutil::makeColourImage(16, 8);
    colourtest::selectRect(image, 4, 2, 12, 6);
    const Image original = image;
    ASSERT_TRUE(kit::greyScale(image));
    // An 8-bit grey ramp couldn't hold the colours outside the selection, so the image stays at 24
    // bits and the selected pixels get three equal channels.
    EXPECT_EQ(image.bpp(), 24u);
    EXPECT_TRUE(colourtest::unselectedUnchanged(original, image));
    const uint8_t v = kit::greyLevel(at(original, 5, 3));
    EXPECT_EQ(at(image, 5, 3), rgb(v, v, v));
}

TEST(Tone, NeutralSettingsChangeNothing) {
    const Image original = testutil::makeColourImage(33, 9);
    // These settings have to give back identical pixels, not close ones. That matters most for
    // saturation 0 in HSL, since converting to HSL and back can move a channel by a few levels.
    const std::vector<std::pair<const char*, std::function<bool(Image&)>>> neutral = {
        {"gamma 1", [](Image& i) { return kit::gammaCorrect(i, 1.0f); }},
        {"gamma 1,1,1", [](Image& i) { return kit::gammaCorrectRgb(i, 1, 1, 1); }},
        {"light 0,0", [](Image& i) { return kit::light(i, 0, 0); }},
        {"shift 0,0,0", [](Image& i) { return kit::shiftRgb(i, 0, 0, 0); }},
        {"solarize 255", [](Image& i) { return kit::solarize(i, 255, false); }},
        {"saturate 0 hsl", [](Image& i) { return kit::saturate(i, 0, kit::kColourSpaceHsl); }},
        {"colorize blend 0", [](Image& i) { return kit::colorize(i, 40, 200, 0.0f); }},
    };
    // The name serves only to label a failure.
    for (const auto& [name, run] : neutral) {
        Image image = original;
        ASSERT_TRUE(run(image)) << name << ": " << image.lastError();
        std::string why;
        EXPECT_TRUE(samePixels(image, original, &why)) << name << ": " << why;
    }
}

TEST(Tone, CurvesGiveTheirValues) {
    Image image = paint(4, 1, [](uint32_t x, uint32_t) {
        const uint8_t v[] = {0, 64, 128, 255};
        return rgb(v[x], v[x], v[x]);
    });
    // Expected holds the results for the inputs 0, 64, 128 and 255, in that order.
    struct Case {
        const char* name;
        std::function<bool(Image&)> run;
        uint8_t expected[4];
    };
    // Gamma is applied as 1 / gamma: 255 * sqrt(64 / 255) = 127.7 gives 128. Contrast 10 stretches
    // round 128 by 1.1, so 64 becomes 128 - 70.4 = 57.6, rounded to 58, and 0 stops at 0. Solarize
    // inverts the levels above its limit: 128 becomes 127.
    const Case cases[] = {
        {"gamma 2", [](Image& i) { return kit::gammaCorrect(i, 2.0f); }, {0, 128, 181, 255}},
        {"gamma 0.5", [](Image& i) { return kit::gammaCorrect(i, 0.5f); }, {0, 16, 64, 255}},
        {"lighten", [](Image& i) { return kit::light(i, 10, 0); }, {10, 74, 138, 255}},
        {"darken", [](Image& i) { return kit::light(i, -10, 0); }, {0, 54, 118, 245}},
        {"more contrast", [](Image& i) { return kit::light(i, 0, 10); }, {0, 58, 128, 255}},
        {"less contrast", [](Image& i) { return kit::light(i, 0, -10); }, {13, 70, 128, 242}},
        {"solarize 100", [](Image& i) { return kit::solarize(i, 100, false); }, {0, 64, 127, 0}},
        {"log", [](Image& i) { return kit::histogramLog(i); }, {0, 192, 223, 255}},
        {"root", [](Image& i) { return kit::histogramRoot(i); }, {0, 128, 181, 255}},
    };
    for (const Case& c : cases) {
        // Each curve starts from a fresh copy, as curves applied on top of each other would not
        // match the table.
        Image copy = image;
        ASSERT_TRUE(c.run(copy)) << c.name;
        // The source is grey, so one channel is enough to check the curve.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(copy, x, 0).green, c.expected[x]) << c.name << " at " << x;
    }
}

TEST(Tone, PerChannelChangesTouchOnlyTheirChannel) {
    // Red is 20, 80 and 140 from left to right, with green and blue fixed, so a change leaking
    // into another channel shows.
    const Image original = paint(3, 1, [](uint32_t x, uint32_t) { return rgb(uint8_t(60 * x + 20), 100, 200); });
    Image image = original;
    ASSERT_TRUE(kit::gammaCorrectRgb(image, 2.0f, 1.0f, 1.0f));
    EXPECT_EQ(at(image, 0, 0), rgb(71, 100, 200));  // 255 * sqrt(20 / 255) = 71.4
    image = original;
    ASSERT_TRUE(kit::shiftRgb(image, -30, 200, 10));
    // Shifts stop at the ends of the range instead of wrapping: 20 - 30 becomes 0 and 100 + 200
    // becomes 255.
    EXPECT_EQ(at(image, 0, 0), rgb(0, 255, 210));
    EXPECT_EQ(at(image, 2, 0), rgb(110, 255, 210));
    image = original;
    // Pixel 0 stays as it is although its blue of 200 is above 120, and pixel 2 is inverted in all
    // channels although its green of 100 is below.
    ASSERT_TRUE(kit::solarize(image, 120, true));  // linked: the whole pixel by its lightness
    EXPECT_EQ(at(image, 0, 0), at(original, 0, 0));                   // lightness 87
    EXPECT_EQ(at(image, 2, 0), rgb(255 - 140, 255 - 100, 255 - 200));  // lightness 123
}

TEST(Tone, GammaMustBePositive) {
    Image image = testutil::makeColourImage(4, 4);
    EXPECT_FALSE(kit::gammaCorrect(image, 0.0f));
    EXPECT_STREQ(image.lastError(), "Gamma: value must be greater than zero");
    // One bad value is enough to refuse the call, even when the other two are valid.
    EXPECT_FALSE(kit::gammaCorrectRgb(image, 1.0f, -2.0f, 1.0f));
    // Comparisons with NaN are false, so a check written as gamma <= 0 would let it through. The
    // test has to be that gamma is greater than 0.
    EXPECT_FALSE(kit::gammaCorrect(image, std::nanf("")));
}

TEST(Saturate, WrongColourSpace) {
    Image image = testutil::makeColourImage(4, 4);
    for (int space : {0, 3, -1}) {
        // Cleared on each pass, so that the text compared below must come from this call.
        image.clearLastError();
        EXPECT_FALSE(kit::saturate(image, 25, space));
        EXPECT_STREQ(image.lastError(), "Saturate: wrong colorspace");
    }
}

// An amount of 25 multiplies saturation by 1.25. For (160, 120, 100), HSL saturation is 61 and the
// target 61 * 125 / 100 = 76. The margins cover the rounding into bytes on the way there and back.
TEST(Saturate, HslKeepsHueAndLightnessYuvKeepsLuma) {
    const kit::Rgb colours[] = {rgb(160, 120, 100), rgb(40, 90, 60), rgb(150, 160, 200), rgb(128, 128, 128)};
    for (const kit::Rgb c : colours) {
        Image hsl = paint(1, 1, [c](uint32_t, uint32_t) { return c; });
        Image yuv = hsl;
        ASSERT_TRUE(kit::saturate(hsl, 25, kit::kColourSpaceHsl));
        ASSERT_TRUE(kit::saturate(yuv, 25, kit::kColourSpaceYuv));
        const kit::Hsl before = kit::rgbToHsl(c), after = kit::rgbToHsl(at(hsl, 0, 0));
        EXPECT_NEAR(after.hue, before.hue, 1);
        EXPECT_NEAR(after.lightness, before.lightness, 1);
        // A grey has no hue to strengthen, so it has to stay exactly as it was. Raising its
        // saturation from 0 would tint it with the hue 0 that greys carry.
        if (before.saturation > 0)
            EXPECT_NEAR(after.saturation, std::min(255, before.saturation * 125 / 100), 2);
        else
            EXPECT_EQ(at(hsl, 0, 0), c);
        EXPECT_NEAR(kit::rgbToYuv(at(yuv, 0, 0)).y, kit::rgbToYuv(c).y, 1);
        // U and V move away from neutral by a quarter.
        const int u0 = kit::rgbToYuv(c).u - 128, u1 = kit::rgbToYuv(at(yuv, 0, 0)).u - 128;
        // The starting value and the result are both rounded to whole steps, so the ratio can't be
        // held more tightly than this.
        EXPECT_NEAR(u1, u0 * 1.25, 1.5);
    }
    // Saturation stops at full saturation in HSL: the hue stays even for a huge amount.
    Image image = paint(1, 1, [](uint32_t, uint32_t) { return rgb(150, 100, 90); });
    ASSERT_TRUE(kit::saturate(image, 10000, kit::kColourSpaceHsl));
    EXPECT_EQ(kit::rgbToHsl(at(image, 0, 0)).saturation, 255);
    EXPECT_NEAR(kit::rgbToHsl(at(image, 0, 0)).hue, kit::rgbToHsl(rgb(150, 100, 90)).hue, 1);
    // Less saturation goes towards grey.
    ASSERT_TRUE(kit::saturate(image, -100, kit::kColourSpaceYuv));
    // An amount of -100 makes the factor 0, which puts U and V at neutral 128 and leaves three
    // equal channels, even from the fully saturated colour of the previous step.
    const kit::Rgb grey = at(image, 0, 0);
    EXPECT_TRUE(grey.red == grey.green && grey.green == grey.blue);
}

TEST(Saturate, FullSaturationFactorFromTheUAndVSpan) {
    // Colours whose U and V run exactly from 100 to 156.
    std::vector<kit::Rgb> colours;
    // Fifteen U values with three V values each give 45 colours of the same luma, which keeps them
    // in a range where little is clipped.
    for (int u = 100; u <= 156; u += 4)
        for (int v : {100, 128, 156}) colours.push_back(kit::yuvToRgb(kit::Yuv{128, uint8_t(u), uint8_t(v)}));
    colours.push_back(kit::yuvToRgb(kit::Yuv{128, 128, 100}));
    // The colours were built from YUV but are stored as RGB, and rounding could shift the span by
    // one. It is measured again here because the factor below depends on its exact ends.
    int lowU = 255, highU = 0, lowV = 255, highV = 0;
    for (const kit::Rgb c : colours) {
        const kit::Yuv yuv = kit::rgbToYuv(c);
        lowU = std::min<int>(lowU, yuv.u), highU = std::max<int>(highU, yuv.u);
        lowV = std::min<int>(lowV, yuv.v), highV = std::max<int>(highV, yuv.v);
    }
    ASSERT_EQ(lowU, 100);
    ASSERT_EQ(highU, 156);
    ASSERT_EQ(lowV, 100);
    ASSERT_EQ(highV, 156);
    const Image original = paint(uint32_t(colours.size()), 1, [&](uint32_t x, uint32_t) { return colours[x]; });
    Image image = original;
    // The upper end enters the factor as 155, one below the measured 156. That gives 128 / 27 =
    // 4.74 and an amount of 374, where 156 would give 128 / 28 = 4.57 and 357.
    const double f = 128.0 / (155 - 128);
    EXPECT_EQ(kit::fullSaturationAmount(image, false), int((f - 1) * 100));  // 374
    EXPECT_EQ(kit::fullSaturationAmount(image, true), int((f - 1) * 50));    // 187
    ASSERT_TRUE(kit::fullSaturation(image));
    // Full saturation has to equal an ordinary YUV saturation by the reported amount, so the two
    // functions have to agree on the factor.
    Image expected = original;
    ASSERT_TRUE(kit::saturate(expected, 374, kit::kColourSpaceYuv));
    EXPECT_TRUE(samePixels(image, expected));
    // Guards against both calls doing nothing, which would satisfy the comparison above.
    EXPECT_FALSE(samePixels(image, original));
    // A grey image: nothing to reach for, the factor is 128 and greys stay grey.
    Image grey = colourtest::greyRamp(64, 2);
    // The distance from neutral counts as at least 1 here, which avoids a division by zero and
    // gives (128 - 1) * 100 = 12700.
    EXPECT_EQ(kit::fullSaturationAmount(grey, false), 12700);
    ASSERT_TRUE(kit::halfSaturation(grey));
    EXPECT_TRUE(samePixels(grey, colourtest::greyRamp(64, 2)));
}

TEST(Colorize, GivesHueAndSaturationKeepingLightness) {
    const Image original = testutil::makeColourImage(40, 10);
    Image image = original;
    ASSERT_TRUE(kit::colorize(image, 30, 200, 1.0f));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
            const kit::Hsl before = kit::rgbToHsl(at(original, x, y));
            const kit::Hsl after = kit::rgbToHsl(at(image, x, y));
            // At full blend the result is exactly the new hue and saturation with the pixel's old
            // lightness, so only lightness carries over from the original.
            ASSERT_EQ(at(image, x, y), kit::hslToRgb(kit::Hsl{30, 200, before.lightness}));
            ASSERT_NEAR(after.lightness, before.lightness, 1);
        }
    // Half blend lies half way.
    Image half = original;
    ASSERT_TRUE(kit::colorize(half, 30, 200, 0.5f));
    const kit::Rgb o = at(original, 7, 3), full = at(image, 7, 3), mid = at(half, 7, 3);
    EXPECT_NEAR(mid.red, (o.red + full.red) / 2.0, 1);
    EXPECT_NEAR(mid.blue, (o.blue + full.blue) / 2.0, 1);
}

TEST(HuePalette, BlueToRedOnIndexedImages) {
    Image image = testutil::makeGreyImage(16, 4);
    ASSERT_TRUE(kit::huePalette(image, 1.0f));
    EXPECT_EQ(image.paletteColor(0), kit::hslToRgb(kit::Hsl{170, 255, 128}));
    EXPECT_EQ(image.paletteColor(255), kit::hslToRgb(kit::Hsl{0, 255, 128}));
    // The hue falls from 170 at index 0 to 0 at index 255, so index 128 has 170 * 127 / 255 =
    // 84.7, rounded to 85.
    EXPECT_EQ(kit::rgbToHsl(image.paletteColor(128)).hue, 85);  // green in the middle
    // A correction above 1 keeps the low indices blue longer.
    Image corrected = testutil::makeGreyImage(16, 4);
    ASSERT_TRUE(kit::huePalette(corrected, 2.0f));
    // Without a correction this index has hue 85, so a hue above 120 lies clearly on the blue
    // side.
    EXPECT_GT(kit::rgbToHsl(corrected.paletteColor(128)).hue, 120);

    Image rgbImage = testutil::makeColourImage(4, 4);
    EXPECT_FALSE(kit::huePalette(rgbImage, 1.0f));
    EXPECT_STREQ(rgbImage.lastError(), "HuePalette: image has no palette");
    // This image has a palette and was accepted above, so the refusal is for the correction of 0.
    EXPECT_FALSE(kit::huePalette(image, 0.0f));
}

// Operations that change each colour by itself, in place.
std::vector<std::pair<const char*, std::function<bool(Image&)>>> colourMaps() {
    // The result for a pixel may depend on nothing but its colour. The two tests below rely on
    // that when they compare a mapped palette with mapped pixels, and a selection with the whole
    // image.
    return {
        {"negative", [](Image& i) { return kit::negative(i); }},
        {"gamma", [](Image& i) { return kit::gammaCorrectRgb(i, 1.4f, 0.8f, 2.0f); }},
        {"light", [](Image& i) { return kit::light(i, 12, 20); }},
        {"shift", [](Image& i) { return kit::shiftRgb(i, 30, -20, 5); }},
        {"solarize", [](Image& i) { return kit::solarize(i, 90, false); }},
        {"solarize linked", [](Image& i) { return kit::solarize(i, 90, true); }},
        {"colorize", [](Image& i) { return kit::colorize(i, 200, 150, 0.7f); }},
        {"saturate hsl", [](Image& i) { return kit::saturate(i, 40, kit::kColourSpaceHsl); }},
        {"saturate yuv", [](Image& i) { return kit::saturate(i, -30, kit::kColourSpaceYuv); }},
        {"two-way threshold", [](Image& i) { return kit::thresholdTwoWay(i, 100, false, rgb(1, 2, 3), false); }},
        {"log", [](Image& i) { return kit::histogramLog(i); }},
        {"root", [](Image& i) { return kit::histogramRoot(i); }},
    };
}

TEST(ColourMaps, PaletteImagesGiveTheColoursOfTheirTrueColourLook) {
    for (uint32_t bpp : {1u, 4u, 8u})
        for (const auto& [name, run] : colourMaps()) {
            Image indexed = testutil::makeIndexedImage(40, 6, bpp);
            Image trueColour = indexed;
            // Raised before the operation, so that one image takes the palette route and the other
            // the pixel route from the same colours.
            ASSERT_TRUE(kit::increaseBpp(trueColour, 24));
            ASSERT_TRUE(run(indexed)) << name;
            ASSERT_TRUE(run(trueColour)) << name;
            // Without a selection, changing the palette is enough, so the depth has to stay.
            EXPECT_EQ(indexed.bpp(), bpp) << name;
            std::string why;
            EXPECT_TRUE(samePixels(indexed, trueColour, &why)) << name << ", " << bpp << " bits: " << why;
        }
}

TEST(ColourMaps, SelectionAndAlphaAreHonoured) {
    for (uint32_t bpp : {24u, 8u, 4u})
        for (const auto& [name, run] : colourMaps()) {
            Image image = bpp == 24 ? testutil::makeColourImage(40, 12) : testutil::makeIndexedImage(40, 12, bpp);
            image.alphaCreate();
            // Row 3 crosses the selection, so alpha is checked both inside and outside it. The
            // highest value is 39 * 6 = 234, which still fits a byte.
            for (int x = 0; x < 40; ++x) image.setAlpha(x, 3, uint8_t(x * 6));
            // Copied before the selection is made, so the operation reaches every pixel of this
            // copy.
            Image whole = image;
            colourtest::selectRect(image, 8, 2, 30, 9);
            const Image original = image;
            ASSERT_TRUE(run(image)) << name;
            ASSERT_TRUE(run(whole)) << name;
            std::string why;
            EXPECT_TRUE(colourtest::unselectedUnchanged(original, image, &why)) << name << ", " << bpp << " bits: " << why;
            // Selected pixels get exactly what the whole image gets.
            for (int y = 2; y < 9; ++y)
                for (int x = 8; x < 30; ++x)
                    ASSERT_EQ(at(image, x, y), at(whole, x, y)) << name << ", " << bpp << " bits at " << x << "," << y;
            for (int x = 0; x < 40; ++x) ASSERT_EQ(image.alpha(x, 3), uint8_t(x * 6)) << name;
        }
}

// Every operation on an image without pixels fails with a text, and a set escape flag stops it.
std::vector<std::pair<const char*, std::function<bool(Image&)>>> everyOperation() {
    // The lambda below captures this by value, because a reference would dangle once the function
    // returns. It is mutable since the histogram is written on each call.
    kit::Histogram h;
    // The names are more than labels: the invalid image test expects each one as the prefix of the
    // error text. Operations that return a number are turned into success or failure, with a
    // negative number counting as failure.
    return {
        {"Negative", [](Image& i) { return kit::negative(i); }},
        {"GrayScale", [](Image& i) { return kit::greyScale(i); }},
        {"Dither", [](Image& i) { return kit::dither(i, 0); }},
        {"Dither", [](Image& i) { return kit::dither(i, 3); }},
        {"Dither", [](Image& i) { return kit::dither(i, 7); }},
        {"Threshold", [](Image& i) { return kit::threshold(i, 128); }},
        {"ThresholdTwoWay", [](Image& i) { return kit::thresholdTwoWay(i, 128, true, rgb(255, 255, 255), true); }},
        {"AdaptiveThreshold", [](Image& i) { return kit::adaptiveThreshold(i); }},
        {"OptimalThreshold", [](Image& i) { return kit::optimalThreshold(i) >= 0; }},
        {"Colorize", [](Image& i) { return kit::colorize(i, 50, 100, 1); }},
        {"Solarize", [](Image& i) { return kit::solarize(i, 128, true); }},
        {"ShiftRGB", [](Image& i) { return kit::shiftRgb(i, 1, 2, 3); }},
        {"Gamma", [](Image& i) { return kit::gammaCorrect(i, 1.5f); }},
        {"Light", [](Image& i) { return kit::light(i, 10, 0); }},
        {"Saturate", [](Image& i) { return kit::saturate(i, 25, 1); }},
        {"FullSaturation", [](Image& i) { return kit::fullSaturation(i); }},
        {"IncreaseBpp", [](Image& i) { return kit::increaseBpp(i, 24); }},
        {"DecreaseBpp", [](Image& i) { return kit::decreaseBpp(i, 8, true); }},
        {"DecreaseBpp", [](Image& i) { return kit::decreaseBpp(i, 4, false); }},
        {"HuePalette", [](Image& i) { return kit::huePalette(i, 1); }},
        {"Histogram", [h](Image& i) mutable { return kit::histogram(i, h); }},
        {"HistogramStretch", [](Image& i) { return kit::histogramStretch(i, 1, 0.005); }},
        {"HistogramEqualize", [](Image& i) { return kit::histogramEqualize(i); }},
        {"HistogramNormalize", [](Image& i) { return kit::histogramNormalize(i); }},
        {"HistogramLog", [](Image& i) { return kit::histogramLog(i); }},
        {"HistogramRoot", [](Image& i) { return kit::histogramRoot(i); }},
    };
}

TEST(ColourOperations, InvalidImagesGiveAnErrorText) {
    for (const auto& [name, run] : everyOperation()) {
        Image empty;
        EXPECT_FALSE(run(empty)) << name;
        // The text is compared whole, so renaming an operation in its message means changing the
        // list as well.
        EXPECT_EQ(std::string(empty.lastError()), std::string(name) + ": invalid image");
        Image failed(0, 5, 24);  // create refused
        EXPECT_FALSE(run(failed)) << name;
    }
    Image empty;
    // These return a number instead of true or false, and a negative one reports the failure.
    EXPECT_LT(kit::meanLightness(empty), 0);
    EXPECT_LT(kit::fullSaturationAmount(empty, false), 0);
}

TEST(ColourOperations, TinyImagesOfEveryDepth) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u})
        for (const auto& [width, height] : {std::pair{1u, 1u}, std::pair{1u, 9u}, std::pair{9u, 1u}, std::pair{3u, 2u}})
            for (const auto& [name, run] : everyOperation()) {
                Image image = bpp == 24 ? testutil::makeColourImage(width, height)
                                        : testutil::makeIndexedImage(width, height, bpp);
                const bool ok = run(image);
                // Copied at once, so the text belongs to this run whatever is called on the image
                // later.
                const std::string error = image.lastError();
                // Only the documented refusals may happen.
                if (!ok) {
                    // The refusals come from the depth: optimal threshold away from 8 bits, a hue
                    // palette at 24 bits, and a decrease to 8 or 4 bits from a lower depth.
                    EXPECT_TRUE(error == "OptimalThreshold works only on 8 bit images" ||
                                error == "HuePalette: image has no palette" ||
                                error == "DecreaseBpp: target BPP greater than source BPP")
                        << name << " on " << width << "x" << height << "x" << bpp << ": " << error;
                }
                // Checked after refusals too, so a failed operation may not leave the image
                // without pixels or with another width.
                EXPECT_TRUE(image.isValid()) << name;
                EXPECT_EQ(image.width(), width) << name;
            }
}

TEST(ColourOperations, EscapeFlagStops) {
    for (const auto& [name, run] : everyOperation()) {
        if (std::string(name) == "HuePalette") continue;  // a palette of 256 entries: nothing to stop
        Image image = testutil::makeColourImage(300, 200);
        // At 24 bits this operation is refused for its depth, and the error would not contain the
        // word looked for below.
        if (std::string(name) == "OptimalThreshold") {
            ASSERT_TRUE(kit::greyScale(image));
        }
        // Lowered first, so that raising to 24 bits has real work that can be stopped.
        if (std::string(name) == "IncreaseBpp") {
            ASSERT_TRUE(kit::decreaseBpp(image, 8, false));
        }
        const Image original = image;
        // Set after the preparation above, which the flag would otherwise stop as well.
        image.escape() = 1;
        EXPECT_FALSE(run(image)) << name;
        EXPECT_NE(std::string(image.lastError()).find("stopped"), std::string::npos) << name << ": " << image.lastError();
        // An image whose depth has changed is left out of the comparison. The others have to keep
        // their pixels, so no partly processed result may show.
        if (image.bpp() == original.bpp()) {
            EXPECT_TRUE(samePixels(image, original)) << name << " changed pixels after the escape flag";
        }
    }
}

TEST(ColourOperations, ProgressReachesTheEnd) {
    for (const auto& [name, run] : everyOperation()) {
        Image image = testutil::makeColourImage(300, 200);
        // These two need an 8-bit palette image. The others run at 24 bits, where raising to 24
        // bits also has to succeed and report its end.
        if (std::string(name) == "HuePalette" || std::string(name) == "OptimalThreshold") {
            ASSERT_TRUE(kit::greyScale(image));
        }
        // The grey conversion above also ends at 100, so without this reset the check could pass
        // on the progress it left behind.
        image.progress() = 0;
        ASSERT_TRUE(run(image)) << name << ": " << image.lastError();
        EXPECT_EQ(image.progress().load(), 100) << name;
    }
}

}  // namespace
