// Mirror, flip, quarter turns, rotation by any angle, skew, the ellipse transform, and what
// every geometry operation does with an empty image or the escape flag.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "kit/ops/Geometry.h"
#include "tests/kit/GeometryTestImages.h"

using geometrytest::colourText;
using geometrytest::plain;
using geometrytest::sameImage;
using geometrytest::samples;

namespace {

// Both colours carry an explicit alpha of 255, because kBlack is also handed to rotate as a fill
// colour, and the alpha of a fill colour reaches the alpha plane (see
// AlphaFollowsAndTransparentOverflowAddsIt).
const kit::Rgb kBlack = kit::rgb(0, 0, 0, 255);
const kit::Rgb kWhite = kit::rgb(255, 255, 255, 255);

kit::Rgb colourAt(const kit::Image& image, int x, int y) { return image.pixelColor(x, y, false); }

// The brightest pixel of an image (the marker of the direction tests).
std::pair<int, int> brightest(const kit::Image& image) {
    // The value starts below the darkest possible sum, so a completely black image still answers
    // (0, 0) and only an image without pixels answers (-1, -1).
    std::pair<int, int> best{-1, -1};
    int bestValue = -1;
    for (uint32_t y = 0; y < image.height(); ++y)
        for (uint32_t x = 0; x < image.width(); ++x) {
            const kit::Rgb c = colourAt(image, int(x), int(y));
            // The comparison is strict, so among equally bright pixels the first one scanned wins:
            // lowest row, then lowest column. The direction tests therefore need a marker that is
            // brighter than its surroundings, even after blending.
            if (c.red + c.green + c.blue > bestValue) {
                bestValue = c.red + c.green + c.blue;
                best = {int(x), int(y)};
            }
        }
    return best;
}

}  // namespace

// Reversible operations are checked by undoing them. The default samples are 37 × 11, so a result
// that kept the old width and height could not pass for a turned one, and sameImage covers depth,
// palette and alpha as well as colours.
TEST(Geometry, TurnsAndReflectionsGiveTheImageBack) {
    for (auto& [name, original] : samples()) {
        SCOPED_TRACE(name);
        kit::Image image = original;
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(kit::rotateLeft(image)) << image.lastError();
        EXPECT_TRUE(sameImage(image, original));
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(kit::rotateRight(image)) << image.lastError();
        EXPECT_TRUE(sameImage(image, original));

        // A single turn swaps the sides, 37 × 11 to 11 × 37, and must leave the depth alone. The
        // four turns in a row above cannot reveal a wrong size in between.
        ASSERT_TRUE(kit::rotateLeft(image));
        EXPECT_EQ(image.width(), original.height());
        EXPECT_EQ(image.height(), original.width());
        EXPECT_EQ(image.bpp(), original.bpp());
        ASSERT_TRUE(kit::rotateRight(image));
        EXPECT_TRUE(sameImage(image, original));

        // The check after the first call matters: a mirror that did nothing would pass the
        // double-mirror check. It relies on samples that are not symmetric, and the two flips
        // below work the same way.
        ASSERT_TRUE(kit::mirror(image));
        EXPECT_FALSE(sameImage(image, original));
        ASSERT_TRUE(kit::mirror(image));
        EXPECT_TRUE(sameImage(image, original));
        ASSERT_TRUE(kit::flip(image));
        EXPECT_FALSE(sameImage(image, original));
        ASSERT_TRUE(kit::flip(image));
        EXPECT_TRUE(sameImage(image, original));

        // Two quarter turns are a mirror and a flip.
        kit::Image half = original, reflected = original;
        // Both routes send (x, y) to (w - 1 - x, h - 1 - y), so in a 37 × 11 image pixel (0, 0)
        // ends at (36, 10).
        ASSERT_TRUE(kit::rotateLeft(half) && kit::rotateLeft(half));
        ASSERT_TRUE(kit::mirror(reflected) && kit::flip(reflected));
        EXPECT_TRUE(sameImage(half, reflected));
    }
}

