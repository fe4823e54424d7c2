// Cleaning, gluing and dividing of boxes: dust, pictures, holes, broken and glued glyphs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/clean/clean.h"
#include "Ocr/layout/detect.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;
using ocrtest::Page;

namespace {

struct Cleaning : ::testing::Test {
    std::unique_ptr<JobFixture> fixture = std::make_unique<JobFixture>();
    testutil::TempDir dir;
    ocr_job* job() { return fixture->job(); }
    void reset() {  // a fresh job for the next case
        fixture.reset();
        fixture = std::make_unique<JobFixture>();
    }
    // Boxes of a drawn page at a fixed threshold.
    void scan(const Page& page) {
        fixture->set_page(page);
        job()->options.cs = 128;
        scan_boxes(job(), &job()->page);
    }
    void render(const std::string& text, int pointsize, const std::string& font = "DejaVuSans.ttf") {
        const std::string f = ocrtest::font_path(font);
        ASSERT_FALSE(f.empty()) << font << " is not installed";
        const std::string p = ocrtest::render_text(dir.path().string(), "page", text, f, pointsize);
        ASSERT_FALSE(p.empty()) << "ImageMagick could not render the page";
        ASSERT_TRUE(fixture->load(p));
    }
    int boxes() { return job()->boxes.n; }
    int grey(int x, int y) { return pixel_at(&job()->page, x, y); }
    char_box* box_at(int x, int y) {
        for_each_data(&job()->boxes, char_box, b) if (b->x0 <= x && x <= b->x1 && b->y0 <= y && y <= b->y1) {
            char_box* found = b;
            list_leave_level(&job()->boxes);
            return found;
        }
        return nullptr;
    }
    // A box with a frame and line rows, for stages that read only frames.
    char_box* add_box(int x0, int y0, int x1, int y1, int line = 0, const int* m = nullptr) {
        char_box* b = box_create();
        b->x0 = x0, b->y0 = y0, b->x1 = x1, b->y1 = y1;
        b->image = &job()->page;
        b->line = line;
        if (m) b->m1 = m[0], b->m2 = m[1], b->m3 = m[2], b->m4 = m[3];
        list_append(&job()->boxes, b);
        job()->numC++;
        return b;
    }
};

// A page of 12 x 24 blocks standing for characters in three rows, with specks between them.
Page text_page_with_specks(int speck_size) {
    Page page(400, 200);
    for (int row = 0; row < 3; row++)
        for (int i = 0; i < 14; i++) page.fill_rect(10 + 26 * i, 20 + 50 * row, 21 + 26 * i, 43 + 50 * row);
    for (int i = 0; i < 6; i++) page.fill_rect(30 + 50 * i, 180, 29 + 50 * i + speck_size, 179 + speck_size);
    return page;
}

TEST_F(Cleaning, DustIsRemovedBySizeAndNotAtSizeZero) {
    for (int dust : {0, 1, 4}) {
        SCOPED_TRACE("dust size " + std::to_string(dust));
        reset();
        scan(text_page_with_specks(2));  // specks of 2 x 2: area 4
        ASSERT_EQ(boxes(), 42 + 6);
        job()->options.dust_size = dust;
        remove_dust(job());
        const bool removed = dust >= 4;
        EXPECT_EQ(boxes(), removed ? 42 : 48);
        EXPECT_EQ(job()->numC, removed ? 42 : 48);
        EXPECT_EQ(grey(30, 180) < 128, !removed);  // painted light with the box
        EXPECT_LT(grey(15, 30), 128);              // the characters keep their ink
    }
}

TEST_F(Cleaning, AutomaticDustSizeComesFromTheCharactersAndTheHistogram) {
    scan(text_page_with_specks(1));
    DiagCapture diag;
    job()->options.verbose = 1;
    remove_dust(job());
    // Mean block 12 x 24 gives (288 + 16) / 32 = 9; the histogram stops at the first empty size (2).
    EXPECT_EQ(job()->options.dust_size, 1);
    EXPECT_EQ(boxes(), 42);
    const std::string text = diag.text();
    EXPECT_NE(text.find("\n# dust size detection, vol num obj=42 maxDust=9 mpixel= 288 mxy= 12 24"),
              std::string::npos);
    EXPECT_NE(text.find("\n# auto dust size = 1 nC="), std::string::npos);
    EXPECT_NE(
        text.find("# remove dust of size  1 histo=6,0(?=0),0(?=0),...\n# ...   6 cluster removed, nC=  42\n"),
        std::string::npos);

    // Without specks the walk stops at once and nothing is removed.
    reset();
    Page page = text_page_with_specks(0);
    scan(page);
    remove_dust(job());
    EXPECT_EQ(job()->options.dust_size, 0);
    EXPECT_EQ(boxes(), 42);
}

TEST_F(Cleaning, RenderedTextOfThirtyPixelsKeepsItsGlyphsWithAutomaticDust) {
    render("minimum wave", 22);
    fixture->analyse();  // thresholds and scans; boxes of holes too
    const int before = boxes();
    remove_dust(job());
    EXPECT_GE(job()->options.dust_size, 0);
    EXPECT_EQ(boxes(), before);
}

TEST_F(Cleaning, SmallHoleRemovedAsDustLeavesItsGlyphWhole) {
    Page page(60, 60);
    page.fill_rect(10, 10, 40, 50);
    page.fill_rect(24, 28, 24, 28, 255);  // a one-pixel hole
    scan(page);
    ASSERT_EQ(boxes(), 2);
    job()->options.dust_size = 3;
    remove_dust(job());
    EXPECT_EQ(boxes(), 1);
    for (int y = 26; y <= 30; y++)
        for (int x = 22; x <= 26; x++)
            if (x != 24 || y != 28) {
                EXPECT_LT(grey(x, y), 128) << x << "," << y;
            }
}

TEST_F(Cleaning, LightSpecksInsideBigGlyphsAreFilled) {
    Page page(80, 80);
    page.fill_rect(10, 10, 40, 60);
    page.fill_rect(20, 30, 20, 30, 255);
    scan(page);
    job()->options.dust_size = 0;
    remove_dust(job());
    EXPECT_LT(grey(20, 30), 128);
}

TEST_F(Cleaning, BigPictureIsFoundAndNestedPicturesJoin) {
    Page page(800, 400);
    for (int i = 0; i < 12; i++) page.fill_rect(10 + 20 * i, 20, 21 + 20 * i, 43);
    page.fill_rect(300, 100, 700, 300);  // a picture
    page.fill_rect(702, 100, 720, 306);  // an L-shaped part around its corner, one pixel apart
    page.fill_rect(290, 302, 720, 306);
    page.fill_rect(100, 370, 599, 372);  // a rule: small in area, but wide
    scan(page);
    DiagCapture diag;
    job()->options.verbose = 1;
    ASSERT_EQ(find_pictures(job()), 0);
    EXPECT_EQ(box_at(500, 200)->c, PICTURE);
    EXPECT_EQ(box_at(710, 200)->c, PICTURE);
    EXPECT_EQ(box_at(15, 30)->c, UNKNOWN);
    EXPECT_EQ(job()->numC, 12);
    EXPECT_EQ(job()->avX, 12);
    EXPECT_EQ(job()->avY, 24);
    EXPECT_EQ(box_at(300, 371)->c, PICTURE);
    remove_pictures(job());
    EXPECT_EQ(boxes(), 14);
    const char_box* picture = box_at(500, 200);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->x0, 290);
    EXPECT_EQ(picture->x1, 720);
    EXPECT_EQ(picture->y1, 306);
    const std::string text = diag.text();
    EXPECT_NE(text.find(" 1 - boxes 14\n# averages: mXmY= 12 24 nC= 12 n= 15\n"), std::string::npos);
    EXPECT_NE(text.find(" deleted= 1 nested pictures\n# ... found picture at  290  100 size  431  207\n"),
              std::string::npos);
}

