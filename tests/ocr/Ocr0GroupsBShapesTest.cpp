// Recognizer groups 18 to 35 on glyphs drawn pixel by pixel: the rules that fix certainties
// (o, O and 0; the 7; tiny m beside n; h), the shapes each group must refuse, and shapes
// that are no glyph at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/recognize/ocr0.h"
#include "OcrTestSupport.h"

using ocrtest::JobFixture;
using ocrtest::Page;

namespace {

struct Lines {
    int m1, m2, m3, m4;
};

struct GroupsBShapes : ::testing::Test {
    std::unique_ptr<JobFixture> fixture;
    char_box* box = nullptr;

    // Recognises the largest object of the drawn page with the given reference rows.
    int read(const Page& page, Lines m = {0, 0, 0, 0}) {
        fixture = std::make_unique<JobFixture>();
        fixture->set_page(page);
        ocr_job* job = fixture->job();
        job->options.cs = 128;
        scan_boxes(job, &job->page);
        box = nullptr;
        for_each_data(&job->boxes, char_box, b) {
            if (!box || (b->x1 - b->x0) * (b->y1 - b->y0) > (box->x1 - box->x0) * (box->y1 - box->y0)) box = b;
        }
        if (!box) return -1;
        box->m1 = m.m1, box->m2 = m.m2, box->m3 = m.m3, box->m4 = m.m4;
        return whatletter(job, box, 128);
    }
    int weight(int code) { return box ? testac(box, code) : 0; }
    int best() { return box && box->num_ac > 0 ? box->alt_weights[0] : 0; }
};

// An elliptic ring with the centre (cx, cy), radii rx, ry and a stroke of 3 pixels.
void ring(Page& p, int cx, int cy, int rx, int ry) {
    for (int y = cy - ry; y <= cy + ry; y++)
        for (int x = cx - rx; x <= cx + rx; x++) {
            const double ox = double(x - cx) / rx, oy = double(y - cy) / ry;
            const double ix = double(x - cx) / (rx - 3), iy = double(y - cy) / (ry - 3);
            if (ox * ox + oy * oy <= 1.0 && ix * ix + iy * iy > 1.0) p.fill_rect(x, y, x, y);
        }
}

TEST_F(GroupsBShapes, RoundGlyphIsLowerOWithZeroBehindOrCapitalOCappedAt99) {
    Page page(60, 60);
    ring(page, 30, 30, 12, 12);  // frame 18..42
    // Starting at the x-height without ascender: o first, 0 with 98 % of its certainty.
    ASSERT_EQ(read(page, {6, 18, 43, 52}), 'o');
    EXPECT_GE(weight('o'), 95);
    EXPECT_EQ(weight('0'), weight('o') * 98 / 100);
    EXPECT_EQ(weight('O'), 0);
    // Reaching the ascender line and starting high: O, capped at 99, and 0 as certain.
    ASSERT_EQ(read(page, {18, 30, 43, 52}), 'O');
    EXPECT_LE(weight('O'), 99);
    EXPECT_GE(weight('O'), 95);
    EXPECT_EQ(weight('0'), weight('O'));
}

// The floors grow with the line: a ring that is an o on a line of its own size is a speck of
// something larger on a line whose x-height is far taller than the ring.
TEST_F(GroupsBShapes, RingFarSmallerThanTheLineIsNoO) {
    Page page(40, 260);
    ring(page, 20, 240, 6, 6);  // frame 14..26 x 234..246: 13 x 13
    const struct {
        Lines lines;
        bool is_o;
    } cases[] = {
        {{224, 234, 247, 251}, true},  // x-height 14, the ring's own
        {{60, 208, 247, 251}, true},   // x-height 40: the floors in pixels still hold
        {{10, 47, 247, 255}, false},   // x-height 201: a ring of 13 rows is no letter there
    };
    for (const auto& c : cases) {
        read(page, c.lines);
        EXPECT_EQ(weight('o') > 0, c.is_o) << "x-height " << c.lines.m3 - c.lines.m2 + 1;
    }
}

TEST_F(GroupsBShapes, FlatLeftSideIsNoRoundGlyph) {
    Page page(60, 60);
    ring(page, 24, 30, 12, 12);
    page.fill_rect(12, 18, 24, 42, 255);  // the left half of the ring gives way to a stem
    page.fill_rect(12, 18, 14, 42);
    page.fill_rect(12, 18, 24, 20);
    page.fill_rect(12, 40, 24, 42);
    read(page, {6, 18, 43, 52});
    EXPECT_EQ(weight('o'), 0);
    EXPECT_EQ(weight('O'), 0);
    EXPECT_EQ(weight('0'), 0);
}

// A 7 of 20 x 30 pixels at (20, 15): a top bar, a diagonal down to the left; with bend
// set the diagonal turns back to the right in its lower part.
Page seven(bool bend) {
    Page p(60, 60);
    p.fill_rect(20, 15, 39, 18);
    for (int y = 19; y <= 44; y++) {
        int x = 39 - (y - 19) * 14 / 25;  // from the right end down to x = 25
        if (bend && y > 36) x += (y - 36) * 2;
        p.fill_rect(x - 3, y, x, y);
    }
    return p;
}

TEST_F(GroupsBShapes, SevenAndItsBentBackDiagonal) {
    const Lines text = {12, 25, 44, 54};  // the 7 reaches the ascender zone
    ASSERT_EQ(read(seven(false), text), '7');
    const int normal = weight('7');
    EXPECT_GE(normal, 90);
    read(seven(true), text);
    EXPECT_EQ(weight('7'), 0);
    // In a line whose x-height is more than twice the glyph's height the 7 loses twice more
    // (99 % and 96 %), and once more for lacking the ascender.
    read(seven(false), {0, -50, 44, 54});
    EXPECT_EQ(weight('7'), normal * 99 / 100 * 96 / 100 * 99 / 100);
}

// An n: two stems of 3 pixels joined by an arch, 20 x 24 at (20, 20); with notch the arch
// dips down in the middle and leaves a gap column light from the top for half the height.
Page n_glyph(bool notch) {
    Page p(60, 60);
    p.fill_rect(20, 20, 22, 43);
    p.fill_rect(37, 23, 39, 43);
    p.fill_rect(22, 20, 35, 22);
    p.fill_rect(35, 21, 37, 24);
    if (notch) p.fill_rect(28, 20, 29, 31, 255), p.fill_rect(28, 32, 29, 34);
    return p;
}

TEST_F(GroupsBShapes, ArchOfNMustBeClosed) {
    const Lines text = {8, 20, 43, 52};
    ASSERT_EQ(read(n_glyph(false), text), 'n');
    EXPECT_EQ(weight('n'), 100);
    read(n_glyph(true), text);
    EXPECT_EQ(weight('n'), 0);
}

TEST_F(GroupsBShapes, TinyGlyphOfFourRowsIsOfferedAsMBesideN) {
    const Page page({"..........",
                     "...#.##...",
                     "...####...",
                     "...#..#...",
                     "...#..#...",
                     ".........."});
    read(page, {0, 1, 4, 8});
    EXPECT_EQ(weight('m'), 97);
    EXPECT_EQ(weight('n'), 96);
}

// An h of 19 x 30 at (20, 14): a stem, an arch and a right stem from the x-height down.
Page h_glyph() {
    Page p(60, 60);
    p.fill_rect(20, 14, 22, 43);
    p.fill_rect(22, 25, 35, 27);
    p.fill_rect(35, 26, 38, 43);
    return p;
}

TEST_F(GroupsBShapes, HWithInkInTheTopRightCornerOrAShiftedFoot) {
    const Lines text = {14, 25, 43, 52};
    ASSERT_EQ(read(h_glyph(), text), 'h');
    EXPECT_GE(weight('h'), 95);
    Page barred = h_glyph();
    barred.fill_rect(20, 14, 38, 16);  // ink up to the top right corner
    read(barred, text);
    EXPECT_EQ(weight('h'), 0);
    Page serif = h_glyph();
    serif.fill_rect(18, 14, 19, 24);  // a stem wider at the top: its foot stands 2 pixels in
    read(serif, text);
    EXPECT_GT(weight('h'), 0);
    EXPECT_LE(weight('h'), 99 - 4);
}

// A stem of 4 x 30 at (30, 14) topped by something on its left: a bar whose underside is
// ragged (a mono l), or a flag that falls to the left and ends in a free tip (a 1).
Page topped_stem(bool flag) {
    Page p(60, 60);
    p.fill_rect(30, 14, 33, 43);
    if (flag) {
        for (int y = 14; y <= 19; y++) p.fill_rect(29 - (y - 14) * 2, y, 29 - (y - 14) * 2 + 2, y);
        p.fill_rect(18, 20, 20, 20);  // the tip hangs free beside the stem
    } else {
        p.fill_rect(22, 14, 29, 16);
        p.fill_rect(23, 17, 26, 17);  // ragged underside: apart from the stem
    }
    return p;
}

TEST_F(GroupsBShapes, BarOnTopOfAStemIsAnLFallingFlagA1) {
    const Lines text = {12, 22, 43, 52};
    read(topped_stem(false), text);
    EXPECT_GE(weight('l'), 95);
    EXPECT_EQ(weight('1'), 0);
    read(topped_stem(true), text);
    EXPECT_EQ(weight('l'), 0);
    EXPECT_GE(weight('1'), 95);
}

// A c of 20 x 24 at (20, 20); with closed the lower arm rises as a spur up to a quarter of
// the height, so every row of the middle half has ink right of the middle.
Page c_glyph(bool closed) {
    Page p(60, 60);
    ring(p, 30, 32, 10, 12);
    p.fill_rect(31, 26, 40, 38, 255);  // the opening on the right
    if (closed) p.fill_rect(37, 25, 39, 38);
    return p;
}

TEST_F(GroupsBShapes, CNeedsItsOpening) {
    const Lines text = {8, 20, 44, 52};
    ASSERT_EQ(read(c_glyph(false), text), 'c');
    EXPECT_GE(weight('c'), 95);
    read(c_glyph(true), text);
    EXPECT_EQ(weight('c'), 0);
    EXPECT_EQ(weight('C'), 0);
}

TEST_F(GroupsBShapes, ShapesThatAreNoGlyphGetNoSureAnswer) {
    struct Blob {
        const char* name;
        Page page;
    };
    std::vector<Blob> blobs;
    Page block(60, 60);
    block.fill_rect(15, 15, 40, 45);
    blobs.push_back({"filled block", block});
    Page triangle(60, 60);
    for (int y = 10; y <= 45; y++) triangle.fill_rect(15, y, 15 + (y - 10), y);
    blobs.push_back({"filled triangle", triangle});
    Page grid(60, 60);
    for (int k = 0; k < 4; k++) grid.fill_rect(10 + 10 * k, 10, 11 + 10 * k, 41), grid.fill_rect(10, 10 + 10 * k, 41, 11 + 10 * k);
    blobs.push_back({"grid of nine holes", grid});
    Page noise(60, 60);
    srand(7);
    for (int y = 10; y < 50; y++)
        for (int x = 10; x < 50; x++)
            if (rand() % 3) noise.fill_rect(x, y, x, y);
    blobs.push_back({"dense speckle", noise});
    for (const Blob& b : blobs) {
        SCOPED_TRACE(b.name);
        const int code = read(b.page, {6, 18, 46, 54});
        EXPECT_LT(best(), 100) << "read as U+" << std::hex << code;
    }
}

}  // namespace