// Undoing a turn cannot tell left from right, so absolute positions are checked here with a single
// white pixel. Kit rows count upwards from the bottom, hence row 4 of the turned 3 × 5 image is
// its top.
TEST(Geometry, MarkedPixelShowsTheDirections) {
    // 5 × 3, marker at the middle of the right edge (kit row 1 of 0..2).
    kit::Image image = plain(5, 3, kBlack);
    image.setPixelColor(4, 1, kWhite);

    kit::Image left = image;
    // A left turn maps (x, y) to (h - 1 - y, x), so (4, 1) with h = 3 goes to (3 - 1 - 1, 4) = (1,
    // 4).
    ASSERT_TRUE(kit::rotateLeft(left));
    EXPECT_EQ(brightest(left), std::make_pair(1, 4));  // counter-clockwise: to the top

    kit::Image right = image;
    // A right turn maps (x, y) to (y, w - 1 - x), so (4, 1) with w = 5 goes to (1, 5 - 1 - 4) =
    // (1, 0).
    ASSERT_TRUE(kit::rotateRight(right));
    EXPECT_EQ(brightest(right), std::make_pair(1, 0));  // clockwise: to the bottom

    kit::Image mirrored = image;
    ASSERT_TRUE(kit::mirror(mirrored));
    EXPECT_EQ(brightest(mirrored), std::make_pair(0, 1));

    // The flip needs a marker of its own: row 1 is the middle of three rows and would map to
    // itself. Pixel (2, 0) moves to (2, 3 - 1 - 0) = (2, 2).
    kit::Image flipped = plain(5, 3, kBlack);
    flipped.setPixelColor(2, 0, kWhite);
    ASSERT_TRUE(kit::flip(flipped));
    EXPECT_EQ(brightest(flipped), std::make_pair(2, 2));
}

// Mirror moves the pixels beneath a selection that stays where it is, while a quarter turn has to
// carry the mask along, since width and height change places.
TEST(Geometry, SelectionTurnsButIsNotReflected) {
    kit::Image image = testutil::makeColourImage(6, 4);
    ASSERT_TRUE(image.selectionCreate());
    // The mask holds one byte per pixel, row after row from row 0, so with a width of 6 pixel (5,
    // 1) is byte 11.
    image.selectionMask()[1 * 6 + 5] = 255;  // (5, 1)
    // The mask bytes were written directly, so the box is recomputed by hand before the image is
    // copied; the box expected after the turn depends on it.
    image.updateSelectionBox();

    kit::Image mirrored = image;
    ASSERT_TRUE(kit::mirror(mirrored));
    ASSERT_TRUE(mirrored.hasSelection());
    EXPECT_TRUE(mirrored.isSelected(5, 1));
    EXPECT_FALSE(mirrored.isSelected(0, 1));

    kit::Image left = image;
    ASSERT_TRUE(kit::rotateLeft(left));
    ASSERT_TRUE(left.hasSelection());
    // (x, y) -> (h - 1 - y, x)
    EXPECT_TRUE(left.isSelected(2, 5));
    // The image is 4 × 6 after the turn, and (5, 1) lands on (4 - 1 - 1, 5) = (2, 5). The
    // rectangle lists left, top, right, bottom with right and top exclusive, so this one pixel
    // gives {2, 6, 3, 5}.
    EXPECT_EQ(left.selectionBox(), (kit::Rect{2, 6, 3, 5}));
}