TEST_F(Cleaning, LineOfBigTextIsNoPicture) {
    Page page(900, 300);
    for (int i = 0; i < 20; i++) page.fill_rect(10 + 14 * i, 20, 19 + 14 * i, 39);
    for (int i = 0; i < 6; i++) page.fill_rect(10 + 140 * i, 150, 129 + 140 * i, 280);  // six big glyphs
    scan(page);
    find_pictures(job());
    for_each_data(&job()->boxes, char_box, b) EXPECT_NE(b->c, PICTURE);
    EXPECT_EQ(find_pictures(job()), 0);
    job()->numC = 0;
    EXPECT_EQ(find_pictures(job()), -1);
}

TEST_F(Cleaning, TableFramesAndBorderPicturesAreRemoved) {
    Page page(400, 300);
    // A table frame around text, and a black bar along the top border.
    page.fill_rect(20, 40, 380, 42);
    page.fill_rect(20, 280, 380, 282);
    page.fill_rect(20, 40, 22, 282);
    page.fill_rect(378, 40, 380, 282);
    for (int i = 0; i < 10; i++) page.fill_rect(40 + 30 * i, 100, 51 + 30 * i, 123);
    page.fill_rect(0, 0, 399, 30);
    scan(page);
    for_each_data(&job()->boxes, char_box, b) if (b->x1 - b->x0 > 60) b->c = PICTURE;
    job()->numC = 10;
    remove_pictures(job());
    for_each_data(&job()->boxes, char_box, b) EXPECT_NE(b->c, PICTURE) << b->x0 << " " << b->y0;
    EXPECT_EQ(boxes(), 10);
}

