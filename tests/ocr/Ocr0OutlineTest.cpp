// Outline helpers: straightness of outline stretches and the outline point nearest to a spot,
// on the outlines of drawn boxes, with the index checks.
#include <gtest/gtest.h>

#include <string>

#include "Ocr0TestSupport.h"
#include "OcrTestSupport.h"

namespace {

// A box with hand-made outlines: a square (0..3) and, when wanted, a second outline.
char_box square_box(bool with_inner) {
    char_box b;
    b.x0 = 0, b.y0 = 0, b.x1 = 15, b.y1 = 15;
    const int pts[][2] = {{0, 0}, {0, 15}, {15, 15}, {15, 0}, {4, 4}, {11, 4}, {11, 11}, {4, 11}};
    const int n = with_inner ? 8 : 4;
    for (int i = 0; i < n; i++) b.outline[i][0] = pts[i][0], b.outline[i][1] = pts[i][1];
    b.num_frames = with_inner ? 2 : 1;
    b.frame_end[0] = 4;
    b.frame_end[1] = 8;
    return b;
}

TEST(Ocr0Outline, StraightStretchesHaveNoDeviation) {
    char_box b = square_box(false);
    EXPECT_EQ(outline_deviation(&b, 0, 0), 0);
    EXPECT_EQ(outline_deviation(&b, 0, 1), 0);
    // From corner 0 over corner 1 to corner 2: corner 1 lies off the diagonal 0-2.
    const int bent = outline_deviation(&b, 0, 2);
    EXPECT_GT(bent, 2 * 256 * 256) << "a right angle is not straight";
    // Walking past the last point wraps to the first: 3 -> 0 -> 1 bends at corner 0.
    EXPECT_GT(outline_deviation(&b, 3, 1), 2 * 256 * 256);
    EXPECT_EQ(outline_deviation(&b, 3, 0), 0);
}

TEST(Ocr0Outline, NearestPointWithinOneOutline) {
    char_box b = square_box(true);
    EXPECT_EQ(nearest_outline_point(&b, 0, 3, 14, 14), 2);
    EXPECT_EQ(nearest_outline_point(&b, 0, 1, 14, 14), 1) << "only points 0..1 are candidates";
    EXPECT_EQ(nearest_outline_point(&b, 4, 7, 0, 0), 4);
    // (7, 0) is as far from point 0 as from point 3 (8 against 8): the first met wins.
    EXPECT_EQ(nearest_outline_point(&b, 3, 0, 8, 0), 3);
    EXPECT_EQ(nearest_outline_point(&b, 0, 3, 7, 0), 0);
}

TEST(Ocr0Outline, IndexErrorsAreReportedAndGiveMinusOne) {
    char_box b = square_box(true);
    {
        ocrtest::DiagCapture diag;
        EXPECT_EQ(outline_deviation(&b, 0, 8), -1);
        EXPECT_EQ(outline_deviation(&b, -1, 2), -1);
        EXPECT_NE(diag.text().find("Error in ocr0 L"), std::string::npos);
        EXPECT_NE(diag.text().find("idx out of range"), std::string::npos);
    }
    {
        ocrtest::DiagCapture diag;
        EXPECT_EQ(nearest_outline_point(&b, 2, 99, 0, 0), -1);
        EXPECT_NE(diag.text().find("idx 2-99 out of range"), std::string::npos);
    }
    char_box empty;
    EXPECT_EQ(outline_deviation(&empty, 0, 0), -1);
    EXPECT_EQ(nearest_outline_point(&empty, 0, 0, 0, 0), -1);
}

}  // namespace