// With its sixth argument true, rotate must recognise multiples of 90° and give exactly what the
// dedicated operations give. The second half turns that shortcut off and expects the general warp
// to reach the same pixels.
TEST(Geometry, RightAnglesTakeTheExactTurns) {
    for (auto& [name, original] : samples(9, 6)) {
        SCOPED_TRACE(name);
        kit::Image left = original, right = original, half = original;
        ASSERT_TRUE(kit::rotateLeft(left));
        ASSERT_TRUE(kit::rotateRight(right));
        ASSERT_TRUE(kit::mirror(half) && kit::flip(half));
        // Angles that differ by 360 mean the same turn: -270 and 450 are both 90. The table stores
        // pointers to the reference images, which live until the end of the loop body.
        const struct {
            double angle;
            const kit::Image* expected;
        } cases[] = {{90, &left}, {-270, &left}, {450, &left}, {-90, &right}, {270, &right}, {180, &half},
                     {-180, &half}, {0, &original}, {360, &original}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.angle);
            kit::Image image = original;
            // Bicubic makes the check strict: real interpolation would change the depth of indexed
            // samples and fail sameImage. The last argument asks to keep the size, yet the result
            // expected for 90° is 6 × 9, so the shortcut takes precedence over it.
            ASSERT_TRUE(kit::rotate(image, c.angle, kit::kInterpolateBicubic, kit::kOverflowBackground, nullptr, true,
                                    true))
                << image.lastError();
            EXPECT_TRUE(sameImage(image, *c.expected));
        }
        // Without the shortcut the warp lands on the same pixels: nearest keeps the depth,
        // interpolating kernels read whole pixels with their full weight.
        kit::Image warped = original;
        // The last argument is false here so that the frame can become 6 × 9; keeping 9 × 6 would
        // cut off part of the turned picture and fail the size comparison.
        ASSERT_TRUE(kit::rotate(warped, 90, kit::kInterpolateNearest, kit::kOverflowBackground, nullptr, false, false));
        EXPECT_TRUE(sameImage(warped, left));
        // These kernels give the sample at the centre a weight of one and the neighbours at whole
        // distances zero, so at 90° blending returns the source values. A smoothing kernel such as
        // the B-spline would blur even here and cannot join this list.
        for (int code : {kit::kInterpolateBilinear, kit::kInterpolateBicubic, kit::kInterpolateLanczos}) {
            SCOPED_TRACE(code);
            kit::Image blended = original;
            ASSERT_TRUE(kit::rotate(blended, 90, code, kit::kOverflowBackground, nullptr, false, false));
            std::string why;
            // Colours are compared without depth or palette, because an indexed image can come
            // back deeper from interpolation. The alpha plane is then compared on its own, byte by
            // byte.
            EXPECT_TRUE(testutil::samePixels(blended, left, &why)) << why;
            if (original.hasAlpha()) {
                EXPECT_EQ(std::memcmp(blended.alphaPlane(), left.alphaPlane(), size_t(left.width()) * left.height()), 0);
            }
        }
    }
}

// The centre of a 41 × 41 image is pixel (20, 20), so the marker travels on a circle of radius 10:
// at 30° it belongs near (28.7, 25), at -60° near (25, 11.3).
TEST(Geometry, RotationTurnsCounterClockwise) {
    kit::Image image = plain(41, 41, kBlack);
    image.setPixelColor(30, 20, kWhite);  // ten pixels right of the centre
    for (double angle : {30.0, 45.0, 135.0, -60.0}) {
        SCOPED_TRACE(angle);
        kit::Image turned = image;
        // The fill has to be black. Without a fill colour the uncovered corners would be white and
        // would compete with the marker in brightest().
        ASSERT_TRUE(kit::rotate(turned, angle, kit::kInterpolateBilinear, kit::kOverflowBackground, &kBlack, false, true));
        const double a = angle * std::numbers::pi / 180;
        // Kit rows go up, as the screen's do once flipped: counter-clockwise is the usual turn.
        const auto [x, y] = brightest(turned);
        // One pixel of tolerance is needed because the turned marker can fall between pixels,
        // where the bilinear weights spread it over as many as four.
        EXPECT_NEAR(x, 20 + 10 * std::cos(a), 1.0);
        EXPECT_NEAR(y, 20 + 10 * std::sin(a), 1.0);
    }
}

