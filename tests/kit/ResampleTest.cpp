// Resampling: the interpolating resample, the quick modes and the area-averaging shrink.
#include <gtest/gtest.h>

#include "kit/ops/Geometry.h"
#include "tests/kit/GeometryTestImages.h"

using geometrytest::plain;
using geometrytest::sameImage;
using geometrytest::samples;

namespace {

// Checks the resampling functions on small synthetic images whose results can be worked out by
// hand. Each call changes its image in place and returns false with a text in lastError() on
// refusal, so the tests work on copies or compare with a freshly made image. Images count rows
// from the bottom, while the grey helpers take rows from the top, so expected values read as they
// are laid out in the source. The tests cover constant colour, unchanged size, exact averages,
// depth, alpha, selection and refused arguments.
kit::Rgb colourAt(const kit::Image& image, int x, int y) { return image.pixelColor(x, y, false); }

// A grey 8-bit image from rows of values, top row first.
kit::Image greyRows(std::initializer_list<std::initializer_list<int>> rows) {
    // The width comes from the first row, so there has to be at least one row, and the others
    // should be of the same length.
    const uint32_t height = uint32_t(rows.size()), width = uint32_t(rows.begin()->size());
    kit::Image image(width, height, 8);
    // With a grey palette the index is the brightness, which lets greyAt return the index as a
    // grey value.
    image.setGreyPalette();
    // The first row given is the top one, which is stored at the highest y; with four rows it goes
    // to y = 3.
    int y = int(height) - 1;
    for (const auto& row : rows) {
        int x = 0;
        for (int v : row) image.setPixelIndex(x++, y, uint8_t(v));
        --y;
    }
    return image;
}

// Turns the row count round as greyRows does: in an image four high, yFromTop 0 reads y = 3 and
// yFromTop 3 reads y = 0.
int greyAt(const kit::Image& image, int x, int yFromTop) {
    return image.pixelIndex(x, int(image.height()) - 1 - yFromTop);
}

}  // namespace

TEST(Resample, PlainColourStaysInEveryMode) {
    // Three different channel values, so that swapped channels would show up too.
    const kit::Rgb colour = kit::rgb(17, 180, 240);
    // From 30 x 20 these enlarge one side while shrinking the other, in both combinations, then
    // shrink both sides, down to a single pixel.
    const struct {
        uint32_t w, h;
    } sizes[] = {{47, 13}, {11, 31}, {5, 3}, {1, 1}};
    std::vector<std::pair<std::string, std::function<bool(kit::Image&, uint32_t, uint32_t)>>> modes;
    for (int code : {1, 2, 3, 4, 5, 6, 8})
        modes.push_back({"resample " + std::to_string(code), [code](kit::Image& i, uint32_t w, uint32_t h) {
                             return kit::resample(i, w, h, code, kit::kOverflowRepeat);
                         }});
    for (int mode : {0, 1, 2})
        modes.push_back({"quick " + std::to_string(mode),
                         [mode](kit::Image& i, uint32_t w, uint32_t h) { return kit::quickResample(i, w, h, mode); }});
    for (const auto& [name, run] : modes)
        for (const auto& size : sizes) {
            SCOPED_TRACE(name + " to " + std::to_string(size.w) + "x" + std::to_string(size.h));
            // Made anew for every size, since the run replaces its pixels.
            kit::Image image = plain(30, 20, colour);
            ASSERT_TRUE(run(image, size.w, size.h)) << image.lastError();
            ASSERT_EQ(image.width(), size.w);
            ASSERT_EQ(image.height(), size.h);
            // The comparison is exact up to the borders: filter weights that do not add up to one,
            // or anything mixed in from outside the image, would shift the colour.
            for (uint32_t y = 0; y < size.h; ++y)
                for (uint32_t x = 0; x < size.w; ++x) ASSERT_EQ(colourAt(image, int(x), int(y)), colour) << x << "," << y;
        }
}

