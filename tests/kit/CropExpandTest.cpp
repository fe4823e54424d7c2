// Crops (upright and turned rectangles) and canvas expansion.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "kit/ops/Geometry.h"
#include "tests/kit/GeometryTestImages.h"

using geometrytest::sameImage;
using geometrytest::samples;

namespace {

kit::Rgb colourAt(const kit::Image& image, int x, int y) { return image.pixelColor(x, y, false); }

// 64 × 48, red = 3·x and green = 3·y in view coordinates (y from the top row).
kit::Image gradient() {
    kit::Image image(64, 48, 24);
    // Stored rows count from the bottom and view rows from the top, so view row y goes to stored
    // row 47 - y. The largest values, 3·63 = 189 and 3·47 = 141, fit in a byte, so each pixel has
    // a colour of its own.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) image.setPixelColor(x, 47 - y, kit::rgb(uint8_t(3 * x), uint8_t(3 * y), 0));
    return image;
}

// The view point a pixel of the gradient shows.
std::pair<double, double> viewPoint(const kit::Image& image, int i, int j) {
    // j counts from the top row here, hence the flip to a stored row. A pixel copied unblended
    // gives back whole numbers exactly, a blended one may give fractions: red 31 reads as x =
    // 10.33.
    const kit::Rgb c = colourAt(image, i, int(image.height()) - 1 - j);
    return {c.red / 3.0, c.green / 3.0};
}

}  // namespace

// The rectangle is left, top, right, bottom in stored rows, with right and top exclusive: {3, 7,
// 10, 2} holds columns 3 to 9 and rows 2 to 6, so 7 × 5 pixels. Pixel (0, 0) of the result is
// therefore (3, 2) of the source.
TEST(Crop, KeepsTheRectangleInKitRows) {
    for (auto& [name, original] : samples(13, 9)) {
        SCOPED_TRACE(name);
        kit::Image image = original;
        ASSERT_TRUE(kit::crop(image, kit::Rect{3, 7, 10, 2})) << image.lastError();
        ASSERT_EQ(image.width(), 7u);
        ASSERT_EQ(image.height(), 5u);
        EXPECT_EQ(image.bpp(), original.bpp());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                ASSERT_EQ(colourAt(image, x, y), colourAt(original, 3 + x, 2 + y)) << x << "," << y;
                ASSERT_EQ(image.alpha(x, y), original.alpha(3 + x, 2 + y));
            }
    }
}

TEST(Crop, ClipsToTheImageAndRefusesNothing) {
    kit::Image image = testutil::makeColourImage(13, 9);
    ASSERT_TRUE(image.selectionCreate());
    // The mask is written directly, without updating the selection box. The box checked below has
    // to be right after the crop alone.
    image.selectionMask()[2 * 13 + 1] = 1;  // (1, 2)
    // Clipped to the 13 × 9 image, this leaves columns 0 to 3 and all nine rows. The left and
    // bottom edges don't move, so the selected pixel stays at (1, 2) although the mask rows shrink
    // from 13 to 4.
    ASSERT_TRUE(kit::crop(image, kit::Rect{-5, 100, 4, -2}));
    EXPECT_EQ(image.width(), 4u);
    EXPECT_EQ(image.height(), 9u);
    EXPECT_TRUE(image.isSelected(1, 2));
    EXPECT_EQ(image.selectionBox(), (kit::Rect{1, 3, 2, 2}));

    // The image is 4 wide by now, so columns 20 to 29 lie wholly outside it. The next rectangle is
    // empty in itself, its left equal to its right. A refused crop must leave the size as it was.
    EXPECT_FALSE(kit::crop(image, kit::Rect{20, 5, 30, 0}));
    EXPECT_STREQ(image.lastError(), "Crop: the rectangle holds no pixel of the image");
    EXPECT_FALSE(kit::crop(image, kit::Rect{2, 3, 2, 0}));
    EXPECT_EQ(image.width(), 4u);
}

// The corner is given in view coordinates. The comparisons are exact because the gradient's
// multiples of 3 divide back without rounding, so a single blended pixel would fail the test.
TEST(Crop, UprightRotatedCropsAreExact) {
    const kit::Image source = gradient();
    kit::Image straight = source;
    ASSERT_TRUE(kit::cropRotated(straight, 3, 2, 5, 4, 0.0)) << straight.lastError();
    ASSERT_EQ(straight.width(), 5u);
    ASSERT_EQ(straight.height(), 4u);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(viewPoint(straight, i, j), std::make_pair(3.0 + i, 2.0 + j));

    // A quarter turn: the width edge runs down from the corner, the height edge to the right.
    kit::Image turned = source;
    // acos(0) is a quarter turn in radians, whose cosine in floating point is tiny but not quite
    // zero. Whole source pixels are still expected: i = 4, j = 0 shows (3, 6).
    ASSERT_TRUE(kit::cropRotated(turned, 3, 2, 5, 4, std::acos(0.0)));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) EXPECT_EQ(viewPoint(turned, i, j), std::make_pair(3.0 + j, 2.0 + i));
}