// At a fixed size the corners of the frame read from outside the source. They must show the fill
// while the middle keeps the picture. Three kinds of fill are tried: a given colour, the white
// default and a transparent palette entry.
TEST(Geometry, SmallAngleKeepsTheSizeAndFillsTheCorners) {
    const kit::Rgb colour = kit::rgb(10, 200, 30);
    const kit::Rgb blue = kit::rgb(0, 0, 255, 255);
    kit::Image image = plain(40, 30, colour);
    ASSERT_TRUE(kit::rotate(image, 12.345, kit::kInterpolateBilinear, kit::kOverflowBackground, &blue, true, true));
    EXPECT_EQ(image.width(), 40u);
    EXPECT_EQ(image.height(), 30u);
    EXPECT_EQ(colourAt(image, 0, 0), kit::rgb(0, 0, 255));
    EXPECT_EQ(colourAt(image, 39, 29), kit::rgb(0, 0, 255));
    EXPECT_EQ(colourAt(image, 20, 15), colour);

    // No replacement: white, or the transparent entry of an indexed image.
    kit::Image white = plain(40, 30, colour);
    ASSERT_TRUE(kit::rotate(white, 20, kit::kInterpolateBilinear, kit::kOverflowBackground, nullptr, true, true));
    EXPECT_EQ(colourAt(white, 0, 0), kit::rgb(255, 255, 255));

    // Nearest keeps the 4-bit depth, so the fill has to be an existing palette index. The index is
    // checked rather than the colour, because the index is what makes the corner transparent.
    kit::Image indexed = testutil::makeIndexedImage(40, 30, 4);
    indexed.setTransIndex(3);
    ASSERT_TRUE(kit::rotate(indexed, 20, kit::kInterpolateNearest, kit::kOverflowBackground, nullptr, true, true));
    EXPECT_EQ(indexed.bpp(), 4u);
    EXPECT_EQ(indexed.pixelIndex(0, 0), 3);
    EXPECT_EQ(indexed.pixelIndex(39, 29), 3);
}

