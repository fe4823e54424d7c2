// The selection polygon's arithmetic: the Shift rectangle, turning it, and the rotated crop.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/core/SelectionGeometry.h"

namespace ravlo {

TEST(SelectionGeometry, ShiftRectangleIsClosed) {
    const auto r = closedRectangle({10, 10}, {50, 30});
    EXPECT_EQ(r, (std::array<ToolPoint, 5>{{{10, 10}, {50, 10}, {50, 30}, {10, 30}, {10, 10}}}));
}

TEST(SelectionGeometry, QuarterTurnSwapsWidthAndHeightForTheCrop) {
    const auto r = closedRectangle({10, 10}, {50, 30});
    const PointF c = rotationCentre(r);
    EXPECT_EQ(c.x, 30);
    EXPECT_EQ(c.y, 20);
    std::array<PointF, 5> turned;
    for (int i = 0; i < 5; ++i) turned[i] = {double(r[i].x), double(r[i].y)};
    rotatePoints(turned, c, {40, 20}, {30, 30});  // the pointer sweeps a quarter turn clockwise
    std::array<ToolPoint, 5> polygon;
    for (int i = 0; i < 5; ++i) polygon[i] = {int32_t(std::lround(turned[i].x)), int32_t(std::lround(turned[i].y))};
    EXPECT_EQ(polygon[0], (ToolPoint{40, 0}));
    const RotatedCrop crop = rotatedCropOf(polygon);
    // Upright again: 20 wide, 40 high from the top-left corner.
    EXPECT_EQ(crop.x, 20);
    EXPECT_EQ(crop.y, 0);
    EXPECT_EQ(crop.width, 20);
    EXPECT_EQ(crop.height, 40);
    EXPECT_NEAR(crop.angle, 0, 1e-9);
}

TEST(SelectionGeometry, RotatedCropCornerTable) {
    struct Case {
        std::array<ToolPoint, 5> polygon;
        RotatedCrop expected;
    };
    const double quarter = std::numbers::pi / 4;
    const Case cases[] = {
        // upright: the top-left corner, width along x
        {closedRectangle({10, 10}, {50, 30}), {10, 10, 40, 20, 0}},
        // drawn from the bottom right: the same rectangle, the corner is still the top-left one
        {closedRectangle({50, 30}, {10, 10}), {10, 10, 40, 20, 0}},
        // a diamond: the top point, edges of length 14 at 45 degrees
        {{{{20, 0}, {30, 10}, {20, 20}, {10, 10}, {20, 0}}}, {20, 0, 14, 14, quarter}},
    };
    for (const Case& c : cases) {
        const RotatedCrop got = rotatedCropOf(c.polygon);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_NEAR(got.angle, c.expected.angle, 1e-9);
    }
}

}  // namespace ravlo
