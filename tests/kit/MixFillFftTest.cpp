// Mixing with the raster operations, flood fill and the Fourier transform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "kit/ops/fft/Fft.h"
#include "kit/ops/fill/FloodFill.h"
#include "kit/ops/mix/Mix.h"
#include "kit/ops/mix/Shadow.h"
#include "tests/TestUtil.h"
#include "tests/kit/ColourTestImages.h"

using kit::Image;
using kit::rgb;

namespace {

Image flat(uint32_t w, uint32_t h, kit::Rgb c) {
    return colourtest::paint(w, h, [c](uint32_t, uint32_t) { return c; });
}

// Each operation works per channel on destination (200, 100, 8) and source (100, 50, 4). Add
// clamps at 255, since 200 + 100 is 300. Mask multiplies and divides by 255 with the fraction
// dropped: 200 * 100 / 255 = 78.4 gives 78. Screen equals the sum less the mask value: 200 + 100 -
// 78 = 222. The source has no alpha, so the source blend replaces the pixel outright.
TEST(Mix, EveryOperationOnOnePixel) {
    const struct {
        int op;
        kit::Rgb expected;
    } cases[] = {
        {kit::kOpAdd, rgb(255, 150, 12)},     {kit::kOpAnd, rgb(200 & 100, 100 & 50, 8 & 4)},
        {kit::kOpXor, rgb(200 ^ 100, 100 ^ 50, 8 ^ 4)}, {kit::kOpOr, rgb(200 | 100, 100 | 50, 8 | 4)},
        {kit::kOpMask, rgb(78, 19, 0)},       {kit::kOpSrcCopy, rgb(100, 50, 4)},
        {kit::kOpDstCopy, rgb(200, 100, 8)},  {kit::kOpSub, rgb(100, 50, 4)},
        {kit::kOpSrcBlend, rgb(100, 50, 4)},  {kit::kOpScreen, rgb(222, 131, 12)},
        {kit::kOpAvg, rgb(150, 75, 6)},
    };
    for (const auto& c : cases) {
        // The mix writes into its first argument, so each operation needs a fresh destination. The
        // 1 x 1 source placed at (2, 1) may change that pixel alone, which the check on its
        // neighbour (1, 1) confirms.
        Image image = flat(4, 3, rgb(200, 100, 8));
        const Image source = flat(1, 1, rgb(100, 50, 4));
        ASSERT_TRUE(kit::mix(image, source, c.op, 2, 1, false)) << image.lastError();
        EXPECT_EQ(image.pixelColor(2, 1, false), c.expected) << c.op;
        EXPECT_EQ(image.pixelColor(1, 1, false), rgb(200, 100, 8)) << c.op;
    }
    Image image = flat(4, 3, rgb(1, 1, 1));
    // An unknown code is refused with a false return, and the message is left on the destination,
    // not on the source.
    EXPECT_FALSE(kit::mix(image, flat(1, 1, rgb(0, 0, 0)), 11, 0, 0, false));
    EXPECT_STREQ(image.lastError(), "Mix: unknown operation");
}

TEST(Mix, ClipsKeepsTheSizeAndHonoursTransparencyAndAlpha) {
    // A 100 x 50 destination and a 40 x 40 source at an offset hanging over the edge.
    Image image = flat(100, 50, rgb(10, 10, 10));
    const Image source = testutil::makeIndexedImage(40, 40, 4);
    // The offset is where the source's origin lands, so destination (x, y) reads source (x - 80, y
    // + 10). Pixel (85, 5) therefore takes (5, 15), and column 79 lies just left of the overlap.
    // The parts hanging over the edge are dropped and the destination does not grow.
    ASSERT_TRUE(kit::mix(image, source, kit::kOpSrcCopy, 80, -10, false));
    EXPECT_EQ(image.width(), 100u);
    EXPECT_EQ(image.height(), 50u);
    EXPECT_EQ(image.pixelColor(85, 5, false), source.pixelColor(5, 15, false));
    EXPECT_EQ(image.pixelColor(79, 5, false), rgb(10, 10, 10));

    // A transparent destination only takes the source on its transparent colour.
    Image shadowed = colourtest::paint(4, 1, [](uint32_t x, uint32_t) { return x < 2 ? rgb(255, 255, 255) : rgb(0, 0, 0); });
    shadowed.setTransColor(rgb(255, 255, 255));
    shadowed.setTransIndex(0);
    // Columns 0 and 1 are white and match the transparent colour, so they take the source. Columns
    // 2 and 3 are black and stay, even though the operation is a plain copy.
    ASSERT_TRUE(kit::mix(shadowed, flat(4, 1, rgb(50, 60, 70)), kit::kOpSrcCopy, 0, 0, false));
    EXPECT_EQ(shadowed.pixelColor(1, 0, false), rgb(50, 60, 70));
    EXPECT_EQ(shadowed.pixelColor(2, 0, false), rgb(0, 0, 0));

    // Source blend by the source's alpha, and the alpha mixed along.
    Image base = flat(2, 1, rgb(0, 0, 0));
    Image top = flat(2, 1, rgb(200, 200, 200));
    top.alphaCreate();
    // Alpha 51 is a fifth of 255, so 200 over black gives 200 * 51 / 255 = 40. Pixel (1, 0) keeps
    // the value that creating the alpha channel gave it and comes out as the full source colour.
    // The base starts without alpha and gains a channel because the last argument of the mix is
    // true.
    top.setAlpha(0, 0, 51);
    ASSERT_TRUE(kit::mix(base, top, kit::kOpSrcBlend, 0, 0, true));
    EXPECT_EQ(base.pixelColor(0, 0, false), rgb(40, 40, 40));
    EXPECT_EQ(base.pixelColor(1, 0, false), rgb(200, 200, 200));
    ASSERT_TRUE(base.hasAlpha());
    EXPECT_EQ(base.alpha(0, 0), 51);
}

TEST(FloodFill, FillsTheConnectedAreaWithinTheTolerance) {
    // Two light areas split by a dark wall; the right one is slightly different.
    Image image = colourtest::paint(9, 5, [](uint32_t x, uint32_t) {
        return x == 4 ? rgb(0, 0, 0) : x < 4 ? rgb(200, 200, 200) : rgb(205, 200, 200);
    });
    const struct {
        int tolerance;
        uint8_t opacity;
        kit::Rgb left, right;
    } cases[] = {
        {0, 255, rgb(255, 0, 0), rgb(205, 200, 200)},
        {10, 255, rgb(255, 0, 0), rgb(205, 200, 200)},  // the wall stops it
        {0, 128, rgb(227, 100, 100), rgb(205, 200, 200)},
    };
    for (const auto& c : cases) {
        // Filling changes the image in place, so every case starts from a copy of the untouched
        // picture.
        Image filled = image;
        kit::FloodFillOptions options;
        options.colour = rgb(255, 0, 0);
        options.tolerance = uint8_t(c.tolerance);
        options.opacity = c.opacity;
        ASSERT_TRUE(kit::floodFill(filled, 1, 1, options)) << filled.lastError();
        // The checked points are corners far from the seed (1, 1), so the fill has to spread to
        // reach them. At tolerance 10 the right side's 205 would match the seed's 200, and only
        // the wall keeps it out. Opacity 128 lands about halfway to red: (200 + 255) / 2 = 227.5
        // is stored as 227, and (200 + 0) / 2 as 100.
        EXPECT_EQ(filled.pixelColor(0, 4, false), c.left) << c.tolerance;
        EXPECT_EQ(filled.pixelColor(8, 0, false), c.right) << c.tolerance;
        EXPECT_EQ(filled.pixelColor(4, 2, false), rgb(0, 0, 0));
    }
    Image selected = image;
    kit::FloodFillOptions select;
    // In select mode the fill writes the level into the selection mask and leaves the pixels
    // alone.
    select.select = true;
    select.level = 200;
    ASSERT_TRUE(kit::floodFill(selected, 6, 2, select));
    // The mask holds one byte per pixel, row after row without padding, so (8, 2) in a width of 9
    // is at 2 * 9 + 8 = 26. The wall at column 4 stays unselected.
    EXPECT_EQ(selected.selectionMask()[2 * 9 + 8], 200);
    EXPECT_EQ(selected.selectionMask()[2 * 9 + 4], 0);
    EXPECT_TRUE(testutil::samePixels(selected, image));

    Image indexed = testutil::makeIndexedImage(6, 6, 1);
    // A palette image is turned into 24 bits by the fill, so callers must not rely on the old
    // depth or indexes afterwards.
    ASSERT_TRUE(kit::floodFill(indexed, 0, 0, kit::FloodFillOptions{}));
    EXPECT_EQ(indexed.bpp(), 24u);
    // Valid columns run from 0 to 5, so x = 6 is the first one outside.
    EXPECT_FALSE(kit::floodFill(indexed, 6, 0, kit::FloodFillOptions{}));
    EXPECT_STREQ(indexed.lastError(), "FloodFill: point outside the image");
}

// The level is a plain function pointer, so only lambdas without captures can be passed here.
Image greyOf(uint32_t w, uint32_t h, uint8_t (*level)(uint32_t, uint32_t)) {
    return colourtest::paintGrey(w, h, [level](uint32_t x, uint32_t y) { return level(x, y); });
}

TEST(Fft, ConstantImageHasOnlyTheMiddleFrequency) {
    Image real = greyOf(16, 8, [](uint32_t, uint32_t) { return uint8_t(90); });
    Image imaginary = greyOf(16, 8, [](uint32_t, uint32_t) { return uint8_t(0); });
    // Both images are input and output: the transform overwrites them with the two parts of the
    // spectrum. The arguments after them are the direction (1 forward, -1 inverse), the force flag
    // for sizes that are not powers of two, and the choice of magnitude and phase instead of real
    // and imaginary parts.
    ASSERT_TRUE(kit::fft2d(real, imaginary, 1, false, false)) << real.lastError();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // The zero frequency is moved to (width / 2, height / 2), here (8, 4). The parts are
            // signed and stored about 128, so 128 means zero.
            const bool middle = x == 8 && y == 4;
            EXPECT_EQ(real.pixelIndex(x, y), middle ? 255 : 128) << x << "," << y;
            EXPECT_EQ(imaginary.pixelIndex(x, y), 128);
        }
}