// The grown frame is w·|cos| + h·|sin| wide and w·|sin| + h·|cos| high, rounded up. For 100 × 50
// at 30° that is 86.6 + 25 = 111.6 and 50 + 43.3 = 93.3, hence 112 × 94; for 10 × 10 at 45° it is
// 14.14, hence 15.
TEST(Geometry, GrowModeHoldsTheWholeTurnedPicture) {
    const struct {
        uint32_t w, h;
        double angle;
        uint32_t expectedW, expectedH;
    } cases[] = {{100, 50, 30, 112, 94}, {10, 10, 45, 15, 15}, {100, 50, 90, 50, 100}, {7, 3, 180, 7, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        kit::Image image = testutil::makeColourImage(c.w, c.h);
        // The shortcut is off, so 90° and 180° go through the size calculation too. There the
        // cosine of 90° comes out near 6e-17 instead of zero, and that must not round a side of 50
        // up to 51.
        ASSERT_TRUE(kit::rotate(image, c.angle, kit::kInterpolateBilinear, kit::kOverflowBackground, nullptr, false,
                                false))
            << image.lastError();
        EXPECT_EQ(image.width(), c.expectedW);
        EXPECT_EQ(image.height(), c.expectedH);
    }
}

// Weights that do not sum to one would shift a flat colour, so the result must match it exactly.
// Code 7 is left out because rotate refuses it, as RotationRefusesUnknownCodes checks.
TEST(Geometry, EveryInterpolationKeepsAPlainColour) {
    const kit::Rgb colour = kit::rgb(200, 100, 50);
    for (int code : {1, 2, 3, 4, 5, 6, 8}) {
        SCOPED_TRACE(code);
        kit::Image image = plain(23, 17, colour);
        // Repeating the edge pixels keeps any fill colour out, so even the corners of the grown
        // frame must show the plain colour.
        ASSERT_TRUE(kit::rotate(image, 17, code, kit::kOverflowRepeat, nullptr, true, false)) << image.lastError();
        for (uint32_t y = 0; y < image.height(); ++y)
            for (uint32_t x = 0; x < image.width(); ++x)
                ASSERT_EQ(colourAt(image, int(x), int(y)), colour) << x << "," << y;
    }
}

TEST(Geometry, OverflowRulesReadBeyondTheEdges) {
    // A 6 × 2 image turned by 90° keeping its size: result (X, 0) reads source (2, 3 - X), rows
    // 3, 2, -1 and -2 lying outside the two source rows.
    kit::Image image(6, 2, 8);
    image.setGreyPalette();
    // A pixel stores its own position as 10 * y + x, so a result value tells which source pixel
    // was read: column 2 holds 2 in row 0 and 12 in row 1.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) image.setPixelIndex(x, y, uint8_t(10 * y + x));
    const struct {
        int overflow;
        // One source row for each result column 0 to 5, which ask for rows 3, 2, 1, 0, -1, -2.
        // Repeat clamps them to 0..1; wrap takes them modulo 2, so -1 becomes 1; mirror doubles
        // the edge row, so 2 becomes 1 and 3 becomes 0. A -1 in this table stands for the
        // background.
        int rows[6];
    } cases[] = {{kit::kOverflowRepeat, {1, 1, 1, 0, 0, 0}},
                 {kit::kOverflowWrap, {1, 0, 1, 0, 1, 0}},
                 {kit::kOverflowMirror, {0, 1, 1, 0, 0, 1}},
                 {kit::kOverflowBackground, {-1, -1, 1, 0, -1, -1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overflow);
        kit::Image turned = image;
        // Both flags matter: the shortcut would return a 2 × 6 image that reads nothing outside
        // the source, and so would a frame allowed to change its size.
        ASSERT_TRUE(kit::rotate(turned, 90, kit::kInterpolateNearest, c.overflow, nullptr, false, true));
        for (int x = 0; x < 6; ++x) {
            // Background without a fill colour is white, which is entry 255 of the grey palette.
            const int expected = c.rows[x] < 0 ? 255 : 10 * c.rows[x] + 2;
            EXPECT_EQ(turned.pixelIndex(x, 0), expected) << "column " << x;
        }
    }
}

// Blended colours are in general not in the palette, so a colourful indexed image becomes 24-bit,
// while blends of greys fit the 256 levels of an 8-bit grey image.
TEST(Geometry, InterpolationOnIndexedImagesChangesTheDepth) {
    kit::Image colourful = testutil::makeIndexedImage(20, 10, 4);
    colourful.setTransIndex(2);
    // Read before the rotation, because the 24-bit result has no palette in which to look up index
    // 2; the transparency has to survive as a colour instead.
    const kit::Rgb transparent = colourful.paletteColor(2);
    ASSERT_TRUE(kit::rotate(colourful, 10, kit::kInterpolateBilinear, kit::kOverflowBackground, nullptr, true, true));
    EXPECT_EQ(colourful.bpp(), 24u);
    EXPECT_EQ(colourful.transColor(), transparent);

    kit::Image bilevel = testutil::makeIndexedImage(20, 10, 1);
    // Both entries must be grey for the blended result to fit into 8 bits; with coloured entries
    // it would have to become 24-bit as above.
    bilevel.setGreyPalette();
    ASSERT_TRUE(kit::rotate(bilevel, 10, kit::kInterpolateBicubic, kit::kOverflowBackground, nullptr, true, true));
    EXPECT_EQ(bilevel.bpp(), 8u);
    EXPECT_TRUE(bilevel.isGrey());

    kit::Image grey = testutil::makeGreyImage(20, 10);
    ASSERT_TRUE(kit::rotate(grey, 10, kit::kInterpolateLanczos, kit::kOverflowBackground, nullptr, true, true));
    EXPECT_EQ(grey.bpp(), 8u);
}

TEST(Geometry, AlphaFollowsAndTransparentOverflowAddsIt) {
    kit::Image image = plain(30, 30, kit::rgb(50, 60, 70));
    ASSERT_TRUE(image.alphaCreate());
    // With one alpha value throughout, blending in the middle must give 200 again, and the 0
    // expected in the corner has to come from the fill colour.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) image.setAlpha(x, y, 200);
    const kit::Rgb clear = kit::rgb(0, 0, 0, 0);
    ASSERT_TRUE(kit::rotate(image, 30, kit::kInterpolateBilinear, kit::kOverflowBackground, &clear, true, true));
    EXPECT_EQ(image.alpha(0, 0), 0);
    EXPECT_EQ(image.alpha(15, 15), 200);

    kit::Image opaque = plain(30, 30, kit::rgb(50, 60, 70));
    // This image has no alpha plane, so the rotation must create one: 0 where nothing of the
    // source was read, 255 where the picture is.
    ASSERT_TRUE(kit::rotate(opaque, 30, kit::kInterpolateBilinear, kit::kOverflowTransparent, nullptr, true, true));
    ASSERT_TRUE(opaque.hasAlpha());
    EXPECT_EQ(opaque.alpha(0, 0), 0);
    EXPECT_EQ(opaque.alpha(15, 15), 255);

    kit::Image indexed = testutil::makeIndexedImage(30, 30, 8);
    ASSERT_TRUE(kit::rotate(indexed, 30, kit::kInterpolateNearest, kit::kOverflowTransparent, nullptr, true, true));
    EXPECT_EQ(indexed.bpp(), 8u);
    ASSERT_TRUE(indexed.hasAlpha());
    EXPECT_EQ(indexed.alpha(0, 0), 0);
    EXPECT_EQ(indexed.alpha(15, 15), 255);
}

// Bad arguments must be caught before any pixel changes: the same image goes through three refused
// calls and is compared with a freshly made one at the end.
TEST(Geometry, RotationRefusesUnknownCodes) {
    kit::Image image = testutil::makeColourImage(8, 8);
    EXPECT_FALSE(kit::rotate(image, 10, 7, kit::kOverflowBackground));
    EXPECT_STREQ(image.lastError(), "Rotate: unknown interpolation method");
    EXPECT_FALSE(kit::rotate(image, 10, kit::kInterpolateBilinear, 1));
    EXPECT_STREQ(image.lastError(), "Rotate: unknown overflow method");
    // NaN is neither below nor above any limit, so a plain range comparison would not notice it;
    // the angle has to be tested for it expressly.
    EXPECT_FALSE(kit::rotate(image, std::nan(""), kit::kInterpolateBilinear));
    EXPECT_STREQ(image.lastError(), "Rotate: invalid angle");
    EXPECT_TRUE(sameImage(image, testutil::makeColourImage(8, 8)));
}

TEST(Geometry, SkewMovesAVerticalLine) {
    for (bool interpolate : {false, true}) {
        SCOPED_TRACE(interpolate);
        kit::Image image = plain(40, 30, kWhite);
        for (int y = 0; y < 30; ++y) image.setPixelColor(10, y, kBlack);
        // A slope of 0.5 moves row y by (y - 10) / 2 pixels, with row 10 as the pivot: the line
        // stands at column 5 in row 0 and at column 19 in row 28.
        ASSERT_TRUE(kit::skew(image, 0.5, 0, 0, 10, interpolate)) << image.lastError();
        EXPECT_EQ(image.width(), 40u);
        for (int y : {0, 4, 10, 16, 28}) {
            const int x = 10 + (y - 10) / 2;  // y - 10 even: the line lands on whole pixels
            EXPECT_EQ(colourAt(image, x, y), kit::rgb(0, 0, 0)) << "row " << y;
            // In the pivot row the line stays at column 10; in the other rows that column must
            // have turned white, which rules out a copy left behind.
            if (y != 10) {
                EXPECT_EQ(colourAt(image, 10, y), kit::rgb(255, 255, 255)) << "row " << y;
            }
        }
    }
    for (auto& [name, original] : samples()) {
        SCOPED_TRACE(name);
        kit::Image image = original;
        ASSERT_TRUE(kit::skew(image, 0.3, -0.2, 4, 3, false));
        EXPECT_EQ(image.bpp(), original.bpp());
        EXPECT_EQ(colourAt(image, 4, 3), colourAt(original, 4, 3)) << "the pivot stays";
    }
    kit::Image folded = plain(8, 8, kWhite);
    // Slopes a and b give the mapping a determinant of 1 - a·b. For 1 and 1 that is zero, so there
    // is no inverse with which to find the source of a pixel.
    EXPECT_FALSE(kit::skew(folded, 1, 1));
    EXPECT_STREQ(folded.lastError(), "Skew: the slopes fold the image onto a line");
}

TEST(Geometry, EllipseKeepsTheCentreAndClearsTheCorners) {
    for (auto& [name, original] : samples(40, 20)) {
        SCOPED_TRACE(name);
        kit::Image image = original;
        ASSERT_TRUE(kit::ellipseTransform(image)) << image.lastError();
        EXPECT_EQ(image.bpp(), original.bpp());
        EXPECT_EQ(image.width(), 40u);
        EXPECT_EQ(colourAt(image, 20, 10), colourAt(original, 20, 10));
        // The background is white; indexed images show their entry nearest to white.
        kit::Image white(1, 1, original.bpp());
        if (original.bpp() <= 8) white.setPalette(original.palette(), original.numColors());
        white.setPixelColor(0, 0, kWhite);
        for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 19}, {39, 19}})
            EXPECT_EQ(colourAt(image, x, y), colourAt(white, 0, 0)) << x << "," << y;
        if (original.hasAlpha()) {
            EXPECT_EQ(std::memcmp(image.alphaPlane(), original.alphaPlane(), 40 * 20), 0) << "alpha is not touched";
        }
    }
}

