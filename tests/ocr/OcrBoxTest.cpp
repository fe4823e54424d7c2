// Boxes: outline tracing, the component scan, merging and trimming, candidates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/output/output.h"
#include "OcrTestSupport.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;
using ocrtest::Page;

namespace {

char_box* box_on(pixel_map* p, int x, int y) {
    char_box* b = box_create();
    b->x0 = b->x1 = b->x = x;
    b->y0 = b->y1 = b->y = y;
    b->image = p;
    return b;
}

std::vector<char_box*> boxes_of(ocr_job* job) {
    std::vector<char_box*> v;
    for_each_data(&job->boxes, char_box, b) v.push_back(b);
    return v;
}

TEST(OcrOutline, IsolatedPixelAndBar) {
    Page p({".....", "..#..", "....."});
    clear_marks(&p.map, 0, 4, 0, 2);  // white pages read as 255, which carries every mark bit
    char_box* b = box_on(&p.map, 2, 1);
    EXPECT_EQ(frame_vector(b, 2, 1, 160, 1, 1, 6), 1);
    EXPECT_EQ(b->frame_perimeter[0], 0);
    EXPECT_EQ(b->frame_area[0], 1);
    EXPECT_EQ(b->frame_end[0], 1);
    EXPECT_EQ(mark_bits(&p.map, 2, 1), 1);
    EXPECT_EQ(mark_bits(&p.map, 1, 1), 1);  // light pixels beside blocked horizontal steps
    EXPECT_EQ(mark_bits(&p.map, 3, 1), 1);
    EXPECT_EQ(mark_bits(&p.map, 2, 0), 0);
    box_free(b);

    Page bar({"......", ".####.", "......"});
    b = box_on(&bar.map, 1, 1);
    EXPECT_EQ(frame_vector(b, 1, 1, 160, 1, 1, 2), 6);
    EXPECT_EQ(b->x0, 1);
    EXPECT_EQ(b->x1, 4);
    EXPECT_EQ(b->frame_area[0], 4);
    box_free(b);
}

TEST(OcrOutline, DiscOutlineDoesNotRepeatItsStart) {
    Page p(40, 40);
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 40; x++)
            if ((x - 20) * (x - 20) + (y - 20) * (y - 20) <= 144) p.pixels[y * 40 + x] = 0;
    char_box* b = box_on(&p.map, 20, 8);
    const int steps = frame_vector(b, 20, 8, 160, 1, 1, 0);
    EXPECT_GT(steps, 40);
    EXPECT_EQ(b->num_frames, 1);
    EXPECT_EQ(b->frame_perimeter[0], steps);
    EXPECT_EQ(b->x0, 8);
    EXPECT_EQ(b->x1, 32);
    EXPECT_EQ(b->y0, 8);
    EXPECT_EQ(b->y1, 32);
    const int n = b->frame_end[0];
    ASSERT_GT(n, 8);
    EXPECT_FALSE(b->outline[n - 1][0] == b->outline[0][0] && b->outline[n - 1][1] == b->outline[0][1]);
    // The area measure is close to the pixel count of the disc.
    EXPECT_NEAR(b->frame_area[0], 3.14159 * 144, 60);
    box_free(b);
}

TEST(OcrOutline, ErrorsAndFrameLimits) {
    Page p({"###", "###", "###"});
    char_box* b = box_on(&p.map, 1, 1);
    DiagCapture diag;
    EXPECT_EQ(frame_vector(b, 1, 1, 160, 1, 1, 6), -7);  // the right neighbour is dark as well
    EXPECT_NE(diag.text().find("ERROR frame_vector: no border\n"), std::string::npos);
    EXPECT_EQ(frame_vector(b, 9, 9, 160, 1, 1, 6), 0);   // outside the image
    b->num_frames = 8;
    EXPECT_EQ(frame_vector(b, 2, 1, 160, 1, 1, 6), -2);
    box_free(b);
}

TEST(OcrOutline, LongOutlinesAreReducedTo128Points) {
    // A saw-tooth edge has a corner every few pixels.
    Page p(260, 40);
    for (int x = 5; x < 255; x++)
        for (int y = 10 + (x % 6 < 3 ? 0 : 3); y < 30; y++) p.pixels[y * 260 + x] = 0;
    char_box* b = box_on(&p.map, 6, 10);
    EXPECT_GT(frame_vector(b, 6, 10, 160, 1, 1, 0), 500);
    EXPECT_LE(total_points(b), 128);
    EXPECT_GT(total_points(b), 60);
    EXPECT_EQ(b->x1, 254);
    box_free(b);
}

