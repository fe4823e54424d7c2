/*
 * Checks the arithmetic behind the image view and the renderer that fills its pixels. The geometry
 * tests feed plain numbers to functions for zoom, scrolling, frame size, animation and printing,
 * and compare the results with values worked out by hand. The renderer tests build tiny images,
 * let renderRegion write into a caller's buffer and read back 0xAARRGGBB values. Image rows count
 * from the bottom but window and output rows from the top, so several tests flip y. No test
 * depends on another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/TestUtil.h"
#include "view/core/RegionRenderer.h"
#include "view/core/ViewGeometry.h"

namespace ravlo {

TEST(ViewGeometry, ZoomStepsAndLimits) {
    std::vector<float> in;
    // Collects the zoom reached by each step until the limit check refuses, so the list covers
    // both the step table and its end. The values are exact in binary, which permits comparing
    // floats for equality.
    for (float z = 0.125f; canZoomIn(z, false); z = zoomInStep(z)) in.push_back(zoomInStep(z));
    EXPECT_EQ(in, (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 4, 8, 16}));
    std::vector<float> out;
    for (float z = 16; canZoomOut(z, false); z = zoomOutStep(z)) out.push_back(zoomOutStep(z));
    EXPECT_EQ(out, (std::vector<float>{8, 4, 2, 1.5f, 1, 0.75f, 0.5f, 0.25f, 0.125f}));
    // With the flag false, 2 still steps up to 4, so this refusal comes from the flag.
    EXPECT_FALSE(canZoomIn(2, true));
    EXPECT_FALSE(canZoomNormal(1, false));
    // The texts show the zoom passed in, not the one the next step would reach.
    EXPECT_EQ(zoomInText(1.5f), " 150 %");
    EXPECT_EQ(zoomOutText(0.75f), "75.0 %");
}

TEST(ViewGeometry, MappingAndScrollRange) {
    EXPECT_EQ(scrollRange({3, 3}, 16).width, 48);
    EXPECT_EQ(scrollRange({3, 3}, 16).height, 48);
    // Stretch ignores the zoom: the middle of the client is the middle of the image.
    Point p = windowToImage({200, 100}, {0, 0}, 2, true, {100, 50}, {400, 200});
    // 200 * 100 / 400 = 50 across and 100 * 50 / 200 = 25 down.
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 25);
    // Without stretch the scroll offset is added before dividing by the zoom: (10 + 20) / 2 = 15
    // and (10 + 30) / 2 = 20. The imageToWindow call below is the inverse: 15 * 2 - 20 = 10.
    p = windowToImage({10, 10}, {20, 30}, 2, false, {100, 50}, {400, 200});
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 20);
    Point w = imageToWindow({15, 20}, {20, 30}, 2, false, {100, 50}, {400, 200});
    EXPECT_EQ(w.x, 10);
    EXPECT_EQ(w.y, 10);
    // The position grows with the range, 100 * 2000 / 1000 = 200, but falls to 0 once the room of
    // 2500 exceeds the new range of 2000.
    EXPECT_EQ(rescaleScroll(100, 1000, 2000, 500), 200);
    EXPECT_EQ(rescaleScroll(100, 1000, 2000, 2500), 0);
    // The frame hugs the image with a 4-pixel margin; a larger image ends the frame, title bar
    // and borders included, at the client area's edge.
    EXPECT_EQ(fittedFrameExtent({1000, 0, 10, 300, 290}, 640), 640 + 10 + 4);
    // The cap is the first value less the third: 500 - 10 = 490 here and 700 - 40 = 660 below. In
    // the case above it is 990, which leaves the 654 alone.
    EXPECT_EQ(fittedFrameExtent({500, 0, 10, 300, 290}, 640), 500 - 10);
    EXPECT_EQ(fittedFrameExtent({700, 0, 40, 330, 300}, 13500), 700 - 40);
}

TEST(ViewGeometry, ScrollBarsShowOnlyWhenTheImageIsLargerThanTheRoom) {
    // One bar can force the other, as it takes 15 pixels from the room. For range 600x450 in room
    // 500x455, the horizontal bar leaves 440 rows, too few for 450, so the vertical bar appears as
    // well. The limits follow from the reduced room: 600 - 485 = 115 and 450 - 440 = 10.
    const Size bar{15, 15};
    const struct {
        Size range, room;
        bool horizontal, vertical;
        int maxX, maxY;
    } cases[] = {
        {{500, 450}, {504, 454}, false, false, 0, 0},  // hugging frame: no bars
        {{500, 450}, {500, 450}, false, false, 0, 0},
        {{600, 450}, {500, 470}, true, false, 100, 0},  // a horizontal bar still leaves room
        {{600, 450}, {500, 455}, true, true, 115, 10},  // ... and now it does not
        {{500, 900}, {505, 450}, true, true, 10, 465},
        {{18000, 13500}, {1200, 700}, true, true, 16815, 12815},
    };
    for (const auto& c : cases) {
        const ScrollBars s = scrollBarsFor(c.range, c.room, bar);
        EXPECT_EQ(s.horizontal, c.horizontal) << c.range.width << "x" << c.range.height;
        EXPECT_EQ(s.vertical, c.vertical) << c.range.width << "x" << c.range.height;
        EXPECT_EQ(s.maxX, c.maxX) << c.range.width << "x" << c.range.height;
        EXPECT_EQ(s.maxY, c.maxY) << c.range.width << "x" << c.range.height;
    }
    EXPECT_FLOAT_EQ(fitZoom({18000, 13500}, {900, 675}), 0.05f);
    // Fitting would need 67.5, so the largest zoom, 16, applies. An empty image yields 1.
    EXPECT_FLOAT_EQ(fitZoom({10, 10}, {900, 675}), 16.0f);
    EXPECT_FLOAT_EQ(fitZoom({}, {900, 675}), 1.0f);
}

TEST(ViewGeometry, FramesAnimationAndPrinting) {
    // Frame numbers wrap at both ends.
    EXPECT_EQ(nextFrameIndex(2, 3), 0);
    EXPECT_EQ(previousFrameIndex(0, 3), 2);
    // A delay counts ten milliseconds per unit, and 0 is treated like 1 so that the period never
    // becomes zero.
    EXPECT_EQ(animationPeriodMs(0), 10);
    EXPECT_EQ(animationPeriodMs(25), 250);
    kit::Image image;
    image.create(960, 10, 24);
    PrintRect r = printPlacement(image, 600, 600);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    // 960 pixels spread over 6000 units, 6.25 for each pixel.
    EXPECT_EQ(r.width, 6000);
}

TEST(ViewGeometry, PixelText) {
    kit::Image image = testutil::makeIndexedImage(4, 3, 8);
    // The text counts y from the top, so y = 2 of three rows is stored row 0.
    const int index = image.pixelIndex(1, 3 - 1 - 2);
    kit::Rgb c = image.paletteColor(index);
    char expected[128];
    std::snprintf(expected, sizeof expected, "x: 1 y: 2  idx: %d  RGBA: (%d, %d, %d, %d)", index, c.red, c.green,
                  c.blue, c.reserved);
    EXPECT_EQ(pixelText(image, {1, 2}), expected);
    // Column 4 is the first one past a width of 4; outside the image the text is a single space.
    EXPECT_EQ(pixelText(image, {4, 0}), " ");
}

TEST(RegionRenderer, ZoomTransparencyAndHatch) {
    kit::Image image;
    image.create(2, 2, 24);
    image.setPixelColor(0, 1, kit::Rgb{0, 0, 255, 0});  // top-left red
    image.setPixelColor(1, 1, kit::Rgb{255, 0, 0, 0});  // top-right blue
    image.alphaCreate();
    image.setAlpha(0, 0, 0);  // bottom-left fully transparent
    std::vector<uint32_t> out(8 * 8);
    RenderRegion r;
    r.width = r.height = 8;
    // Two pixels scaled to four make each image pixel a 2x2 block, and the rest of the 8x8 output
    // lies beyond the image.
    r.scaledWidth = r.scaledHeight = 4;  // zoom 2
    r.background = 0xFFFFFFFF;
    renderRegion(image, r, out.data(), 8);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1 * 8 + 1], 0xFFFF0000u);
    EXPECT_EQ(out[3], 0xFF0000FFu);
    // The transparent pixel and the area beyond the image show the diagonal-cross hatch.
    auto hatch = [](int x, int y) { return ((x + y) % 8 == 0 || (x - y + 8) % 8 == 0) ? 0xFFBFBFBFu : 0xFFFFFFFFu; };
    for (int y = 2; y < 4; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(out[y * 8 + x], hatch(x, y)) << x << "," << y;
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) EXPECT_EQ(out[y * 8 + x], hatch(x, y)) << x << "," << y;
    // Scrolled by 3 pixels the pattern moves with the image.
    RenderRegion scrolled = r;
    // The hatch is anchored to the image, not the window. The last three columns are skipped below
    // because the first rendering has nothing to compare them with.
    scrolled.x = 3;
    std::vector<uint32_t> moved(8 * 8);
    renderRegion(image, scrolled, moved.data(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x + 3 < 8; ++x) EXPECT_EQ(moved[y * 8 + x], out[y * 8 + x + 3]) << x << "," << y;
}

TEST(RegionRenderer, SmoothShrinkAveragesAndEnlargeInterpolates) {
    kit::Image image;
    image.create(2, 1, 24);
    image.setPixelColor(0, 0, kit::Rgb{0, 0, 0, 0});
    image.setPixelColor(1, 0, kit::Rgb{200, 200, 200, 0});
    uint32_t one = 0;
    RenderRegion down;
    down.width = down.height = 1;
    down.scaledWidth = 1;
    down.scaledHeight = 1;
    down.smooth = true;
    renderRegion(image, down, &one, 1);
    // The mean of 0 and 200 is 100, or 0x64, in each colour channel, with full alpha.
    EXPECT_EQ(one, 0xFF646464u);
    std::vector<uint32_t> up(8);
    RenderRegion enlarge;
    enlarge.width = 8;
    enlarge.height = 1;
    enlarge.scaledWidth = 8;
    // Only the first of the four scaled rows is rendered, as the region is one row high.
    enlarge.scaledHeight = 4;
    enlarge.smooth = true;
    renderRegion(image, enlarge, up.data(), 8);
    // The low byte is blue. It must not fall from left to right; the exact weights are left open.
    for (int x = 1; x < 8; ++x) EXPECT_GE(up[x] & 0xFF, up[x - 1] & 0xFF);
    EXPECT_GT(up[4] & 0xFF, 0u);
    EXPECT_LT(up[3] & 0xFF, 200u);
}

}  // namespace ravlo