namespace {

// Every geometry operation, with arguments that change a 2000 × 1500 image.
const std::vector<std::pair<std::string, std::function<bool(kit::Image&)>>>& allOperations() {
    // The names are the prefixes of the error texts, so they must match the kit's messages
    // exactly. Some repeat because the same function is run with other arguments. The list is
    // built on the first call and shared by reference afterwards.
    static const std::vector<std::pair<std::string, std::function<bool(kit::Image&)>>> ops = {
        {"Mirror", [](kit::Image& i) { return kit::mirror(i); }},
        {"Flip", [](kit::Image& i) { return kit::flip(i); }},
        {"RotateLeft", [](kit::Image& i) { return kit::rotateLeft(i); }},
        {"RotateRight", [](kit::Image& i) { return kit::rotateRight(i); }},
        {"Rotate", [](kit::Image& i) { return kit::rotate(i, 12.345); }},
        {"Rotate", [](kit::Image& i) { return kit::rotate(i, 12.345, kit::kInterpolateLanczos); }},
        {"Rotate", [](kit::Image& i) { return kit::rotate(i, 180); }},
        {"Resample", [](kit::Image& i) { return kit::resample(i, 1000, 3000); }},
        {"Resample", [](kit::Image& i) { return kit::resample(i, 1000, 3000, kit::kInterpolateNearest); }},
        {"QuickResample", [](kit::Image& i) { return kit::quickResample(i, 3000, 1000); }},
        {"QIShrink", [](kit::Image& i) { return kit::quickShrink(i, 1000, 700); }},
        {"Skew", [](kit::Image& i) { return kit::skew(i, 0.2, 0.1, 5, 5, true); }},
        {"Expand", [](kit::Image& i) { return kit::expand(i, 1, 2, 3, 4, kit::rgb(1, 2, 3)); }},
        {"Crop", [](kit::Image& i) { return kit::crop(i, kit::Rect{10, 1400, 1900, 20}); }},
        {"CropRotated", [](kit::Image& i) { return kit::cropRotated(i, 500, 10, 900, 700, 0.3); }},
        {"EllipseTransform", [](kit::Image& i) { return kit::ellipseTransform(i); }},
    };
    return ops;
}

}  // namespace