TEST_F(Cleaning, HoleOfAnOIsGluedBack) {
    render("o", 40);
    fixture->analyse();
    ASSERT_EQ(boxes(), 2);
    const int numC = job()->numC;
    DiagCapture diag;
    job()->options.verbose = 7;
    glue_holes_inside_chars(job());
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(job()->numC, numC - 1);
    const char_box* o = (const char_box*)job()->boxes.start.next->data;
    EXPECT_EQ(o->num_frames, 2);  // the hole's outline joined the glyph
    EXPECT_NE(diag.text().find(" glued:   1 holes,   0 same, nC= "), std::string::npos);
    EXPECT_NE(diag.text().find(" glue hole ("), std::string::npos);
}

TEST_F(Cleaning, GlyphsWithManySubboxesKeepThem) {
    // A frame with nine small blocks inside is no character: nothing is glued into it.
    Page page(200, 200);
    page.fill_rect(10, 10, 190, 12);
    page.fill_rect(10, 188, 190, 190);
    page.fill_rect(10, 10, 12, 190);
    page.fill_rect(188, 10, 190, 190);
    for (int i = 0; i < 9; i++) page.fill_rect(30 + 16 * i, 90, 37 + 16 * i, 100);
    scan(page);
    glue_holes_inside_chars(job());
    EXPECT_EQ(boxes(),
              2 + 9 - 1 + 1);  // the frame's inner outline takes the blocks; the frame keeps its hole
}

TEST_F(Cleaning, DotOfAnIIsGluedToItsStem) {
    render("iii lili", 40);
    fixture->analyse();
    int dots = 0;
    for_each_data(&job()->boxes, char_box, b) if (b->y1 < b->m2) dots++;
    ASSERT_EQ(dots, 5);
    const int numC = job()->numC, before = boxes();
    glue_broken_chars(job());
    EXPECT_EQ(boxes(), before - 5);
    EXPECT_EQ(job()->numC, numC - 5);
    for_each_data(&job()->boxes, char_box, b) EXPECT_GE(b->y1, b->m2);
}

TEST_F(Cleaning, UpperPieceTouchingItsLeftNeighbourAtTheCornerIsGlued) {
    // The upper right arm of a "K" came apart: it touches the stem only at a corner.
    Page page(100, 100);
    page.fill_rect(20, 40, 20, 40);  // the arm's bottom-left pixel
    page.fill_rect(19, 41, 19, 41);  // the stem's pixel diagonally below it
    scan(page);
    list_clear_all(&job()->boxes, box_free_datum);
    job()->numC = 0;
    const int m[4] = {25, 30, 60, 65};
    add_box(10, 30, 19, 60, 1, m);
    char_box* arm = add_box(20, 30, 25, 40, 1, m);
    DiagCapture diag;
    job()->options.verbose = 1;
    glue_broken_chars(job());
    EXPECT_EQ(boxes(), 1);
    EXPECT_EQ(job()->numC, 1);
    EXPECT_EQ(arm->x0, 10);
    EXPECT_EQ(arm->y1, 60);
    EXPECT_LT(grey(20, 41), 128);  // the join is drawn
    EXPECT_NE(diag.text().find(" glued:   0 fragments (found   1),   1 rest, nC= 1\n"), std::string::npos)
        << diag.text();

    // Without ink at the corner nothing is glued.
    reset();
    Page apart(100, 100);
    scan(apart);
    add_box(10, 30, 19, 60, 1, m);
    add_box(20, 30, 25, 40, 1, m);
    glue_broken_chars(job());
    EXPECT_EQ(boxes(), 2);
}