TEST(Resample, SameSizeGivesTheSamePixels) {
    for (auto& [name, original] : samples()) {
        SCOPED_TRACE(name);
        kit::Image nearest = original;
        ASSERT_TRUE(kit::resample(nearest, original.width(), original.height(), kit::kInterpolateNearest));
        EXPECT_TRUE(sameImage(nearest, original));
        kit::Image quick = original;
        ASSERT_TRUE(kit::quickResample(quick, original.width(), original.height(), kit::kQuickNearest));
        EXPECT_TRUE(sameImage(quick, original));
    }
    // Interpolating kernels that pass through the samples give them back too.
    const kit::Image colour = testutil::makeColourImage(37, 11);
    // At an unchanged size the sampling points fall on the old pixels, where these kernels give
    // the pixel itself weight one and its neighbours zero.
    for (int code : {kit::kInterpolateBilinear, kit::kInterpolateBicubic, kit::kInterpolateLanczos,
                     kit::kInterpolateHermite}) {
        SCOPED_TRACE(code);
        kit::Image image = colour;
        ASSERT_TRUE(kit::resample(image, 37, 11, code));
        EXPECT_TRUE(sameImage(image, colour));
    }
}

TEST(Resample, NearestKeepsTheDepthAndPicksPixels) {
    kit::Image image = testutil::makeIndexedImage(9, 5, 4);
    const kit::Image original = image;
    ASSERT_TRUE(kit::resample(image, 18, 15, kit::kInterpolateNearest));
    EXPECT_EQ(image.bpp(), 4u);
    // The width doubles and the height triples, so each old pixel becomes a block of 2 x 3: new
    // pixel (7, 8) comes from old pixel (3, 2).
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 18; ++x) ASSERT_EQ(image.pixelIndex(x, y), original.pixelIndex(x / 2, y / 3));
    // Going back, every pixel of a block has the same value, so whichever one is picked restores
    // the original.
    ASSERT_TRUE(kit::resample(image, 9, 5, kit::kInterpolateNearest));
    EXPECT_TRUE(sameImage(image, original));
}

TEST(Resample, QuickShrinkAveragesTheCoveredArea) {
    // 2 × 2 blocks halve to single pixels; single-pixel checks average to mid grey.
    kit::Image blocks = greyRows({{0, 0, 255, 255}, {0, 0, 255, 255}, {255, 255, 0, 0}, {255, 255, 0, 0}});
    ASSERT_TRUE(kit::quickShrink(blocks, 2, 2)) << blocks.lastError();
    EXPECT_EQ(blocks.bpp(), 8u);
    EXPECT_EQ(greyAt(blocks, 0, 0), 0);
    EXPECT_EQ(greyAt(blocks, 1, 0), 255);
    EXPECT_EQ(greyAt(blocks, 0, 1), 255);
    EXPECT_EQ(greyAt(blocks, 1, 1), 0);

    kit::Image checks = greyRows({{0, 255, 0, 255}, {255, 0, 255, 0}, {0, 255, 0, 255}, {255, 0, 255, 0}});
    ASSERT_TRUE(kit::quickShrink(checks, 2, 2));
    // Each block holds two pixels of 0 and two of 255, which average to 510 / 4 = 127.5; the
    // tolerance accepts rounding either way, to 127 or 128.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_NEAR(greyAt(checks, x, y), 127.5, 0.5);

    // Five pixels into two: each new pixel covers two and a half.
    kit::Image row = greyRows({{0, 50, 100, 150, 200}});
    ASSERT_TRUE(kit::quickShrink(row, 2, 1));
    // The middle pixel counts half on each side: (0 + 50 + 100 / 2) / 2.5 = 40 on the left and
    // (100 / 2 + 150 + 200) / 2.5 = 160 on the right.
    EXPECT_EQ(greyAt(row, 0, 0), 40);
    EXPECT_EQ(greyAt(row, 1, 0), 160);
}

TEST(Resample, QuickShrinkCannotEnlarge) {
    kit::Image image = testutil::makeColourImage(10, 8);
    // One side that is too large is enough for a refusal, even when the other side shrinks; the
    // second call swaps the roles.
    EXPECT_FALSE(kit::quickShrink(image, 11, 4));
    EXPECT_STREQ(image.lastError(), "QIShrink can't enlarge image");
    EXPECT_FALSE(kit::quickShrink(image, 5, 9));
    EXPECT_STREQ(image.lastError(), "QIShrink can't enlarge image");
    EXPECT_TRUE(sameImage(image, testutil::makeColourImage(10, 8)));
}

