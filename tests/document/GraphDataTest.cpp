// Graph data extraction: the table of a curve, the axis mappings, the output choices, the
// refusals, and the preview's black curve on white.
#include <gtest/gtest.h>

#include "document/core/GraphData.h"

namespace ravlo {
namespace {

// A white image with black pixels at the given (column, row from the bottom) places.
kit::Image chart(uint32_t width, uint32_t height, std::initializer_list<std::pair<int, int>> points,
                 kit::Rgb ink = kit::Rgb{0, 0, 0, 0}) {
    // Starts from an all-white 24-bit picture so that just the listed points can count as curve.
    // The ink is painted last and can be any colour, given in the order blue, green, red.
    kit::Image image(width, height, 24);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) image.setPixelColor(int32_t(x), int32_t(y), kit::Rgb{255, 255, 255, 0});
    for (auto [x, y] : points) image.setPixelColor(x, y, ink);
    return image;
}

// With the start values each axis runs from 0 to 100, so column 10 of 100 gives 10 and row 5 of 50
// gives 5 / 50 * 100 = 10. Lines end in CR LF and fields are parted by tabs.
TEST(GraphData, OnePixelWithTheStartValues) {
    const kit::Image image = chart(100, 50, {{10, 5}});
    const GraphDataResult r = extractGraphData(&image, GraphDataParams{});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, "x\tymin\tymax\tyavg\r\n10.000000\t10.000000\t10.000000\t10.000000\r\n");
    EXPECT_EQ(r.points, 1);
    EXPECT_EQ(r.message, "1 points saved to clipboard");
}

// A position is divided by the full size, not by the size less one: column 3 of 10 gives 30 and
// row 4 of 5 gives 80. The average of rows 0 and 4 is (0 + 80) / 2 = 40. Columns without curve
// pixels produce no line, so two points are counted whichever outputs are chosen.
TEST(GraphData, ColumnsRowsAndOutputs) {
    struct Case {
        const char* what;
        GraphDataParams params;
        std::string text;
    };
    // Column 3 holds rows 0 and 4 (the top row); column 9 (the last) holds row 2.
    const kit::Image image = chart(10, 5, {{3, 0}, {3, 4}, {9, 2}});
    GraphDataParams none;
    none.outputMinMax = none.outputAverage = false;
    GraphDataParams average;
    average.outputMinMax = false;
    GraphDataParams logY;
    // On a logarithmic axis from 1 to 100 the value is 100 raised to row / height: row 0 gives 1,
    // row 4 of 5 gives 100^0.8 = 39.810717 and row 2 gives 100^0.4 = 6.309573.
    logY.logY = true;
    logY.yMin = 1;
    logY.yMax = 100;
    logY.outputAverage = false;
    const Case cases[] = {
        // the top row and the last column never reach Ymax and Xmax
        {"both", GraphDataParams{}, "x\tymin\tymax\tyavg\r\n30.000000\t0.000000\t80.000000\t40.000000\r\n"
                                    "90.000000\t40.000000\t40.000000\t40.000000\r\n"},
        {"x only", none, "x\r\n30.000000\r\n90.000000\r\n"},
        {"average", average, "x\tyavg\r\n30.000000\t40.000000\r\n90.000000\t40.000000\r\n"},
        {"log y", logY, "x\tymin\tymax\r\n30.000000\t1.000000\t39.810717\r\n90.000000\t6.309573\t6.309573\r\n"},
    };
    for (const Case& c : cases) {
        const GraphDataResult r = extractGraphData(&image, c.params);
        EXPECT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.text, c.text) << c.what;
        EXPECT_EQ(r.points, 2) << c.what;
    }
}

// Column 2 of 4 and row 5 of 10 both lie at one half, and 100^0.5 = 10, where a linear axis would
// give about 50.
TEST(GraphData, LogarithmicAxesPutTheMiddleAtTheGeometricMean) {
    const kit::Image image = chart(4, 10, {{2, 5}});
    GraphDataParams p;
    p.logX = p.logY = true;
    p.xMin = p.yMin = 1;
    p.xMax = p.yMax = 100;
    p.outputAverage = false;
    const GraphDataResult r = extractGraphData(&image, p);
    EXPECT_EQ(r.text, "x\tymin\tymax\r\n10.000000\t10.000000\t10.000000\r\n");
}