TEST(Fft, StripesGiveTwoSymmetricPeaksAndTheInverseOfAnImpulseIsFlat) {
    // Four periods across 32 columns: frequency ±4 about the middle.
    Image real = greyOf(32, 32, [](uint32_t x, uint32_t) {
        return uint8_t(std::lround(128 + 100 * std::cos(2 * M_PI * 4 * x / 32.0)));
    });
    Image imaginary = greyOf(32, 32, [](uint32_t, uint32_t) { return uint8_t(0); });
    ASSERT_TRUE(kit::fft2d(real, imaginary, 1, false, true));
    EXPECT_EQ(real.pixelIndex(16, 16), 255);  // the mean dominates
    EXPECT_EQ(real.pixelIndex(12, 16), real.pixelIndex(20, 16));
    // A cosine of amplitude 100 splits into two peaks of 50 beside a mean of 128. In plain
    // proportion to the mean's 255 a peak would show as about 100, so a value over 150 expects
    // small magnitudes to be lifted. Column 13 falls between the frequencies present and holds
    // only rounding residue.
    EXPECT_GT(real.pixelIndex(12, 16), 150);
    EXPECT_LT(real.pixelIndex(13, 16), 10);

    Image spectrum = greyOf(16, 16, [](uint32_t x, uint32_t y) { return uint8_t(x == 8 && y == 8 ? 228 : 128); });
    Image zero = greyOf(16, 16, [](uint32_t, uint32_t) { return uint8_t(128); });
    // The spectrum holds 228 - 128 = 100 at the zero frequency and nothing elsewhere. The inverse
    // spreads that 100 to every pixel undivided, and its result is stored as plain grey, without
    // the offset of 128.
    ASSERT_TRUE(kit::fft2d(spectrum, zero, -1, false, false));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(spectrum.pixelIndex(x, 3), 100);
}

