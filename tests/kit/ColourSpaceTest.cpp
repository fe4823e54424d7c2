/*
 * Checks the conversions between RGB and HSL or YUV, and the grey level, with every component on a
 * scale of 0 to 255. Tables of known values pin down the rounding in each direction, then loops
 * over a coarse grid of the colour cube limit what a round trip may lose. Greys are held to a
 * stricter rule and have to come back exactly. The tests share only the HslCase pair and can run
 * in any order.
 */
#include "kit/ops/ColourSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using kit::Hsl;
using kit::rgb;
using kit::Yuv;

namespace {

// One test reads the pair from colour to hsl and the other from hsl to colour. Their tables differ
// because rounding makes the two directions inexact inverses.
struct HslCase {
    kit::Rgb colour;
    Hsl hsl;
};

TEST(ColourSpace, HslOfKnownColours) {
    // Hue has 255 steps round the circle, so yellow at 60 degrees is 42.5, rounded to 43. For
    // (128, 64, 64), lightness is 192 / 2 = 96 and saturation 64 * 255 / 192 = 85.
    const HslCase cases[] = {
        {rgb(255, 0, 0), {0, 255, 128}},       {rgb(255, 255, 0), {43, 255, 128}},
        {rgb(0, 255, 0), {85, 255, 128}},      {rgb(0, 255, 255), {128, 255, 128}},
        {rgb(0, 0, 255), {170, 255, 128}},     {rgb(255, 0, 255), {213, 255, 128}},
        {rgb(255, 255, 255), {0, 0, 255}},     {rgb(0, 0, 0), {0, 0, 0}},
        {rgb(128, 128, 128), {0, 0, 128}},     {rgb(128, 64, 64), {0, 85, 96}},
        {rgb(64, 128, 192), {149, 129, 128}},  {rgb(10, 20, 30), {149, 128, 20}},
        {rgb(250, 200, 100), {28, 239, 175}},  {rgb(255, 128, 0), {21, 255, 128}},
    };
    for (const HslCase& c : cases) {
        const Hsl got = kit::rgbToHsl(c.colour);
        EXPECT_EQ(got, c.hsl) << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue) << " gave "
                              << int(got.hue) << "," << int(got.saturation) << "," << int(got.lightness);
    }
}

TEST(ColourSpace, ColourOfKnownHsl) {
    // Lightness 128 is just above the middle, so full saturation leaves the low channels at 2 *
    // 128 - 255 = 1 instead of 0. With saturation 0, or lightness 0 or 255, the hue has no effect.
    const HslCase cases[] = {
        {rgb(255, 1, 1), {0, 255, 128}},     {rgb(1, 255, 1), {85, 255, 128}},  {rgb(1, 1, 255), {170, 255, 128}},
        {rgb(128, 64, 64), {0, 85, 96}},     {rgb(77, 77, 77), {200, 0, 77}},   {rgb(255, 255, 255), {0, 255, 255}},
        {rgb(0, 0, 0), {99, 255, 0}},        {rgb(190, 192, 64), {43, 128, 128}},
    };
    for (const HslCase& c : cases) {
        const kit::Rgb got = kit::hslToRgb(c.hsl);
        EXPECT_EQ(got, c.colour) << int(c.hsl.hue) << "," << int(c.hsl.saturation) << "," << int(c.hsl.lightness)
                                 << " gave " << int(got.red) << "," << int(got.green) << "," << int(got.blue);
    }
}

TEST(ColourSpace, HslRoundTripStaysClose) {
    int worst = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const kit::Rgb c = rgb(uint8_t(r), uint8_t(g), uint8_t(b));
                const Hsl hsl = kit::rgbToHsl(c);
                const kit::Rgb back = kit::hslToRgb(hsl);
                worst = std::max({worst, std::abs(back.red - r), std::abs(back.green - g), std::abs(back.blue - b)});
                // Lightness has to survive the round trip exactly, although the channels may move.
                ASSERT_EQ(kit::rgbToHsl(back).lightness, hsl.lightness);
            }
    // A sixth of the circle has 42.5 hue steps for up to 255 levels, about 6 levels a step, so
    // rounding the hue alone can cost 3.
    EXPECT_LE(worst, 4);
    // Greys come back exactly.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(kit::hslToRgb(kit::rgbToHsl(rgb(uint8_t(v), uint8_t(v), uint8_t(v)))),
                                            rgb(uint8_t(v), uint8_t(v), uint8_t(v)));
}

TEST(ColourSpace, YuvValuesAndRoundTrip) {
    EXPECT_EQ(kit::rgbToYuv(rgb(255, 0, 0)), (Yuv{76, 85, 255}));
    EXPECT_EQ(kit::rgbToYuv(rgb(0, 0, 255)), (Yuv{29, 255, 107}));
    EXPECT_EQ(kit::rgbToYuv(rgb(128, 64, 64)), (Yuv{83, 117, 160}));
    // U and V are centred on 128, so a grey has both exactly there and its level as Y, in both
    // directions.
    for (int v = 0; v < 256; ++v) {
        const auto g = uint8_t(v);
        EXPECT_EQ(kit::rgbToYuv(rgb(g, g, g)), (Yuv{g, 128, 128}));
        EXPECT_EQ(kit::yuvToRgb(Yuv{g, 128, 128}), rgb(g, g, g));
    }
    int worst = 0;
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const kit::Rgb back = kit::yuvToRgb(kit::rgbToYuv(rgb(uint8_t(r), uint8_t(g), uint8_t(b))));
                worst = std::max({worst, std::abs(back.red - r), std::abs(back.green - g), std::abs(back.blue - b)});
            }
    EXPECT_LE(worst, 1);
}

TEST(ColourSpace, GreyLevelTruncatesAndKeepsGreys) {
    EXPECT_EQ(kit::greyLevel(255, 0, 0), 76);  // 306 * 255 / 1024 = 76.2
    // 0.587 * 255 is 149.7, so this line tells truncation from rounding, which would give 150.
    EXPECT_EQ(kit::greyLevel(0, 255, 0), 149);
    EXPECT_EQ(kit::greyLevel(0, 0, 255), 29);
    // Truncation would lower every grey above 0 by one if the weights totalled 1023 instead of
    // 1024.
    for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(kit::greyLevel(v, v, v), v);
}

}  // namespace