TEST(GraphData, ThresholdAndColourChooseTheCurve) {
    const kit::Image image = chart(6, 4, {{1, 1}}, kit::Rgb{0, 0, 200, 0});  // red, grey level 59
    GraphDataParams p;
    p.threshold = 59;  // "less than": level 59 is not curve
    EXPECT_EQ(extractGraphData(&image, p).points, 0);
    p.threshold = 60;
    EXPECT_EQ(extractGraphData(&image, p).points, 1);
    // The threshold is still 60, which would accept this pixel. The 0 points for the blue match
    // colour below show that colour mode ignores the grey level.
    p.greyMode = false;
    p.matchColour = 0x0000C8;  // red 200 as 0x00BBGGRR
    EXPECT_EQ(extractGraphData(&image, p).points, 1);
    p.matchColour = 0xC80000;
    EXPECT_EQ(extractGraphData(&image, p).points, 0);
}

// Each refusal leaves ok false or gives its own message. The axis limits are checked only when
// that axis is logarithmic: Xmin 0 is fine on the linear axis used by the other tests.
TEST(GraphData, Refusals) {
    const kit::Image image = chart(5, 5, {{1, 1}});
    GraphDataParams logX;
    logX.logX = true;  // Xmin 0
    GraphDataParams logY;
    logY.logY = true;
    logY.yMax = -2;
    const kit::Image empty;
    EXPECT_EQ(extractGraphData(nullptr, GraphDataParams{}).message, "null image pointer!!!");
    EXPECT_EQ(extractGraphData(&empty, GraphDataParams{}).message, "empty image!!!");
    const GraphDataResult x = extractGraphData(&image, logX);
    EXPECT_FALSE(x.ok);
    EXPECT_TRUE(x.text.empty());
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the rest of it free.
    EXPECT_EQ(x.message.rfind("Logarithmic X axis must have both Xmin and Xmax greater than zero\n", 0), 0u);
    EXPECT_EQ(extractGraphData(&image, logY).message.rfind("Logarithmic Y axis", 0), 0u);
}

TEST(GraphData, PreviewShowsTheCurveInBlack) {
    kit::Image image = chart(300, 180, {}, kit::Rgb{});
    // The band is 20 rows high, from 80 to 99, so that it survives being scaled down to the
    // preview size.
    for (int x = 0; x < 300; ++x)
        for (int y = 80; y < 100; ++y) image.setPixelColor(x, y, kit::Rgb{0, 0, 220, 0});  // a thick red band
    // The source gets an alpha channel so that the check for a preview without alpha means
    // something.
    image.alphaCreate();
    kit::Image preview;
    GraphDataParams colour;
    colour.greyMode = false;
    colour.matchColour = 0x0000DC;
    ASSERT_TRUE(graphPreview(image, colour, true, preview));
    EXPECT_EQ(preview.width(), kGraphPreviewWidth);
    EXPECT_EQ(preview.height(), kGraphPreviewHeight);
    EXPECT_EQ(preview.bpp(), 24u);
    EXPECT_FALSE(preview.hasAlpha());
    // Row 45 of the preview falls inside the band and row 10 on the white below it. The band turns
    // from red to black, so the picture shows what was matched and not the source colours.
    EXPECT_EQ(preview.pixelColor(75, 45, false), (kit::Rgb{0, 0, 0, 0}));
    EXPECT_EQ(preview.pixelColor(75, 10, false), (kit::Rgb{255, 255, 255, 0}));
    // Without "Preview" the picture is shown as it is.
    ASSERT_TRUE(graphPreview(image, colour, false, preview));
    EXPECT_EQ(preview.pixelColor(75, 45, false), (kit::Rgb{0, 0, 220, 0}));
}

}  // namespace
}  // namespace ravlo