TEST_F(Cleaning, LeftStemBrokenOffAnNIsGluedBack) {
    Page page(80, 90);
    page.fill_rect(20, 30, 35, 33);  // the arch
    page.fill_rect(20, 30, 22, 36);  // its left end
    page.fill_rect(31, 30, 35, 60);  // the right stem
    page.fill_rect(16, 38, 19, 60);  // the left stem, broken off below the arch
    scan(page);
    ASSERT_EQ(boxes(), 2);
    const int m[4] = {20, 30, 60, 70};
    for_each_data(&job()->boxes, char_box, b) {
        b->line = 1;
        b->m1 = m[0], b->m2 = m[1], b->m3 = m[2], b->m4 = m[3];
    }
    const int numC = job()->numC;
    glue_broken_chars(job());
    ASSERT_EQ(boxes(), 1);
    EXPECT_EQ(job()->numC, numC - 1);
    const char_box* n = (const char_box*)job()->boxes.start.next->data;
    EXPECT_EQ(n->x0, 16);
    EXPECT_EQ(n->x1, 35);
    EXPECT_LT(grey(19, 30), 128);  // joined at the top of the arch
}

TEST_F(Cleaning, LoneSpeckGoesAndADotNearItsStemStays) {
    Page page(200, 200);
    page.fill_rect(50, 100, 55, 130);    // a stem
    page.fill_rect(52, 92, 53, 93);      // its dot, 2 x 2
    page.fill_rect(150, 110, 150, 110);  // a lone speck
    scan(page);
    ASSERT_EQ(boxes(), 3);
    remove_dust2(job());
    EXPECT_EQ(boxes(), 2);
    EXPECT_NE(box_at(52, 92), nullptr);
    EXPECT_EQ(box_at(150, 110), nullptr);
}

TEST_F(Cleaning, SmallBoxesFarOutAtTheTopWithoutLineGo) {
    Page page(100, 400);
    scan(page);
    for (int i = 0; i < 6; i++) add_box(10 * i, 200, 10 * i + 6, 220);  // text, height 21
    add_box(50, 10, 54, 16);                                            // small, top quarter
    const int m[4] = {190, 200, 220, 226};
    add_box(70, 10, 74, 16, 1, m);  // small but on a line: kept
    job()->sumY = 6 * 21 + 2 * 7;
    remove_dust2(job());
    EXPECT_EQ(boxes(), 7);
    EXPECT_EQ(job()->numC, 7);
}

TEST_F(Cleaning, BoxOverTwoLinesIsCutBelowItsLine) {
    Page page(400, 200);
    scan(page);
    job()->avX = 10;
    job()->avY = 20;
    const int first[4] = {20, 26, 40, 45}, second[4] = {70, 76, 90, 95};
    for (int i = 0; i < 3; i++) add_box(10 + 15 * i, 26, 19 + 15 * i, 40, 1, first);
    for (int i = 0; i < 3; i++) add_box(10 + 15 * i, 76, 19 + 15 * i, 90, 2, second);
    char_box* tall = add_box(60, 22, 70, 92, 1, first);
    const int numC = job()->numC;
    divide_vertical_glued_boxes(job(), 0);
    EXPECT_EQ(job()->numC, numC + 1);
    EXPECT_EQ(boxes(), 8);
    EXPECT_EQ(tall->y0, 46);
    EXPECT_EQ(tall->y1, 92);
    EXPECT_EQ(tall->line, 2);
    EXPECT_EQ(tall->m2, 76);
    char_box* upper = (char_box*)list_prev_of(&job()->boxes, tall);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->y0, 22);
    EXPECT_EQ(upper->y1, 45);
    EXPECT_EQ(upper->line, 1);

    // Without a neighbour on the next line the box stays whole.
    reset();
    scan(page);
    job()->avX = 10;
    job()->avY = 20;
    for (int i = 0; i < 3; i++) add_box(10 + 15 * i, 26, 19 + 15 * i, 40, 1, first);
    add_box(60, 22, 70, 92, 1, first);
    divide_vertical_glued_boxes(job(), 0);
    EXPECT_EQ(boxes(), 4);
}