TEST(Fft, RealPicturesGiveTheSameSpectrumThroughTheHalfPlan) {
    // The real-input plan keeps half the spectrum; odd and even sizes, both output kinds.
    for (const auto& [w, h] : {std::pair{13u, 7u}, std::pair{16u, 10u}, std::pair{1u, 5u}})
        for (const bool magnitude : {false, true}) {
            Image picture =
                greyOf(w, h, [](uint32_t x, uint32_t y) { return uint8_t((x * 37 + y * y * 11) % 251); });
            Image viaHalf1, viaHalf2;
            // A null imaginary part selects the path for real input. The other half of the
            // spectrum follows from symmetry, because opposite frequencies of a real picture are
            // complex conjugates. Odd widths, even widths and width 1 place that mirror
            // differently.
            ASSERT_TRUE(kit::fftInto(picture, nullptr, viaHalf1, viaHalf2, 1, true, magnitude))
                << picture.lastError();
            // The copy is taken after the first transform, so the comparison also relies on that
            // call leaving its input unchanged. The explicit zero image sends the same picture
            // through the full complex path.
            Image real(picture), zero = greyOf(w, h, [](uint32_t, uint32_t) { return uint8_t(0); });
            ASSERT_TRUE(kit::fft2d(real, zero, 1, true, magnitude));
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    EXPECT_NEAR(viaHalf1.pixelIndex(x, y), real.pixelIndex(x, y), 1)
                        << w << "x" << h << " " << x << "," << y;
                    // The phase of a vanishing value is noise.
                    if (!magnitude || real.pixelIndex(x, y) > 30) {
                        EXPECT_NEAR(viaHalf2.pixelIndex(x, y), zero.pixelIndex(x, y), 1) << w << "x" << h;
                    }
                }
        }
}