TEST(Crop, TurnedRectangleFromItsCorners) {
    // Corners (10, 5), (30, 15), (20, 35), (0, 25): the top corner is (10, 5); the width runs to
    // (30, 15), the height to (0, 25). Listed the other way round, the edges swap.
    const struct {
        double nextX, nextY, previousX, previousY;
    } orders[] = {{30, 15, 0, 25}, {0, 25, 30, 15}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.nextX);
        // The two orders give about 26.6 and 116.6 degrees. In the first, the height edge lies 90
        // degrees further on than the width edge, in the second 90 degrees back. Only one angle is
        // passed, so cropRotated must itself choose the side on which the rectangle hangs below
        // its top corner.
        const double angle = std::atan2(order.nextY - 5, order.nextX - 10);
        // Both edges are hypot(20, 10) = 22.36 long and are cut to 22 pixels.
        const int width = int(std::hypot(order.nextX - 10, order.nextY - 5));
        const int height = int(std::hypot(order.previousX - 10, order.previousY - 5));
        kit::Image image = gradient();
        ASSERT_TRUE(kit::cropRotated(image, 10, 5, width, height, angle)) << image.lastError();
        ASSERT_EQ(image.width(), 22u);
        ASSERT_EQ(image.height(), 22u);
        // Unit steps along the width edge (u) and the height edge (v). Result pixel (i, j) should
        // show corner + i·u + j·v; in the first order (21, 21) lands near (19.4, 33.2).
        const double ux = (order.nextX - 10) / std::hypot(order.nextX - 10, order.nextY - 5);
        const double uy = (order.nextY - 5) / std::hypot(order.nextX - 10, order.nextY - 5);
        const double vx = (order.previousX - 10) / std::hypot(order.previousX - 10, order.previousY - 5);
        const double vy = (order.previousY - 5) / std::hypot(order.previousX - 10, order.previousY - 5);
        // The four corners and one inner point. The tolerance of one pixel leaves room for
        // sampling between pixels and for colours rounded to bytes.
        for (auto [i, j] : {std::pair{0, 0}, {21, 0}, {0, 21}, {21, 21}, {10, 7}}) {
            const auto [x, y] = viewPoint(image, i, j);
            EXPECT_NEAR(x, 10 + i * ux + j * vx, 1.0) << i << "," << j;
            EXPECT_NEAR(y, 5 + i * uy + j * vy, 1.0) << i << "," << j;
        }
    }
}

TEST(Crop, TurnedCropKeepsIndexedImagesIndexed) {
    kit::Image image = testutil::makeIndexedImage(30, 20, 4);
    const kit::Image original = image;
    ASSERT_TRUE(kit::cropRotated(image, 2, 3, 6, 5, 0.0));
    EXPECT_EQ(image.bpp(), 4u);
    // Palette indices are compared, not colours, so a remapped palette would show. View row j is
    // stored row 4 - j of the result and 19 - 3 - j of the source.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) EXPECT_EQ(image.pixelIndex(i, 4 - j), original.pixelIndex(2 + i, 19 - 3 - j));
    // A zero width is turned down with the message of Image::Create, not one of the crop's own.
    EXPECT_FALSE(kit::cropRotated(image, 2, 3, 0, 5, 0.0));
    EXPECT_STREQ(image.lastError(), "Image::Create : width and height must be greater than zero");
}

TEST(Expand, PlacesThePictureAndFillsTheMargins) {
    const kit::Rgb red = kit::rgb(255, 0, 0, 77);
    for (auto& [name, original] : samples(5, 4)) {
        SCOPED_TRACE(name);
        kit::Image image = original;
        // The sides come as left, top, right, bottom: 3 + 5 + 1 = 9 columns and 2 + 4 + 4 = 10
        // rows. As stored rows start at the bottom, the picture begins at (3, 4).
        ASSERT_TRUE(kit::expand(image, 3, 2, 1, 4, red)) << image.lastError();
        ASSERT_EQ(image.width(), 9u);
        ASSERT_EQ(image.height(), 10u);
        ASSERT_EQ(image.bpp(), original.bpp());
        ASSERT_EQ(image.hasAlpha(), original.hasAlpha());
        kit::Image swatch(1, 1, original.bpp());  // the colour as this depth and palette show it
        if (original.bpp() <= 8) swatch.setPalette(original.palette(), original.numColors());
        swatch.setPixelColor(0, 0, red);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool inside = x >= 3 && x < 8 && y >= 4 && y < 8;
                const kit::Rgb expected = inside ? colourAt(original, x - 3, y - 4) : colourAt(swatch, 0, 0);
                ASSERT_EQ(colourAt(image, x, y), expected) << x << "," << y;
                // The margins take their alpha from the fill colour, here 77, while the picture
                // keeps its own.
                if (original.hasAlpha()) {
                    ASSERT_EQ(image.alpha(x, y), inside ? original.alpha(x - 3, y - 4) : 77) << x << "," << y;
                }
            }
    }
}

TEST(Expand, SelectionGrowsUnselected) {
    kit::Image image = testutil::makeColourImage(5, 4);
    ASSERT_TRUE(image.selectionCreate());
    image.selectionMask()[0] = 1;
    // Two columns on the left and one row at the bottom move the selected pixel from (0, 0) to (2,
    // 1).
    ASSERT_TRUE(kit::expand(image, 2, 0, 0, 1, kit::rgb(0, 0, 0)));
    EXPECT_TRUE(image.isSelected(2, 1));
    EXPECT_FALSE(image.isSelected(0, 0));
    EXPECT_EQ(image.selectionBox(), (kit::Rect{2, 2, 3, 1}));
}

TEST(Expand, RefusesNegativeAndHugeSides) {
    kit::Image image = testutil::makeColourImage(5, 4);
    EXPECT_FALSE(kit::expand(image, 1, -1, 1, 1, kit::rgb(0, 0, 0)));
    EXPECT_STREQ(image.lastError(), "Expand: sides must not be negative");
    // INT32_MAX + 5 doesn't fit a signed 32-bit width. The call must end in an error, and the
    // comparison below shows that neither refusal touched the image.
    EXPECT_FALSE(kit::expand(image, INT32_MAX, 0, 0, 0, kit::rgb(0, 0, 0)));
    EXPECT_STREQ(image.lastError(), "Image::Create can't allocate memory");
    EXPECT_TRUE(sameImage(image, testutil::makeColourImage(5, 4)));
}