TEST_F(Cleaning, SplitBoxMakesTwoTrimmedParts) {
    Page page(100, 60);
    page.fill_rect(10, 10, 20, 40);
    page.fill_rect(21, 24, 29, 26);  // a bridge
    page.fill_rect(30, 10, 40, 40);
    scan(page);
    ASSERT_EQ(boxes(), 1);
    char_box* b = (char_box*)job()->boxes.start.next->data;
    const int numC = job()->numC;
    char_box* left = split_box(job(), b, 25, 25);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->x0, 10);
    EXPECT_EQ(left->x1, 24);
    EXPECT_EQ(b->x0, 25);
    EXPECT_EQ(b->x1, 40);
    EXPECT_EQ(job()->numC, numC + 1);
    EXPECT_EQ(list_prev_of(&job()->boxes, b), left);
    for (int i = 0; i < total_points(left); i++) EXPECT_LE(left->outline[i][0], 24);
    for (int i = 0; i < total_points(b); i++) EXPECT_GE(b->outline[i][0], 25);
}

TEST_F(Cleaning, StrokeWidthTouchAndWithin) {
    Page page(60, 60);
    page.fill_rect(10, 10, 40, 40);
    page.fill_rect(14, 14, 36, 36, 255);  // a ring four pixels thick
    scan(page);
    const char_box* ring = box_at(10, 10);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(stroke_width(ring, 128), 10);  // (23 rows of 4 + 6 solid rows of 31) / 29, rounded
    char_box a, b;
    a.x0 = 0, a.x1 = 9, a.y0 = 0, a.y1 = 9;
    b.x0 = 10, b.x1 = 19, b.y0 = 5, b.y1 = 20;
    EXPECT_TRUE(boxes_touch(&a, &b));
    b.x0 = 11;
    EXPECT_FALSE(boxes_touch(&a, &b));
    a.x0 = 10, a.x1 = 20, a.y0 = 4, a.y1 = 21;
    EXPECT_TRUE(box_within(&a, &b));
    a.x1 = 21;
    EXPECT_FALSE(box_within(&a, &b));
}

TEST_F(Cleaning, SmoothingFlipsSpikesAndNotchesOfThickGlyphs) {
    Page page(80, 80);
    page.fill_rect(10, 10, 40, 60);
    page.fill_rect(41, 30, 41, 30);       // a one-pixel spike on the right edge
    page.fill_rect(10, 45, 10, 45, 255);  // a notch in the left edge
    scan(page);
    DiagCapture diag;
    job()->options.verbose = 1;
    smooth_big_chars(job());
    EXPECT_GE(grey(41, 30), 128);
    EXPECT_LT(grey(10, 45), 128);
    EXPECT_GE(grey(10, 10), 128);  // square corners are rounded
    EXPECT_LT(grey(11, 11), 128);
    EXPECT_LT(grey(25, 35), 128);
    EXPECT_NE(diag.text().find("# smooth big chars 7x16 cs=128 ...   6 changes in 1 of 1\n"), std::string::npos)
        << diag.text();
}

TEST_F(Cleaning, MeltedSerifsOfTwoStemsAreCutAndSplit) {
    // Two stems whose top and bottom serifs ran together into one bar each.
    Page page(80, 100);
    page.fill_rect(20, 20, 25, 80);
    page.fill_rect(40, 20, 45, 80);
    page.fill_rect(14, 20, 51, 24);
    page.fill_rect(14, 76, 51, 80);
    scan(page);
    ASSERT_EQ(boxes(), 2);  // the outline and the light inside
    DiagCapture diag;
    job()->options.verbose = 1;
    const int numC = job()->numC;
    remove_melted_serifs(job());
    for (int y : {20, 27, 73, 80}) EXPECT_GE(grey(32, y), 128) << y;  // cut through both bars
    EXPECT_LT(grey(31, 22), 128);
    EXPECT_LT(grey(33, 78), 128);
    EXPECT_EQ(job()->numC, numC + 1);
    const char_box* left = box_at(20, 50);
    const char_box* right = box_at(42, 50);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right);
    EXPECT_EQ(left->x0, 14);
    EXPECT_EQ(left->x1, 31);
    EXPECT_EQ(right->x0, 32);
    EXPECT_EQ(right->x1, 51);
    EXPECT_NE(diag.text().find("   2 cluster corrected, 1 new boxes\n"), std::string::npos) << diag.text();

    // A single stem with its serifs is left alone.
    reset();
    Page single(80, 100);
    single.fill_rect(20, 20, 25, 80);
    single.fill_rect(14, 20, 31, 24);
    single.fill_rect(14, 76, 31, 80);
    scan(single);
    remove_melted_serifs(job());
    EXPECT_EQ(boxes(), 1);
    EXPECT_LT(grey(28, 22), 128);
}

