// The painter's shapes point by point, its preview and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "tests/TestUtil.h"
#include "view/core/Painter.h"

namespace ravlo {

namespace {

using Xy = std::pair<int, int>;

// Keeps the order and any repeats of the points, so comparing the result also checks how the shape
// was walked.
std::vector<Xy> centres(const PointList& points) {
    std::vector<Xy> out;
    for (const PaintPoint& p : points) out.emplace_back(p.x, p.y);
    return out;
}

// Reduces the points to the set of painted pixels. Repeats and drawing order vanish, and so do the
// gap points of a dashed pen, whose kind is not kPaint.
std::set<Xy> painted(const PointList& points) {
    std::set<Xy> out;
    for (const PaintPoint& p : points)
        if (p.kind == kPaint) out.emplace(p.x, p.y);
    return out;
}

// The size matters to the shape tests, because points outside the image are dropped.
kit::Image blank(uint32_t w = 64, uint32_t h = 64) { return kit::Image(w, h, 24); }

}  // namespace

TEST(Shapes, LineCentresAndPenWidths) {
    const kit::Image image = blank();
    struct Case {
        int x1, y1, x2, y2;
        uint32_t width;
        std::vector<Xy> expected;
    };
    // The first case fits stepping along the line's length with coordinates cut to integers: from
    // (0,0) to (3,4) is 5 long, so x runs 0, 0.6, 1.2, 1.8, 2.4, 3 and y runs 0, 0.8, 1.6, 2.4,
    // 3.2, 4. That gives six points, with (0,0) twice. Width 5 places every pixel within distance
    // 2 of the centre, column by column: 1 + 3 + 5 + 3 + 1 = 13.
    const Case cases[] = {
        {0, 0, 3, 4, 1, {{0, 0}, {0, 0}, {1, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {5, 5, 5, 5, 1, {{5, 5}}},
        {5, 5, 5, 5, 2, {{4, 5}, {5, 4}, {5, 5}, {5, 6}, {6, 5}}},  // half width 1: a plus
        {10, 10, 10, 10, 5, {{8, 10}, {9, 9}, {9, 10}, {9, 11}, {10, 8}, {10, 9}, {10, 10}, {10, 11}, {10, 12},
                             {11, 9}, {11, 10}, {11, 11}, {12, 10}}},
        {3, 0, 0, 0, 1, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},  // right to left
    };
    for (const Case& c : cases) {
        PointList points;
        addLine(points, image, Pen{kSolid, c.width}, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(centres(points), c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(Shapes, DashedLineAndClipping) {
    const kit::Image image = blank();
    PointList points;
    addLine(points, image, Pen{kDashed, 1}, 0, 0, 20, 0);
    std::set<Xy> expected;
    // Dashes are four pixels on and four off, counted from the start of the line. The end point x
    // = 20 falls in a gap, since 20 % 8 = 4.
    for (int x : {0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19}) expected.emplace(x, 0);
    EXPECT_EQ(painted(points), expected);
    EXPECT_EQ(points.size(), 21u);  // the gaps are kept as points to leave
    // Points off the image are never listed.
    points.clear();
    // Of the eight positions from x = -5 to 2, the five negative ones are dropped.
    addLine(points, image, Pen{kSolid, 1}, -5, 2, 2, 2);
    EXPECT_EQ(centres(points), (std::vector<Xy>{{0, 2}, {1, 2}, {2, 2}}));
    // A style the painter does not know draws nothing.
    points.clear();
    addLine(points, image, Pen{15, 1}, 0, 0, 5, 5);
    EXPECT_TRUE(points.empty());
}

TEST(Shapes, RectangleOutlineFillAndDashGrid) {
    const kit::Image image = blank();
    PointList frame;
    // A rectangle's pen grows inward from its edges: width 5 on 0..19 paints columns and rows 0..4
    // and 15..19, and nothing outside the box.
    addRectangle(frame, image, Pen{kSolid, 5}, 0, 0, 19, 19, false);
    std::set<Xy> expected;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 5 || x > 14 || y < 5 || y > 14) expected.emplace(x, y);
    EXPECT_EQ(painted(frame), expected);

    PointList fill;
    addRectangle(fill, image, Pen{kDashed, 1}, 2, 3, 17, 10, true);
    // Both corners belong to the rectangle: 2..17 is 16 columns and 3..10 is 8 rows. A dashed fill
    // lists all 128 points, though only some are painted.
    EXPECT_EQ(fill.size(), 16u * 8u);
    // The dash pattern starts at the rectangle's own corner, not at the image origin. Painted are
    // columns 2..5 and 10..13 in rows 3..6.
    std::set<Xy> grid;
    for (int y = 3; y <= 10; ++y)
        for (int x = 2; x <= 17; ++x)
            if ((x - 2) % 8 < 4 && (y - 3) % 8 < 4) grid.emplace(x, y);
    EXPECT_EQ(painted(fill), grid);
}

TEST(Shapes, FilledEllipseColumns) {
    const kit::Image image = blank();
    PointList points;
    addEllipse(points, image, Pen{}, 0, 0, 9, 9, true);
    // The count fits a centre of (5,5) and a radius of 5, with each column reaching sqrt(25 - dx *
    // dx), cut to an integer, above and below row 5. Column 9 has dx = 4 and reach 3, hence rows
    // 2..8. Columns 0 to 9 then hold 1 + 7 + 9 + 9 + 9 + 11 + 9 + 9 + 9 + 7 = 80 points.
    EXPECT_EQ(points.size(), 80u);
    std::map<int, std::pair<int, int>> span;  // column → first and last row
    for (const PaintPoint& p : points) {
        // The first point of a column opens its span and later ones widen it, so the points may
        // come in any order.
        auto [it, fresh] = span.try_emplace(p.x, p.y, p.y);
        it->second.first = std::min(it->second.first, p.y);
        it->second.second = std::max(it->second.second, p.y);
    }
    EXPECT_EQ(span.size(), 10u);
    EXPECT_EQ(span[0], (std::pair{5, 5}));
    EXPECT_EQ(span[5], (std::pair{0, 10}));
    EXPECT_EQ(span[9], (std::pair{2, 8}));
}

TEST(Shapes, EllipseOutlineIsTheFillMinusTheInnerEllipse) {
    const kit::Image image = blank();
    PointList filled, outline;
    addEllipse(filled, image, Pen{}, 4, 4, 40, 30, true);
    addEllipse(outline, image, Pen{kSolid, 3}, 4, 4, 40, 30, false);
    const std::set<Xy> all = painted(filled), ring = painted(outline);
    for (const Xy& p : ring) EXPECT_TRUE(all.count(p)) << p.first << "," << p.second;
    // The middle of the box is inside the inner ellipse; the left-most column is all outline.
    EXPECT_FALSE(ring.count({22, 17}));
    for (const Xy& p : all) {
        if (p.first == 4) {
            EXPECT_TRUE(ring.count(p));
        }
    }
    // Three rows of outline at the top of the middle column.
    EXPECT_TRUE(ring.count({22, 4}) && ring.count({22, 6}));
    // Row 7 is checked neither way, which leaves the exact inner edge open.
    EXPECT_FALSE(ring.count({22, 8}));
}

TEST(Shapes, CircleRadiusAndStroke) {
    const kit::Image image = blank(120, 120);
    PointList circle, box;
    // The second point lies on the circle: (3,4) away from the centre gives radius 5, so the
    // matching ellipse box is 45..55 both ways.
    addCircle(circle, image, Pen{}, 50, 50, 53, 54, false);  // radius 5
    addEllipse(box, image, Pen{}, 45, 45, 55, 55, false);
    EXPECT_EQ(centres(circle), centres(box));

    PointList none, one;
    // A stroke needs two points. A single one draws nothing, whereas addLine from a point to
    // itself leaves a dot.
    addStroke(none, image, Pen{}, {{3, 3, 0, kPaint}});
    EXPECT_TRUE(none.empty());
    addStroke(one, image, Pen{}, {{0, 0, 0, kPaint}, {3, 4, 0, kPaint}});
    PointList line;
    addLine(line, image, Pen{}, 0, 0, 3, 4);
    EXPECT_EQ(centres(one), centres(line));
}

TEST(Painter, PreviewRestoresAndDrawPaints) {
    kit::Image image = testutil::makeColourImage(40, 30);
    const kit::Image before = image;
    CPainter painter;
    EXPECT_FALSE(painter.line(0, 0, 5, 5));  // no image bound
    // The painter gets a callable that returns the image's address, so the image must outlive the
    // painter's use of it.
    painter.bind([&image] { return &image; });
    // Red sits in the low byte here, while kit::Rgb lists blue, green, red, reserved; the same red
    // is {0, 0, 255, 0} below.
    painter.setColour(0x0000FF);  // red
    ASSERT_TRUE(painter.setWidth(5));
    EXPECT_FALSE(painter.setWidth(0));
    EXPECT_FALSE(painter.setWidth(101));
    EXPECT_FALSE(painter.setLineStyle(15));
    // The refused widths 0 and 101 must leave the earlier 5 in place.
    EXPECT_EQ(painter.width(), 5u);

    ASSERT_TRUE(painter.beginPreview());
    painter.ellipse(2, 2, 30, 25, true);
    painter.line(0, 29, 39, 0);  // crosses the ellipse: old colours were read first
    // The painter counts rows from the top and pixelColor from the bottom, hence 30 - 1 - y.
    // (16,13) is the middle of the ellipse's box.
    EXPECT_EQ(image.pixelColor(16, 30 - 1 - 13, false), (kit::Rgb{0, 0, 255, 0}));
    ASSERT_TRUE(painter.endPreview());
    EXPECT_EQ(std::memcmp(image.bits(), before.bits(), before.imageSize()), 0);

    // Outside a preview the drawing stays. With width 5, pixel (3,3) lies in the frame and (10,10)
    // in its untouched interior.
    ASSERT_TRUE(painter.rectangle(1, 1, 20, 20, false));
    EXPECT_EQ(image.pixelColor(3, 30 - 1 - 3, false), (kit::Rgb{0, 0, 255, 0}));
    EXPECT_EQ(image.pixelColor(10, 30 - 1 - 10, false), before.pixelColor(10, 30 - 1 - 10, false));
}

TEST(Painter, PasteSkipsTransparentPixelsAndCopyRegionIsInclusive) {
    kit::Image image = blank(20, 20);
    CPainter painter;
    painter.bind([&image] { return &image; });
    kit::Image picture(4, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixelColor(x, y, kit::Rgb{0, 255, 0, 0});
    picture.alphaCreate();
    // Row 2 is the top one of three because rows count from the bottom.
    picture.setAlpha(0, 2, 0);  // the top-left pixel is transparent
    // The picture covers columns 5..8 and rows 6..8, so (8,8) is its last pixel and (9,8) must
    // keep the background.
    ASSERT_TRUE(painter.pasteImage(picture, 5, 6));
    EXPECT_EQ(image.pixelColor(5, 20 - 1 - 6, false), (kit::Rgb{0, 0, 0, 0}));
    EXPECT_EQ(image.pixelColor(6, 20 - 1 - 6, false), (kit::Rgb{0, 255, 0, 0}));
    EXPECT_EQ(image.pixelColor(8, 20 - 1 - 8, false), (kit::Rgb{0, 255, 0, 0}));
    EXPECT_EQ(image.pixelColor(9, 20 - 1 - 8, false), (kit::Rgb{0, 0, 0, 0}));

    kit::Image region;
    // Corners 6 and 8 are both included, which makes 3 pixels each way.
    ASSERT_TRUE(painter.copyRegion(6, 6, 8, 8, region));
    EXPECT_EQ(region.width(), 3u);
    EXPECT_EQ(region.height(), 3u);
    EXPECT_EQ(region.pixelColor(0, 2, false), (kit::Rgb{0, 255, 0, 0}));
}

}  // namespace ravlo
