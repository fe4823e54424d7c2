// The recognition passes over a page: glyph distance, matching unknown glyphs against
// confidently recognised ones, packing equal shapes, and the recognition pass's modes.
#include <gtest/gtest.h>

#include <string>

#include "Ocr/recognize/recognition.h"
#include "Ocr0TestSupport.h"
#include "OcrTestSupport.h"

namespace {

using ocr0test::all_boxes;
using ocr0test::box_at;

// A 'k'-like glyph of 20 x 20 pixels with its top-left corner at (x, y).
void draw_glyph(ocrtest::Page& p, int x, int y) {
    p.fill_rect(x, y, x + 4, y + 19);            // stem
    // Both arms start beside the stem at half height and move one column right per step. At i = 9
    // they cover columns x + 14 to x + 16, the upper one in rows y and y + 1, the lower one in
    // rows y + 19 and y + 20.
    for (int i = 0; i < 10; i++) {
        p.fill_rect(x + 5 + i, y + 9 - i, x + 7 + i, y + 10 - i);   // upper arm
        p.fill_rect(x + 5 + i, y + 10 + i, x + 7 + i, y + 11 + i);  // lower arm
    }
}

// A job with a drawn page that has been through the page stages. load must come first, as the
// boxes and the threshold used by the tests come from it.
struct Page3 {
    ocrtest::JobFixture fixture;
    ocr_job* job() { return fixture.job(); }
    int cs() { return job()->options.cs; }
    pixel_map* page() { return &job()->page; }
    void load(const ocrtest::Page& p) {
        fixture.set_page(p);
        fixture.analyse();
        // Replaces the detected line positions with the same four for every box, so that equal
        // glyphs also stand in equal relation to their lines. A glyph drawn at y = 25 ends at row
        // 45, the third of them.
        for (char_box* b : all_boxes(job())) ocr0test::set_lines(b, 10, 20, 45, 55);
    }
};

TEST(RecognitionDistance, SizesShapesAndStrayPixels) {
    ocrtest::Page p(200, 60);
    draw_glyph(p, 10, 25);
    draw_glyph(p, 50, 25);
    p.fill_rect(120, 25, 143, 44);       // a block 24 wide: more than w/16 + 1 wider
    Page3 s;
    s.load(p);
    // Boxes are looked up by a point inside them; (12, 30) lies in the stem of the glyph drawn at
    // x = 10.
    char_box* a = box_at(s.job(), 12, 30);
    char_box* b = box_at(s.job(), 52, 30);
    char_box* wide = box_at(s.job(), 130, 30);
    ASSERT_TRUE(a && b && wide);
    EXPECT_EQ(distance(s.page(), a, s.page(), b, s.cs()), 0) << "identical glyphs";
    EXPECT_EQ(distance(s.page(), a, s.page(), wide, s.cs()), 100) << "widths differ by 4 > 24/16 + 1";
    // One isolated light pixel inside the stem of a copy: bad 1 against 8 * 399 good.
    s.page()->data[30 * s.page()->width + 52] = 255;
    // The page is edited after the boxes were made, so both boxes keep their size and only the
    // pixel comparison can differ. A single stray pixel must still give 1 and not round down to 0.
    EXPECT_EQ(distance(s.page(), a, s.page(), b, s.cs()), 1);
}

TEST(RecognitionDistance, LineRelationPenaltiesLookAtTheFirstBoxOnly) {
    ocrtest::Page p(120, 80);
    draw_glyph(p, 10, 25);
    draw_glyph(p, 50, 25);
    Page3 s;
    s.load(p);
    char_box* a = box_at(s.job(), 12, 30);
    char_box* b = box_at(s.job(), 52, 30);
    ASSERT_TRUE(a && b);
    // a hangs below the middle of its descender zone, b does not
    ocr0test::set_lines(a, 0, 5, 20, 50);
    // The shapes are identical, so only the lines can matter. Box a ends at row 45, below 35, the
    // middle between its lines at 20 and 50. Box b ends at the same row, but above 50, the middle
    // between 45 and 55. Swapping the arguments therefore changes the result.
    EXPECT_GT(distance(s.page(), a, s.page(), b, s.cs()), 0);
    EXPECT_EQ(distance(s.page(), b, s.page(), a, s.cs()), 0);
}

TEST(RecognitionCompare, WeakGlyphTakesTheCharacterOfItsTwin) {
    ocrtest::Page p(200, 60);
    draw_glyph(p, 10, 25);
    draw_glyph(p, 50, 25);
    draw_glyph(p, 90, 25);
    // Columns 90 and 94 of the stem's last row stay dark, so the glyph loses three pixels but its
    // outline keeps its extent.
    p.fill_rect(91, 44, 93, 44, 255);  // the third copy lost a bit of its foot
    Page3 s;
    s.load(p);
    char_box* known = box_at(s.job(), 12, 30);
    char_box* weak = box_at(s.job(), 52, 30);
    char_box* unknown = box_at(s.job(), 92, 30);
    ASSERT_TRUE(known && weak && unknown);
    setac(nullptr, known, 'k', 100);
    // At weight 96 the box already has a character, yet it is still open to a better match.
    setac(nullptr, weak, 'x', 96);
    // Measured before the comparison runs, because the expected weight is derived from it: a
    // distance of 3 would give 'k' a weight of 97.
    const int d = distance(s.page(), unknown, s.page(), known, s.cs());
    ASSERT_LT(d, 10);
    // A distance of 0 would make the weight 100 and leave the deduction for an imperfect match
    // untested.
    ASSERT_GT(d, 0);
    compare_chars(s.job(), 0);
    EXPECT_EQ(testac(weak, 'k'), 100) << "distance 0 to a glyph of weight 100";
    EXPECT_EQ(weak->c, 'k');
    EXPECT_EQ(testac(unknown, 'k'), 100 - d);
    EXPECT_EQ(testac(known, 'k'), 100) << "the confident glyph is not touched";
}

TEST(RecognitionCompare, FarMatchesAndNarrowGlyphsGetNothing) {
    ocrtest::Page p(200, 60);
    draw_glyph(p, 10, 25);
    p.fill_rect(50, 25, 69, 44);  // a block: far from the k
    p.fill_rect(90, 25, 92, 44);  // three columns wide
    // An exact twin of the narrow bar, later given 'l' at weight 100. Shape and weight would allow
    // a match, so the width alone must prevent it.
    p.fill_rect(110, 25, 112, 44);
    Page3 s;
    s.load(p);
    char_box* known = box_at(s.job(), 12, 30);
    char_box* block = box_at(s.job(), 55, 30);
    char_box* narrow = box_at(s.job(), 91, 30);
    char_box* narrow_known = box_at(s.job(), 111, 30);
    ASSERT_TRUE(known && block && narrow && narrow_known);
    setac(nullptr, known, 'k', 100);
    setac(nullptr, narrow_known, 'l', 100);
    // Makes sure that the block is really out of reach, so that its empty result below comes from
    // the distance.
    ASSERT_GE(distance(s.page(), block, s.page(), known, s.cs()), 10);
    s.job()->options.verbose = 1;
    // Capturing starts after load, which keeps the messages of the page stages out of the text
    // checked below.
    ocrtest::DiagCapture diag;
    compare_chars(s.job(), 0);
    EXPECT_EQ(block->num_ac, 0);
    EXPECT_EQ(block->c, UNKNOWN);
    EXPECT_EQ(narrow->num_ac, 0) << "a box three columns wide is never matched";
    EXPECT_NE(diag.text().find(" - found 0"), std::string::npos) << diag.text();
}

TEST(RecognitionCompare, ModeEightSkipsTheComparison) {
    ocrtest::Page p(120, 60);
    draw_glyph(p, 10, 25);
    draw_glyph(p, 50, 25);
    Page3 s;
    s.load(p);
    char_box* known = box_at(s.job(), 12, 30);
    char_box* unknown = box_at(s.job(), 52, 30);
    setac(nullptr, known, 'k', 100);
    // The two glyphs are identical and one is certain, so without this mode the other would
    // receive 'k'.
    compare_chars(s.job(), MODE_NO_COMPARE);
    EXPECT_EQ(unknown->num_ac, 0);
}

TEST(RecognitionPack, EqualShapesShareOneNumber) {
    ocrtest::Page p(200, 60);
    draw_glyph(p, 10, 25);
    // The block stands between the first two glyphs, so equal shapes have to be found beyond the
    // direct neighbour.
    p.fill_rect(50, 25, 69, 44);
    draw_glyph(p, 90, 25);
    draw_glyph(p, 130, 25);
    Page3 s;
    s.load(p);
    char_box* k1 = box_at(s.job(), 12, 30);
    char_box* block = box_at(s.job(), 55, 30);
    char_box* k2 = box_at(s.job(), 92, 30);
    char_box* k3 = box_at(s.job(), 132, 30);
    ASSERT_TRUE(k1 && block && k2 && k3);
    // The numbers must differ beforehand, or their equality after packing would prove nothing.
    ASSERT_NE(k1->number, k2->number);
    pack_same_chars(s.job());
    EXPECT_EQ(k2->number, k1->number);
    EXPECT_EQ(k3->number, k1->number);
    EXPECT_NE(block->number, k1->number);
}

TEST(RecognitionPass, BuiltInRecognizersUnlessModeBit256) {
    ocrtest::Page p(120, 60);
    // Rows 32 to 35 lie about midway between the lines that load sets at 20 and 45.
    p.fill_rect(20, 32, 39, 35);  // a hyphen in the middle of the x-height
    for (int mode : {0, MODE_NO_BUILTIN}) {
        // Each mode gets a fresh job, since recognition stores its results in the boxes.
        Page3 s;
        s.load(p);
        char_box* bar = box_at(s.job(), 25, 33);
        ASSERT_NE(bar, nullptr);
        char_recognition(s.job(), mode);
        if (mode & MODE_NO_BUILTIN) {
            EXPECT_EQ(bar->c, UNKNOWN);
            EXPECT_EQ(bar->num_ac, 0);
        } else {
            EXPECT_EQ(bar->c, '-');
        }
    }
}

TEST(RecognitionPass, SureBoxesAreNotRecognisedAgain) {
    ocrtest::Page p(120, 60);
    p.fill_rect(20, 32, 39, 35);
    Page3 s;
    s.load(p);
    char_box* bar = box_at(s.job(), 25, 33);
    // Weight 100 marks the box as settled. The shape is the bar that the built-in recognizers read
    // as '-', so a second recognition would show up as another character or a second candidate.
    setac(nullptr, bar, 'x', 100);
    s.job()->options.verbose = 1;
    ocrtest::DiagCapture diag;
    char_recognition(s.job(), 0);
    EXPECT_EQ(bar->c, 'x');
    EXPECT_EQ(bar->num_ac, 1);
    // Shows that the pass ran as far as its summary, so the unchanged box is not just the result
    // of an early return. The message needs the verbose option set above.
    EXPECT_NE(diag.text().find("chars unidentified"), std::string::npos);
}

}  // namespace