TEST(OcrScan, RingsDotsAndPictures) {
    // A thick "o" (outer and inner contour), an "i" (stem and dot), a big block.
    Page p(300, 200);
    p.fill_rect(10, 10, 29, 29);
    p.fill_rect(15, 15, 24, 24, 255);
    p.fill_rect(40, 10, 43, 12);
    p.fill_rect(40, 15, 43, 29);
    p.fill_rect(60, 40, 259, 149);  // 200 x 110 = 22000 pixels: a picture
    JobFixture f;
    f.set_page(p);
    f.job()->options.cs = 160;
    f.job()->options.verbose = 1;
    DiagCapture diag;
    EXPECT_EQ(scan_boxes(f.job(), &f.job()->page), 5);
    auto boxes = boxes_of(f.job());
    ASSERT_EQ(boxes.size(), 5u);
    // Scan order: rows top to bottom, so the ring, its stem neighbour, the dot, ...
    EXPECT_EQ(boxes[0]->x0, 10);
    EXPECT_EQ(boxes[0]->x1, 29);
    EXPECT_GT(boxes[0]->frame_area[0], 0);
    int inner = -1, picture = -1;
    for (int i = 0; i < 5; i++) {
        if (boxes[i]->x0 == 14 && boxes[i]->x1 == 25) inner = i;  // the dark pixels around the hole
        if (boxes[i]->c == PICTURE) picture = i;
    }
    ASSERT_GE(inner, 0);
    EXPECT_LT(boxes[inner]->frame_area[0], 0);
    ASSERT_GE(picture, 0);
    EXPECT_EQ(boxes[picture]->x1 - boxes[picture]->x0 + 1, 200);
    EXPECT_EQ(f.job()->numC, 5);
    EXPECT_EQ(f.job()->sumX, 20 + 12 + 4 + 4 + 200);
    EXPECT_NE(diag.text().find("# scan_boxes nC=   5 avD="), std::string::npos);
}

TEST(OcrScan, ThinRingAndBorderObjects) {
    Page p({"#####.....",
            "#...#.....",
            "#####....#",
            "........##"});
    JobFixture f;
    f.set_page(p);
    f.job()->options.cs = 160;
    scan_boxes(f.job(), &f.job()->page);
    auto boxes = boxes_of(f.job());
    ASSERT_EQ(boxes.size(), 3u);  // outer ring, its inner edge, the object on the right border
    EXPECT_EQ(boxes[2]->x1, 9);
    EXPECT_EQ(boxes[2]->y0, 2);
}

TEST(OcrBoxes, MergeKeepsBothOutlinesAndCountsParts) {
    Page p({"..........", ".###..##..", ".###..##..", "..........", ".......#.."});
    char_box* a = box_on(&p.map, 1, 1);
    frame_vector(a, 1, 1, 160, 1, 1, 2);
    char_box* b = box_on(&p.map, 6, 1);
    frame_vector(b, 6, 1, 160, 1, 1, 2);
    char_box* dot = box_on(&p.map, 7, 4);
    frame_vector(dot, 7, 4, 160, 1, 1, 2);
    const int points = total_points(a) + total_points(b);
    merge_boxes(a, b);
    EXPECT_EQ(a->num_boxes, 2);
    EXPECT_EQ(a->x1, 7);
    EXPECT_EQ(a->num_frames, 2);
    EXPECT_EQ(total_points(a), points);
    EXPECT_EQ(a->frame_area[0], 6);  // the larger part first
    merge_boxes(a, dot);
    EXPECT_EQ(a->num_boxes, 3);
    EXPECT_EQ(a->y1, 4);
    // Trimming back to the first part drops the outlines outside.
    a->x1 = 3;
    a->y1 = 2;
    cut_box(a);
    EXPECT_EQ(a->num_frames, 1);
    for (int i = 0; i < total_points(a); i++) EXPECT_LE(a->outline[i][0], 3);
    box_free(a);
    box_free(b);
    box_free(dot);
}

TEST(OcrBoxes, CopyDuplicatesCandidateStrings) {
    JobFixture f;
    char_box* b = box_create();
    setas(nullptr, b, "fi", 90);
    char_box* c = box_copy(b);
    ASSERT_NE(c->alt_strings[0], nullptr);
    EXPECT_NE(c->alt_strings[0], b->alt_strings[0]);
    EXPECT_STREQ(c->alt_strings[0], "fi");
    box_free(b);
    box_free(c);
}

