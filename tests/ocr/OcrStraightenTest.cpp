// Straightening of tilted pages: the measured tilt of rendered pages turned by known angles,
// the turned page itself, and a tilted page read through the whole pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Ocr/input/pnm.h"
#include "Ocr/input/straighten.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::JobFixture;

namespace {

// Four lines joined by three newlines, with none after the last one; the output is still expected
// to hold four, one for each line read.
const char kParagraph[] =
    "Quick brown foxes jump high over the lazy dogs\n"
    "while typists keep on writing plain text lines\n"
    "of varying length until the page is full of them\n"
    "and the reader has seen every letter at least once";

// Levenshtein distance kept in a single row: after round i, row[j] is the cost of turning the
// first i characters of a into the first j of b. Two strings of 4 that differ in one letter give
// 1, and an empty string costs the length of the other.
int edit_distance(const std::string& a, const std::string& b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++) row[j] = (int)j;
    for (size_t i = 1; i <= a.size(); i++) {
        // Holds the previous round's row[j - 1], which the loop has already overwritten by the
        // time row[j] needs it for a match or a replacement.
        int diagonal = row[0];
        row[0] = (int)i;
        for (size_t j = 1; j <= b.size(); j++) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

struct Tilted {
    const char* font;
    double degrees;  // ImageMagick turns clockwise: lines then fall to the right
};

TEST(OcrStraighten, MeasuresTheTiltOfTurnedPages) {
    const Tilted cases[] = {{"DejaVuSans.ttf", 0},        {"DejaVuSans.ttf", 1.25}, {"DejaVuSerif.ttf", -2.5},
                            {"LiberationSerif-Regular.ttf", 4}, {"LiberationSans-Regular.ttf", -5},
                            {"FreeSerif.ttf", 0.6}};
    for (const Tilted& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.degrees));
        testutil::TempDir dir;
        const std::string page = ocrtest::render_text(dir.path().string(), "p", kParagraph, ocrtest::font_path(c.font),
                                                      24, "-background white -rotate " + std::to_string(c.degrees));
        ASSERT_FALSE(page.empty());
        JobFixture f;
        ASSERT_TRUE(f.load(page));
        pixel_map* p = &f.job()->page;
        const int cs = compute_otsu_threshold(p->data, p->width, 0, 0, p->width, p->height, 0);
        EXPECT_NEAR(measure_tilt(p, cs), c.degrees, 0.12);
    }
}

TEST(OcrStraighten, TurnedPageGrowsAndKeepsItsInk) {
    // A dark bar along a tilted line on a light page; turned back it lies in one band of rows.
    const int w = 400, h = 200;
    JobFixture f;
    ocrtest::Page grey(w, h, 255);
    const double slope = std::tan(3 * 3.14159265358979 / 180);
    for (int x = 20; x < 380; x++)
        for (int y = 0; y < 4; y++) {
            // The bar pivots on x = 200. The slope is about 0.052, so its upper edge runs from row
            // 91 at x = 20 to row 109 at x = 379.
            const int yy = 100 + y + (int)std::lround((x - 200) * slope);
            grey.fill_rect(x, yy, x, yy);
        }
    f.set_page(grey);
    pixel_map* p = &f.job()->page;
    ASSERT_EQ(rotate_page(p, 3.0), 0);
    // The sizes are read again through p, since the turn changes them: 400 by 200 turned by 3
    // degrees needs roughly 410 by 221.
    EXPECT_GT(p->width, w);
    EXPECT_GT(p->height, h);
    // These starting values let the first dark pixel set both limits. If no pixel is dark, bottom
    // - top is negative and passes the band check, so the count of dark pixels has to catch that
    // case.
    int top = p->height, bottom = -1, dark = 0;
    for (int y = 0; y < p->height; y++)
        for (int x = 0; x < p->width; x++)
            if (p->data[(long)y * p->width + x] < 128) {
                dark++;
                if (y < top) top = y;
                if (y > bottom) bottom = y;
            }
    // Before the turn the bar covers rows 91 to 112, a difference of 21. The limit of 7 leaves
    // room for its 4 rows plus the steps and blur of resampling.
    EXPECT_LE(bottom - top, 7);
    EXPECT_NEAR(dark, 360 * 4, 360);
    EXPECT_EQ(p->data[0], 252);  // corners take the border's grey
}

TEST(OcrStraighten, TiltedPageReadsLikeAStraightOne) {
    std::string straight, tilted, why;
    for (const char* extra : {"", "-background white -rotate -4"}) {
        testutil::TempDir dir;
        const std::string page = ocrtest::render_text(dir.path().string(), "p", kParagraph,
                                                      ocrtest::font_path("DejaVuSans.ttf"), 24, extra);
        ASSERT_FALSE(page.empty());
        std::string out, err;
        ASSERT_EQ(ocrtest::run_ocr("'" + page + "'", &out, &err), 0) << err;
        (*extra ? tilted : straight) = out;
    }
    // Turning resamples the glyphs, so a few may read differently; the lines stay apart.
    EXPECT_EQ(std::count(tilted.begin(), tilted.end(), '\n'), 4) << tilted;
    // One edit is allowed for every 25 characters; a straight reading of 194 characters allows 7.
    EXPECT_LE(edit_distance(tilted, straight), (int)straight.size() / 25) << tilted << "\n" << straight;
    // Two equally bad readings would also be close to each other, so this ties the reference to
    // the real text.
    EXPECT_NE(straight.find("brown foxes"), std::string::npos) << straight;
}

}  // namespace
