// The pixel toolbox and the region counters.
#include <gtest/gtest.h>

#include "Ocr/diag.h"
#include "Ocr/pixmap.h"
#include "OcrTestSupport.h"

using ocrtest::DiagCapture;
using ocrtest::Page;

namespace {

TEST(OcrPixmap, OutsideReadsLightAndWritesNothing) {
    Page p(4, 3);
    p.pixels[0] = 0x85;  // grey 128 with marks 1 and 4
    EXPECT_EQ(pixel_at(&p.map, 0, 0), 128);
    EXPECT_EQ(mark_bits(&p.map, 0, 0), 5);
    EXPECT_EQ(pixel_at(&p.map, -1, 0), 248);
    EXPECT_EQ(mark_bits(&p.map, -1, 0), 0);
    EXPECT_EQ(pixel_at(&p.map, 4, 0), 248);
    EXPECT_EQ(pixel_at(&p.map, 0, 3), 248);
    put_pixel_bits(&p.map, 5, 5, 0, 0);  // outside: nothing
    put_pixel_bits(&p.map, 1, 1, 0xF8, 2);
    EXPECT_EQ(p.pixels[5], 250);
    clear_marks(&p.map, -3, 10, -3, 10);
    EXPECT_EQ(p.pixels[0], 0x80);
    EXPECT_EQ(p.pixels[5], 248);
}

TEST(OcrPixmap, CopyboxCopiesThroughPixelAtAndRefusesSmallBuffers) {
    Page p({"#..", ".#.", "..#"});
    p.pixels[4] |= 3;  // marks vanish in the copy
    uint8_t buffer[16];
    pixel_map copy{buffer, 0, 0, 1};
    ASSERT_EQ(copybox(&p.map, -1, 0, 4, 4, &copy, sizeof buffer), 0);
    EXPECT_EQ(copy.width, 4);
    EXPECT_EQ(buffer[0], 248);  // outside the page
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(buffer[4 + 2], 0);
    DiagCapture diag;
    EXPECT_EQ(copybox(&p.map, 0, 0, 4, 5, &copy, sizeof buffer), 1);
    EXPECT_EQ(copybox(&p.map, 0, 0, 2, 2, &copy, -1), 1);
    EXPECT_NE(diag.text().find(" error-copybox x=    0     0  d=    4     5\n"), std::string::npos);
}

TEST(OcrPixmap, ColoursCrossingsRunsAndInk) {
    Page p({"..........",
            ".###..##..",
            ".###..##..",
            "..........",
            "#########."});
    EXPECT_EQ(area_colours(1, 3, 1, 2, &p.map, 160, 3), 1);   // only dark
    EXPECT_EQ(area_colours(0, 3, 0, 2, &p.map, 160, 3), 3);
    EXPECT_EQ(area_colours(0, 3, 0, 0, &p.map, 160, 1), 0);
    EXPECT_EQ(area_colours(-5, 50, -5, 50, &p.map, 160, 3), 3);  // clipped
    EXPECT_EQ(count_crossings(0, 9, 1, 1, &p.map, 160), 2);
    EXPECT_EQ(count_crossings(1, 1, 1, 1, &p.map, 160), 1);     // one sample, dark
    EXPECT_EQ(count_crossings(0, 0, 0, 4, &p.map, 160), 1);
    EXPECT_EQ(run_length(&p.map, 0, 4, 100, 160, 1, RUN_RIGHT), 9);
    EXPECT_EQ(run_length(&p.map, 0, 4, 5, 160, 1, RUN_RIGHT), 5);
    EXPECT_EQ(run_length(&p.map, 1, 1, 100, 160, 1, RUN_DOWN), 2);
    EXPECT_EQ(run_length(&p.map, 1, 3, 100, 160, 0, RUN_UP), 1);
    EXPECT_EQ(run_length(&p.map, 9, 4, 100, 160, 0, RUN_LEFT), 1);
    EXPECT_EQ(run_length(&p.map, -1, 4, 100, 160, 1, RUN_RIGHT), 0);
    EXPECT_EQ(line_ink_share(0, 4, 9, 4, &p.map, 160, 100), 90);
    EXPECT_EQ(line_ink_share(0, 4, 9, 4, &p.map, 160, 101), 10);  // bit 0: light counts
    // One row above the stroke: the tolerant walk still sees the ink beside it.
    EXPECT_EQ(line_ink_share(1, 3, 3, 3, &p.map, 160, 100), 0);
    EXPECT_EQ(line_ink_share_tolerant(1, 3, 3, 3, &p.map, 160, 100), 100);
}

TEST(OcrPixmap, HolesAndObjects) {
    Page ring({"###", "#.#", "###"});
    EXPECT_EQ(num_hole(0, 2, 0, 2, &ring.map, 160, nullptr), 1);
    Page thin({"##", "##", "##"});
    hole_list holes;
    holes.count = 5;
    EXPECT_EQ(num_hole(0, 1, 0, 2, &thin.map, 160, &holes), 0);  // narrower than 3
    EXPECT_EQ(holes.count, 0);
    Page eight({"#######",
                "#..#..#",
                "#..#..#",
                "#######",
                "#.....#",
                "#.....#",
                "#######",
                "......."});
    ASSERT_EQ(num_hole(0, 6, 0, 7, &eight.map, 160, &holes), 3);
    EXPECT_EQ(holes.count, 3);
    EXPECT_EQ(holes.entries[0].size, 10);  // the large lower hole first
    EXPECT_EQ(holes.entries[0].y_min, 4);
    EXPECT_EQ(holes.entries[1].size, 4);
    // A single light pixel inside a large rectangle is no hole.
    Page speck(7, 7, 0);
    speck.pixels[3 * 7 + 3] = 255;
    EXPECT_EQ(num_hole(0, 6, 0, 6, &speck.map, 160, nullptr), 0);
    EXPECT_EQ(num_obj(0, 6, 0, 7, &eight.map, 160), 1);
    Page dots({"#.#", "...", "#.#"});
    clear_marks(&dots.map, 0, 2, 0, 2);  // white reads as 255, which carries every mark bit
    EXPECT_EQ(num_obj(0, 2, 0, 2, &dots.map, 160), 4);  // corners touch nothing: four-connected
    EXPECT_EQ(mark_region(&dots.map, 1, 1, 160, 7), 5);
    EXPECT_EQ(mark_region(&dots.map, 1, 1, 160, 7), 0);  // already marked
    EXPECT_EQ(mark_region(&dots.map, -1, 1, 160, 7), 0);
    EXPECT_EQ(pixel_at(&dots.map, 1, 1), 248);            // marks leave the grey value alone
}

TEST(OcrPixmap, RegionFillHandlesLargeAreasWithoutRecursion) {
    Page big(1500, 1200, 255);
    // A comb: many separate runs per row, so the seed stack grows well past 1024.
    for (int x = 0; x < 1500; x += 2) big.fill_rect(x, 1, x, 1198, 0);
    clear_marks(&big.map, 0, 1499, 0, 1199);
    DiagCapture diag;
    EXPECT_EQ(mark_region(&big.map, 1, 0, 160, 7), 1500 * 1200 - 750 * 1198);
    EXPECT_EQ(diag.text().find("oerflow"), std::string::npos);
}

TEST(OcrPixmap, JoinedPathsAndWallWalks) {
    Page p({"#####",
            "..#.#",
            "###.#",
            "#...#",
            "#####"});
    EXPECT_EQ(path_joined(&p.map, 0, 0, 4, 4, 160), 1);  // along the dark border
    EXPECT_EQ(path_joined(&p.map, 0, 1, 3, 3, 160), 0);  // two light areas: the walk comes back
    EXPECT_EQ(path_joined(&p.map, 3, 1, 1, 3, 160), 1);  // round the dark corner
    int x = 0, y = 1;
    // Light: go right; dark: go down. (0,1) right to the wall at (2,1), down to (2,3), right to
    // (4,3), down out of the range.
    EXPECT_EQ(wall_walk(&p.map, &x, &y, 0, 4, 0, 4, 160, 3, 2), 5);
    EXPECT_EQ(x, 4);
    x = 0, y = 1;
    EXPECT_EQ(wall_walk(&p.map, &x, &y, 0, 4, 0, 4, 160, 7, 2), 6);  // stop action
    x = 2, y = 1;
    EXPECT_EQ(wall_walk(&p.map, &x, &y, 0, 4, 0, 4, 160, 4, 4), 0);  // leaves to the left: xmin
    x = 0, y = 0;
    EXPECT_EQ(wall_walk(&p.map, &x, &y, -2, 4, 0, 4, 160, 1, 1), -2);  // start corner outside
    x = 0, y = 1;
    // Light goes up, dark goes down: the walk would swing for ever; it ends all the same.
    const int swing = wall_walk(&p.map, &x, &y, 0, 4, 0, 4, 160, 1, 2);
    EXPECT_TRUE(swing == 0 || swing == 1);
}

}  // namespace