TEST(OcrCandidates, OrderLimitsAndReplacement) {
    JobFixture f;
    char_box* b = box_create();
    for (int i = 0; i < 9; i++) setac(nullptr, b, 'a' + i, 90 - i);
    EXPECT_EQ(b->num_ac, 9);
    EXPECT_EQ(b->c, 'a');
    setac(nullptr, b, 'z', 10);  // lower than all nine: nothing changes
    EXPECT_EQ(b->num_ac, 9);
    EXPECT_EQ(testac(b, 'z'), 0);
    setac(nullptr, b, 'y', 99);  // highest: first, the ninth falls off
    EXPECT_EQ(b->c, 'y');
    EXPECT_EQ(b->num_ac, 9);
    EXPECT_EQ(testac(b, 'i'), 0);
    EXPECT_EQ(testac(b, 'h'), 83);
    setac(nullptr, b, 'c', 50);  // an existing code with a lower weight: unchanged
    EXPECT_EQ(testac(b, 'c'), 88);
    setac(nullptr, b, 'c', 100);  // with a higher one it moves up
    EXPECT_EQ(b->c, 'c');
    EXPECT_EQ(b->alt_weights[1], 99);
    for (int i = 1; i < b->num_ac; i++) EXPECT_LE(b->alt_weights[i], b->alt_weights[i - 1]);
    setac(nullptr, b, 'x', 99);  // equal weights stay ahead
    EXPECT_EQ(b->alt_codes[1], 'y');
    EXPECT_EQ(b->alt_codes[2], 'x');
    setas(nullptr, b, "rn", 100);
    EXPECT_EQ(b->c, 'c');  // equal weight: behind the held candidate
    setas(nullptr, b, "rn", 101);
    EXPECT_EQ(b->c, 0);
    EXPECT_STREQ(b->alt_strings[0], "rn");
    clear_candidates(b);
    EXPECT_EQ(b->num_ac, 0);
    box_free(b);
}

TEST(OcrCandidates, BadCallsAreReportedAndRepaired) {
    JobFixture f;
    DiagCapture diag;
    setac(nullptr, nullptr, 'a', 50);
    char_box* b = box_create();
    setac(nullptr, b, 0, 50);
    setac(nullptr, b, UNKNOWN, 50);
    setas(nullptr, b, nullptr, 50);
    setas(nullptr, b, "", 50);
    EXPECT_EQ(b->num_ac, 0);
    b->num_ac = 77;  // a corrupt count is repaired by emptying the list
    EXPECT_EQ(testac(b, 'a'), 0);
    EXPECT_EQ(b->num_ac, 0);
    b->num_ac = -3;
    setac(nullptr, b, 'q', 40);
    EXPECT_EQ(b->num_ac, 1);
    const std::string t = diag.text();
    EXPECT_NE(t.find("\nDBG: This is a bad call to setac()!"), std::string::npos);
    EXPECT_NE(t.find("\nDBG: setac(0) makes no sense!"), std::string::npos);
    EXPECT_NE(t.find("\nDBG: setas(NULL) makes no sense!"), std::string::npos);
    EXPECT_NE(t.find("\nDBG: setas(\"\") makes no sense! x= 0 0"), std::string::npos);
    EXPECT_NE(t.find("\n#DEBUG: There is something wrong with testac()!"), std::string::npos);
    box_free(b);
}

TEST(OcrCandidates, CharFilterAndAccents) {
    struct Case {
        const char* filter;
        int code;
        bool allowed;
    } cases[] = {
        {"0-9A-Fx", '7', true}, {"0-9A-Fx", 'C', true}, {"0-9A-Fx", 'x', true}, {"0-9A-Fx", 'g', false},
        {"0-9", 'a', false},    {"a-", 'b', false},     {"-", '-', false},      {"a--b", '-', true},
        {"äöü", 0xF6, true},   {"abc", 0xF6, false},  {"--z", 'c', false},
    };
    for (const Case& c : cases) EXPECT_EQ(char_filter_allows(c.filter, c.code), c.allowed) << c.filter << " " << c.code;
    JobFixture f;
    f.job()->options.char_filter = "0-9";
    char_box* b = box_create();
    setac(f.job(), b, 'a', 90);
    EXPECT_EQ(b->num_ac, 0);
    setas(f.job(), b, "a", 90);  // a one-character text is filtered too
    EXPECT_EQ(b->num_ac, 0);
    setas(f.job(), b, "ab", 90);  // longer texts are not
    EXPECT_EQ(b->num_ac, 1);
    f.job()->options.char_filter = nullptr;
    clear_candidates(b);
    b->mod = 180;  // acute accent found above the glyph
    setac(f.job(), b, 'e', 90);
    EXPECT_EQ(b->c, 0xE9);
    b->mod = 32;  // no accent
    setac(f.job(), b, 'q', 95);
    EXPECT_EQ(b->c, 'q');
    box_free(b);
}

TEST(OcrListing, ShapesOfUnknownBoxes) {
    Page p({"......", ".##...", ".##...", "......"});
    JobFixture f;
    f.set_page(p);
    f.job()->options.cs = 160;
    f.job()->options.verbose = 4;
    scan_boxes(f.job(), &f.job()->page);
    DiagCapture diag;
    list_shapes(f.job());
    const std::string t = diag.text();
    EXPECT_NE(t.find("\n# list shape for charlist _"), std::string::npos);
    EXPECT_NE(t.find("\n# list shape   0 x=   1    1 d=   2   2 vf=1 ac=0 e000 (?)"), std::string::npos);
    EXPECT_NE(t.find("\n# list box      x=    1    1 d=   2   2"), std::string::npos);
    EXPECT_NE(t.find("# $$"), std::string::npos);  // dark cells with outline points
}

}  // namespace