int g_recognised = 0;
// Names a part "o" when it is about as wide as one of the test rings.
int ring_recognizer(const ocr_job* job, char_box* part) {
    g_recognised++;
    const int w = part->x1 - part->x0 + 1;
    if (w < 22 || w > 26) return UNKNOWN;
    setac(job, part, 'o', 99);
    return 'o';
}

TEST_F(Cleaning, UnknownBoxOfTwoRingsJoinedAtTheFootIsDivided) {
    Page page(120, 80);
    for (int cx : {30, 58})
        for (int y = 0; y < 80; y++)
            for (int x = 0; x < 120; x++) {
                const int r2 = (x - cx) * (x - cx) + (y - 40) * (y - 40);
                if (r2 <= 100 && r2 > 36) page.fill_rect(x, y, x, y);
            }
    page.fill_rect(37, 45, 51, 48);  // a bridge with a notch on top in the middle
    page.fill_rect(44, 45, 44, 45, 255);
    scan(page);
    ASSERT_EQ(boxes(), 3);  // the outline and two holes
    char_box* b = (char_box*)job()->boxes.start.next->data;
    const int m[4] = {25, 30, 46, 55};  // the bridge lies below the base line
    b->m1 = m[0], b->m2 = m[1], b->m3 = m[2], b->m4 = m[3];
    job()->options.certainty = 90;

    // Parts that stay unknown offer nothing.
    set_part_recognizer([](const ocr_job*, char_box*) { return (int)UNKNOWN; });
    try_divide_unknown(job(), 0);
    EXPECT_EQ(b->num_ac, 0);

    set_part_recognizer(ring_recognizer);
    g_recognised = 0;
    try_divide_unknown(job(), MODE_NO_DIVIDE);
    EXPECT_EQ(g_recognised, 0);
    try_divide_unknown(job(), 0);
    set_part_recognizer(nullptr);
    EXPECT_GT(g_recognised, 0);
    ASSERT_GE(b->num_ac, 1);
    EXPECT_STREQ(b->alt_strings[0], "oo");
    EXPECT_GE(b->alt_weights[0], 90);
}

TEST_F(Cleaning, DivisionSkippedWithModeBitPrintsOnlyItsHeader) {
    Page page(10, 10);
    scan(page);
    DiagCapture diag;
    job()->options.verbose = 1;
    try_divide_unknown(job(), MODE_NO_DIVIDE);
    EXPECT_EQ(diag.text(), "# try to divide unknown chars !(mode&16)\n");
}

TEST_F(Cleaning, WholePipelinePrintsOneMarkerPerGlyphAndSingleSpaces) {
    // Holes and dots are glued to their glyphs, so each glyph is one unknown marker and the
    // gaps between words stand out from those between glyphs.
    const std::string f = ocrtest::font_path("DejaVuSans.ttf");
    ASSERT_FALSE(f.empty());
    const std::string p =
        ocrtest::render_text(dir.path().string(), "words", "the quick brown fox jumps over the lazy dog", f, 30);
    ASSERT_FALSE(p.empty());
    std::string out, err;
    // Recognised or not, every glyph prints as one character: compare the text's shape.
    auto shape = [](const std::string& text) {
        std::string s;
        for (unsigned char ch : text)
            if ((ch & 0xC0) != 0x80) s += ch == ' ' || ch == '\n' ? (char)ch : '_';
        return s;
    };
    ASSERT_EQ(ocrtest::run_ocr("'" + p + "'", &out, &err), 0);
    EXPECT_EQ(shape(out), "___ _____ _____ ___ _____ ____ ___ ____ ___\n");

    // Salt and pepper noise: the automatic dust size takes the specks and leaves the glyphs.
    for (int seed : {1, 2}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string noisy =
            ocrtest::render_text(dir.path().string(), "noisy", "the quick brown fox jumps over the lazy dog", f, 30,
                                 "-seed " + std::to_string(seed) + " -attenuate 0.3 +noise Impulse");
        ASSERT_FALSE(noisy.empty());
        ASSERT_EQ(ocrtest::run_ocr("-v 1 '" + noisy + "'", &out, &err), 0);
        EXPECT_EQ(shape(out), "___ _____ _____ ___ _____ ____ ___ ____ ___\n");
        EXPECT_NE(err.find("\n# auto dust size = "), std::string::npos);
        ASSERT_EQ(ocrtest::run_ocr("-d 0 '" + noisy + "'", &out, &err), 0);
        EXPECT_NE(shape(out), "___ _____ _____ ___ _____ ____ ___ ____ ___\n");  // -d 0 keeps the specks
    }
}

}  // namespace