TEST(Geometry, EscapeFlagStopsAndLeavesTheImage) {
    const kit::Image original = testutil::makeColourImage(2000, 1500);
    kit::Image image = original;
    for (const auto& [name, op] : allOperations()) {
        SCOPED_TRACE(name);
        // The flag is up before the call, so the operation must notice it and give up without
        // storing a partial result. It is lowered again before the next round, which reuses the
        // same image.
        image.escape() = 1;
        EXPECT_FALSE(op(image));
        EXPECT_EQ(std::string(image.lastError()), name + ": stopped");
        image.escape() = 0;
        EXPECT_EQ(image.width(), 2000u);
        EXPECT_EQ(image.height(), 1500u);
    }
    // One comparison at the end covers the whole list, because a change left by any of the
    // operations would stay in the reused image.
    EXPECT_TRUE(sameImage(image, original));
}

TEST(Geometry, EmptyImagesGiveAnErrorText) {
    for (const auto& [name, op] : allOperations()) {
        SCOPED_TRACE(name);
        // There are two ways to have no pixels: an image on which create was not called, and one
        // whose create was refused for a zero width. The operation must report its own text in
        // both cases.
        kit::Image empty;
        EXPECT_FALSE(op(empty));
        EXPECT_EQ(std::string(empty.lastError()), name + ": invalid image");
        kit::Image failed;
        EXPECT_FALSE(failed.create(0, 10, 24));
        EXPECT_FALSE(op(failed));
        EXPECT_EQ(std::string(failed.lastError()), name + ": invalid image");
    }
}

