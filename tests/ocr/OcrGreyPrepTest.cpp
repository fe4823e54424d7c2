// Grey page preparation: the x-height that decides on enlarging small type, the enlarged page,
// and the slant of italic lines, measured and sheared upright.
#include <gtest/gtest.h>

#include <string>

#include "Ocr/input/grey_prep.h"
#include "Ocr/input/pnm.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::JobFixture;

namespace {

const char kLine[] = "Quick brown foxes jump over the lazy dogs";

struct Loaded {
    testutil::TempDir dir;
    JobFixture fixture;
    pixel_map* page = nullptr;
    int cs = 0;
    // Renders the text with the font file (a path or a name that font_path knows).
    bool load(const std::string& text, const std::string& font, int size, const std::string& extra = "") {
        const std::string path = font[0] == '/' ? font : ocrtest::font_path(font);
        const std::string p = ocrtest::render_text(dir.path().string(), "p", text, path, size, extra);
        if (p.empty() || !fixture.load(p)) return false;
        page = &fixture.job()->page;
        cs = compute_otsu_threshold(page->data, page->width, 0, 0, page->width, page->height, 0);
        return true;
    }
};

TEST(OcrGreyPrep, XHeightOfRenderedLines) {
    // DejaVu Sans has an x-height of 0.55 em.
    for (int size : {18, 24, 40}) {
        SCOPED_TRACE(size);
        Loaded l;
        ASSERT_TRUE(l.load(std::string(kLine) + "\n" + kLine, "DejaVuSans.ttf", size));
        const std::vector<ink_band> bands = find_ink_bands(l.page, l.cs);
        EXPECT_EQ(bands.size(), 2u);
        EXPECT_NEAR(typical_x_height(l.page, bands, l.cs), 0.55 * size, 0.12 * size + 1);
    }
}

TEST(OcrGreyPrep, SmallTypeIsEnlargedAndReads) {
    Loaded small, large;
    ASSERT_TRUE(small.load(kLine, "DejaVuSans.ttf", 16));
    ASSERT_TRUE(large.load(kLine, "DejaVuSans.ttf", 40));
    const int w = small.page->width, h = small.page->height;
    EXPECT_EQ(enlarge_small_type(small.page, small.cs, 0), 2);
    EXPECT_EQ(small.page->width, 2 * w);
    EXPECT_EQ(small.page->height, 2 * h);
    EXPECT_EQ(enlarge_small_type(large.page, large.cs, 0), 1);
    // Read through the program: 16 pixels (x-height 9) read as the words.
    std::string out, why;
    ASSERT_TRUE(ocrtest::read_rendered({"DejaVuSans.ttf", 16}, kLine, &out, &why)) << why;
    EXPECT_NE(out.find("brown foxes jump"), std::string::npos) << out;
}

TEST(OcrGreyPrep, ItalicLinesAreMeasuredAndUprightOnesLeftAlone) {
    const struct {
        const char* font;
        const char* text;
        double low, high;  // the slant expected, degrees
    } cases[] = {
        {"DejaVuSans-Oblique.ttf", kLine, 9, 14},          // 11 degrees
        {"LiberationSerif-Italic.ttf", kLine, 10, 20},     // true italics lean about 15
        {"DejaVuSans.ttf", kLine, 0, 0},
        {"DejaVuSans.ttf", "Ala A V x AVA WAV", 0, 0},    // legs that lean both ways
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + c.text);
        Loaded l;
        ASSERT_TRUE(l.load(c.text, c.font, 40));
        const std::vector<ink_band> bands = find_ink_bands(l.page, l.cs);
        ASSERT_FALSE(bands.empty());
        const double slant = measure_slant(l.page, bands[0], l.cs);
        EXPECT_GE(slant, c.low);
        EXPECT_LE(slant, c.high);
    }
}

TEST(OcrGreyPrep, ObliqueLineReadsLikeTheUprightOne) {
    std::string upright, oblique, why;
    ASSERT_TRUE(ocrtest::read_rendered({"DejaVuSans.ttf", 40}, kLine, &upright, &why)) << why;
    ASSERT_TRUE(ocrtest::read_rendered({"DejaVuSans-Oblique.ttf", 40}, kLine, &oblique, &why)) << why;
    EXPECT_EQ(oblique, upright);
    Loaded l;
    ASSERT_TRUE(l.load(kLine, "DejaVuSans-Oblique.ttf", 40));
    const int w = l.page->width;
    const std::vector<ink_band> bands = find_ink_bands(l.page, l.cs);
    std::vector<ink_band> sheared;
    EXPECT_EQ(deslant_lines(l.page, l.cs, 0, &sheared), 1);
    EXPECT_GT(l.page->width, w);  // room for the sheared rows
    ASSERT_EQ(sheared.size(), 1u);  // the rows that later stages treat as italics
    EXPECT_EQ(sheared[0].y0, bands[0].y0);
    EXPECT_EQ(sheared[0].y1, bands[0].y1);
}

TEST(OcrGreyPrep, BlurredPagesAreToldFromSharpOnes) {
    const struct {
        const char* extra;
        bool blurred;
    } cases[] = {{"", false},
                 {"-negate", false},  // white on black: the ink is the light side
                 {"-blur 0x1.4", true},
                 {"-negate -blur 0x1.6", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        Loaded l;
        ASSERT_TRUE(l.load(std::string(kLine) + "\n" + kLine, "DejaVuSerif.ttf", 40, c.extra));
        EXPECT_EQ(soft_edge_ratio(l.page) >= kBlurredEdgeRatio, c.blurred) << soft_edge_ratio(l.page);
    }
    testutil::TempDir dir;
    const std::string blurred = ocrtest::render_text(dir.path().string(), "b", kLine,
                                                     ocrtest::font_path("DejaVuSerif.ttf"), 40, "-blur 0x1.5");
    std::string read_blurred, err;
    ASSERT_EQ(ocrtest::run_ocr("'" + blurred + "'", &read_blurred, &err), 0);
    EXPECT_NE(read_blurred.find("brown foxes jump over the"), std::string::npos) << read_blurred;
}

}  // namespace