TEST(Resample, ShrinkingWidensTheFilter) {
    // Single-pixel checks shrunk by three: the quick bicubic picks single pixels, the resample
    // averages them.
    kit::Image checks(60, 60, 8);
    checks.setGreyPalette();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) checks.setPixelIndex(x, y, uint8_t((x + y) % 2 ? 255 : 0));
    kit::Image averaged = checks, picked = checks;
    ASSERT_TRUE(kit::resample(averaged, 20, 20, kit::kInterpolateBicubic));
    ASSERT_TRUE(kit::quickResample(picked, 20, 20, kit::kQuickBicubic));
    // Leaves out two pixels at each border. A bicubic kernel reaches two pixels, or six when
    // widened by three, so around new pixel 2, centred on old pixel 7, it spans 1 to 13 and stays
    // inside the image.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x) {
            // The range of 87 to 167 allows for some ripple, yet rules out a result that just
            // copies a black or white pixel.
            EXPECT_NEAR(averaged.pixelIndex(x, y), 127, 40) << x << "," << y;
            EXPECT_TRUE(picked.pixelIndex(x, y) == 0 || picked.pixelIndex(x, y) == 255) << x << "," << y;
        }
}

TEST(Resample, DepthsAlphaAndSelection) {
    kit::Image colourful = testutil::makeIndexedImage(20, 10, 4);
    // Blending palette colours gives colours the palette lacks, so the 4-bit image has to come
    // back as 24-bit.
    ASSERT_TRUE(kit::resample(colourful, 30, 15, kit::kInterpolateBilinear));
    EXPECT_EQ(colourful.bpp(), 24u);

    kit::Image grey = testutil::makeIndexedImage(20, 10, 4);
    grey.setGreyPalette();
    // Blends of greys are still grey, so 8 bits with a palette are enough, though the 16 entries
    // of the 4-bit source are not.
    ASSERT_TRUE(kit::quickResample(grey, 30, 15, kit::kQuickBilinear));
    EXPECT_EQ(grey.bpp(), 8u);
    EXPECT_TRUE(grey.isGrey());

    kit::Image translucent = plain(20, 10, kit::rgb(1, 2, 3));
    ASSERT_TRUE(translucent.alphaCreate());
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) translucent.setAlpha(x, y, 100);
    ASSERT_TRUE(translucent.selectionCreate());
    // Narrower and taller at once, so the alpha plane is both shrunk and enlarged; a constant 100
    // has to survive both exactly.
    ASSERT_TRUE(kit::resample(translucent, 7, 25, kit::kInterpolateLanczos));
    ASSERT_TRUE(translucent.hasAlpha());
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(translucent.alpha(x, y), 100);
    EXPECT_FALSE(translucent.hasSelection()) << "a selection of the old size means nothing at the new one";
}

TEST(Resample, ImpossibleSizesGiveTheCreateTexts) {
    // The same image goes through every refused call, so each of them has to leave it usable for
    // the next; the last line compares its pixels.
    kit::Image image = testutil::makeColourImage(10, 8);
    EXPECT_FALSE(kit::resample(image, 0, 5));
    EXPECT_STREQ(image.lastError(), "Image::Create : width and height must be greater than zero");
    // Ten thousand million pixels, more than a 32-bit count can hold.
    EXPECT_FALSE(kit::resample(image, 100000, 100000));
    EXPECT_STREQ(image.lastError(), "Image::Create can't allocate memory");
    EXPECT_FALSE(kit::quickResample(image, 100000, 100000, kit::kQuickNearest));
    EXPECT_STREQ(image.lastError(), "Image::Create can't allocate memory");
    // Zero is not larger than the old size, so this passes the enlarging check and gets the text
    // about zero sizes instead.
    EXPECT_FALSE(kit::quickShrink(image, 0, 0));
    EXPECT_STREQ(image.lastError(), "Image::Create : width and height must be greater than zero");
    // The size is a valid one here, which leaves the method code as the only reason to refuse.
    EXPECT_FALSE(kit::resample(image, 5, 5, 0));
    EXPECT_STREQ(image.lastError(), "Resample: unknown interpolation method");
    // Modes 0 to 2 are accepted in the first test, so 3 is the first value past them.
    EXPECT_FALSE(kit::quickResample(image, 5, 5, 3));
    EXPECT_STREQ(image.lastError(), "QuickResample: unknown mode");
    EXPECT_TRUE(sameImage(image, testutil::makeColourImage(10, 8)));
}