// Sides of one pixel are the hard case for kernels, which then reach past the edge in both
// directions, and for sizes that could shrink to zero.
TEST(Geometry, TinyImagesGoThroughEveryOperation) {
    const std::vector<std::pair<std::string, std::function<bool(kit::Image&)>>> ops = {
        {"mirror", [](kit::Image& i) { return kit::mirror(i); }},
        {"flip", [](kit::Image& i) { return kit::flip(i); }},
        {"left", [](kit::Image& i) { return kit::rotateLeft(i); }},
        {"rotate bilinear", [](kit::Image& i) { return kit::rotate(i, 33, 2, kit::kOverflowBackground, nullptr, true, false); }},
        {"rotate lanczos mirror", [](kit::Image& i) { return kit::rotate(i, 33, 6, kit::kOverflowMirror); }},
        {"rotate nearest wrap", [](kit::Image& i) { return kit::rotate(i, 33, 1, kit::kOverflowWrap); }},
        {"resample up", [](kit::Image& i) { return kit::resample(i, 9, 5, kit::kInterpolateLanczos); }},
        {"resample background", [](kit::Image& i) {
             return kit::resample(i, 3, 4, kit::kInterpolateBicubic, kit::kOverflowBackground);
         }},
        {"resample transparent", [](kit::Image& i) {
             return kit::resample(i, 3, 4, kit::kInterpolateBSpline, kit::kOverflowTransparent);
         }},
        {"quick bilinear", [](kit::Image& i) { return kit::quickResample(i, 6, 2, kit::kQuickBilinear); }},
        {"quick bicubic", [](kit::Image& i) { return kit::quickResample(i, 6, 2, kit::kQuickBicubic); }},
        {"shrink", [](kit::Image& i) { return kit::quickShrink(i, 1, 1); }},
        {"skew", [](kit::Image& i) { return kit::skew(i, 0.5, 0.25, 0, 0, true); }},
        {"expand", [](kit::Image& i) { return kit::expand(i, 1, 1, 1, 1, kit::rgb(9, 9, 9)); }},
        {"crop", [](kit::Image& i) { return kit::crop(i, kit::Rect{0, 1, 1, 0}); }},
        {"crop turned", [](kit::Image& i) { return kit::cropRotated(i, 0, 0, 3, 2, 0.5); }},
        {"ellipse", [](kit::Image& i) { return kit::ellipseTransform(i); }},
    };
    // The first element fixes the pair type, and the braces after it convert to that type. Success
    // and a valid image are the only demands here; pixel values are left to the tests above.
    for (auto [w, h] : {std::pair{1u, 1u}, {1u, 7u}, {7u, 1u}, {2u, 2u}})
        for (auto& [name, original] : samples(w, h))
            for (const auto& [opName, op] : ops) {
                // The label is put together for each combination, since a failure would otherwise
                // not show which sample, size and operation caused it.
                SCOPED_TRACE(name + " " + std::to_string(w) + "x" + std::to_string(h) + " " + opName);
                kit::Image image = original;
                EXPECT_TRUE(op(image)) << image.lastError();
                EXPECT_TRUE(image.isValid());
            }
}