TEST(Fft, RefusesOddSizesWithoutForceAndMismatchedParts) {
    Image real = testutil::makeGreyImage(12, 8), imaginary = testutil::makeGreyImage(12, 8);
    EXPECT_FALSE(kit::fft2d(real, imaginary, 1, false, false));
    EXPECT_STREQ(real.lastError(), "FFT: width and height must be powers of two");
    // Forcing transforms the 12 x 8 size as it is, without scaling it to a power of two. It does
    // not lift the rule that both parts have the same size.
    ASSERT_TRUE(kit::fft2d(real, imaginary, 1, true, false)) << real.lastError();
    EXPECT_EQ(real.width(), 12u);
    Image other = testutil::makeGreyImage(8, 8);
    EXPECT_FALSE(kit::fft2d(real, other, 1, true, false));
    EXPECT_STREQ(real.lastError(), "FFT: real and imaginary parts differ in size");
}

}  // namespace

namespace {

TEST(Shadow, PaletteAndPlacement) {
    kit::ShadowOptions options;  // black shadow, white background, intensity 128
    kit::Rgb palette[256];
    // Entry 0 is the full shadow and entry 255 the bare background. Intensity 128 takes black over
    // white down to 255 - 128 = 127.
    kit::shadowPalette(options, palette);
    EXPECT_EQ(palette[0], rgb(127, 127, 127));
    EXPECT_EQ(palette[255], rgb(255, 255, 255));

    // A dark square on white: the shadow darkens the background beside it, not the object.
    Image image = colourtest::paint(40, 40, [](uint32_t x, uint32_t y) {
        return x >= 10 && x < 20 && y >= 20 && y < 30 ? rgb(200, 0, 0) : rgb(255, 255, 255);
    });
    // The offset adds directly to the coordinates: the square at x 10 to 19, y 20 to 29 casts its
    // shadow on x 15 to 24, y 15 to 24. Point (22, 17) is inside the shadow and outside the
    // square. Radius 0 leaves the shadow unblurred, so the exact value 127 can be expected there.
    options.dx = 5;
    options.dy = -5;
    options.radius = 0;
    ASSERT_TRUE(kit::addShadow(image, options)) << image.lastError();
    EXPECT_EQ(image.pixelColor(15, 25, false), rgb(200, 0, 0));        // the object stays
    EXPECT_EQ(image.pixelColor(22, 17, false), rgb(127, 127, 127));    // its shadow
    EXPECT_EQ(image.pixelColor(35, 35, false), rgb(255, 255, 255));    // far background
    // The shadow must not leave a transparent index set on the finished image.
    EXPECT_EQ(image.transIndex(), -1);
}

}  // namespace
