// Automatic threshold and the normalisation of every page to threshold 160.
#include <gtest/gtest.h>

#include "Ocr/input/pnm.h"
#include "OcrTestSupport.h"

using ocrtest::DiagCapture;
using ocrtest::Page;

namespace {

// Takes in the whole page and may change it: light text on a dark ground is inverted in place.
int otsu(Page& p, int verbose = 0) {
    return compute_otsu_threshold(p.pixels.data(), p.width(), 0, 0, p.width(), p.height(), verbose);
}

TEST(OcrThreshold, WhitePageIsNotNormal) {
    Page p(50, 40, 255);
    DiagCapture diag;
    EXPECT_EQ(otsu(p), 160);
    // The message is expected even though verbose is 0.
    EXPECT_EQ(diag.text(), "NOT NORMAL, thresholdValue = 160\n");
}

TEST(OcrThreshold, DarkTextOnGreyPaper) {
    Page p(100, 60, 200);
    p.fill_rect(10, 10, 20, 50, 40);
    p.fill_rect(40, 10, 70, 15, 40);
    DiagCapture diag;
    const int t = otsu(p, 1);
    // A pixel counts as dark when it is below the threshold, so 41 to 200 all separate the ink at
    // 40 from the paper at 200.
    EXPECT_GT(t, 40);
    EXPECT_LE(t, 200);
    const std::string text = diag.text();
    EXPECT_NE(text.find("# threshold: value ihist chist mass_dipol_moment\n"), std::string::npos);
    EXPECT_NE(text.find("# threshold:  40 "), std::string::npos);
    EXPECT_NE(text.find("gmin=40 gmax=200"), std::string::npos);
    EXPECT_EQ(p.pixels[0], 200);  // not inverted
}

TEST(OcrThreshold, LightTextOnDarkGroundIsInverted) {
    Page p(100, 60, 30);
    p.fill_rect(10, 10, 20, 50, 220);
    DiagCapture diag;
    const int t = otsu(p, 1);
    EXPECT_NE(diag.text().find("# threshold: invert the image\n"), std::string::npos);
    // Pixel 0 is ground and turns from 30 to 225; the pixel at (15, 15) lies in the bar and turns
    // from 220 to 35.
    EXPECT_EQ(p.pixels[0], 255 - 30);
    EXPECT_EQ(p.pixels[15 * 100 + 15], 255 - 220);
    // The returned threshold separates the inverted values.
    EXPECT_GT(t, 255 - 220);
    EXPECT_LE(t, 255 - 30);
}

TEST(OcrThreshold, SamplesAtMost512RowsOfTallPages) {
    // Every third row is dark on a page of 1536 rows: with a row step of 4 only some are seen,
    // but the result still lies between the two grey values.
    Page p(20, 1536, 250);
    // Only columns 0 to 9 are darkened, in 512 rows, which makes a sixth of all pixels dark. With
    // a step of 4, rows 0, 12, 24 and so on are the dark ones met, still one row in three.
    for (int y = 0; y < 1536; y += 3) p.fill_rect(0, y, 9, y, 10);
    const int t = otsu(p);
    EXPECT_GT(t, 10);
    EXPECT_LE(t, 250);
}

TEST(OcrThreshold, NormalisationMapsDarkBelow150AndLightAbove175) {
    Page p(256, 1);
    // Each pixel holds its own column number, so one call shows the mapping of every grey value.
    for (int x = 0; x < 256; x++) p.pixels[x] = (uint8_t)x;
    EXPECT_EQ(apply_threshold(p.pixels.data(), 256, 0, 0, 256, 1, 100), 160);
    for (int x = 0; x < 256; x++) {
        if (x < 100) EXPECT_LE(p.pixels[x], 149) << x;
        else EXPECT_GE(p.pixels[x], 176) << x;
    }
    EXPECT_EQ(p.pixels[0], 0);
    // Integer division gives 14850 / 100 = 148, just under the limit of 149.
    EXPECT_EQ(p.pixels[99], 99 * 150 / 100);
    EXPECT_EQ(p.pixels[255], 255);
    // The quotient -12400 / 156 is cut towards zero to -79, so the first light value lands on 176.
    EXPECT_EQ(p.pixels[100], (100 - 255) * 80 / 156 + 255);
}

TEST(OcrThreshold, OutOfRangeThresholdsAndUniformPages) {
    Page p(10, 1, 90);
    p.pixels[0] = 50;
    DiagCapture diag;
    // 200 lies above the brightest pixel, so the middle of the range, (50 + 90) / 2 = 70, is used,
    // and 50 and 90 fall on different sides of it.
    apply_threshold(p.pixels.data(), 10, 0, 0, 10, 1, 200);
    EXPECT_EQ(diag.text(), "# thresholdValue out of range 50..90, reset to 70\n");
    EXPECT_EQ(p.pixels[0], 0);
    EXPECT_EQ(p.pixels[1], 255);
    Page uniform(8, 8, 77);
    // With a single grey value there is nothing to separate, and the whole page becomes white.
    apply_threshold(uniform.pixels.data(), 8, 0, 0, 8, 8, 0);
    for (uint8_t v : uniform.pixels) EXPECT_EQ(v, 255);
    // Only the given area changes.
    Page area(4, 4, 100);
    area.fill_rect(1, 1, 2, 2, 10);
    area.pixels[1 * 4 + 2] = 200;
    // The 4 is the row stride; the area starts at (1, 1) and is 2 by 2, so pixel 0 lies outside
    // and keeps its 100.
    apply_threshold(area.pixels.data(), 4, 1, 1, 2, 2, 100);
    EXPECT_EQ(area.pixels[0], 100);
    EXPECT_EQ(area.pixels[1 * 4 + 1], 0);
    EXPECT_EQ(area.pixels[1 * 4 + 2], 255);
}

}  // namespace
