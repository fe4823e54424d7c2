// Punctuation tests of classify_glyph on drawn shapes with known reference lines, and the
// way the chain stops, through whatletter.
#include <gtest/gtest.h>

#include "Ocr0TestSupport.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

namespace {

using ocr0test::box_at;
using ocr0test::set_lines;

// Reference lines of the drawn pages: ascender top, x-height, base line, descender bottom.
constexpr int M1 = 10, M2 = 30, M3 = 60, M4 = 75;

struct Drawn {
    ocrtest::JobFixture fixture;
    ocr_job* job() { return fixture.job(); }
    int cs() { return job()->options.cs; }
    // Analyses the page and gives every box the test's reference lines.
    explicit Drawn(const ocrtest::Page& page) {
        fixture.set_page(page);
        fixture.analyse();
        for (char_box* b : ocr0test::all_boxes(job())) set_lines(b, M1, M2, M3, M4);
    }
    char_box* at(int x, int y) { return box_at(job(), x, y); }
};

struct BarCase {
    const char* what;
    int x0, y0, x1, y1;
    int code, weight;
};

TEST(Ocr0Punctuation, SolidBarsByPlaceAndProportion) {
    const BarCase cases[] = {
        // more than three times as wide as high, inside the x-height: a sure hyphen
        {"wide bar mid x-height", 20, 43, 39, 46, '-', 100},
        // between two and three times as wide: a hyphen with 99
        {"short bar mid x-height", 20, 43, 29, 46, '-', 99},
        // the same wide bar on the base line is an underscore, never a hyphen
        {"bar on the base line", 20, 58, 39, 61, '_', 100},
    };
    for (const BarCase& c : cases) {
        ocrtest::Page page(80, 90);
        page.fill_rect(c.x0, c.y0, c.x1, c.y1);
        Drawn d(page);
        char_box* b = d.at(c.x0 + 1, c.y0 + 1);
        ASSERT_NE(b, nullptr) << c.what;
        EXPECT_EQ(whatletter(d.job(), b, d.cs()), c.code) << c.what;
        EXPECT_EQ(testac(b, c.code), c.weight) << c.what;
        EXPECT_EQ(testac(b, c.code == '-' ? '_' : '-'), 0) << c.what;
    }
}

TEST(Ocr0Punctuation, TwoBarsAreASureEqualsSignAndEndTheChain) {
    ocrtest::Page page(80, 90);
    page.fill_rect(20, 38, 39, 40);
    page.fill_rect(20, 44, 39, 46);
    Drawn d(page);
    // The two bars are one glyph of two parts, as the gluing stage leaves them.
    char_box* upper = d.at(25, 39);
    char_box* lower = d.at(25, 45);
    ASSERT_TRUE(upper && lower && upper != lower);
    merge_boxes(upper, lower);
    list_remove(&d.job()->boxes, lower);
    box_free(lower);
    EXPECT_EQ(whatletter(d.job(), upper, d.cs()), '=');
    EXPECT_EQ(upper->num_ac, 1) << "no group may run after a sure '='";
    EXPECT_EQ(upper->alt_weights[0], 100);
}

TEST(Ocr0Punctuation, RoundDotOnTheBaseLineIsAPeriod) {
    ocrtest::Page page(80, 90);
    // a filled disc of radius 3 whose bottom sits on the base line
    for (int y = -3; y <= 3; y++)
        for (int x = -3; x <= 3; x++)
            if (x * x + y * y <= 10) page.fill_rect(30 + x, 57 + y, 30 + x, 57 + y);
    Drawn d(page);
    char_box* b = d.at(30, 57);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(whatletter(d.job(), b, d.cs()), '.');
    EXPECT_GE(testac(b, '.'), 95);
}

TEST(Ocr0Punctuation, OnlyNumbersModeNeverReadsALetter) {
    ocrtest::Page page(80, 90);
    // an 'o': a ring inside the x-height
    page.fill_rect(20, 32, 36, 59);
    page.fill_rect(24, 36, 32, 55, 255);
    Drawn d(page);
    d.job()->options.only_numbers = 1;
    char_box* b = d.at(21, 40);
    ASSERT_NE(b, nullptr);
    const int code = whatletter(d.job(), b, d.cs());
    EXPECT_TRUE(code == UNKNOWN || (code >= '0' && code <= '9')) << "read as " << code;
    for (int i = 0; i < b->num_ac; i++) EXPECT_FALSE(b->alt_codes[i] >= 'a' && b->alt_codes[i] <= 'z');
}

TEST(Ocr0Whatletter, StrayFramesAreReadSafelyAndKeepTheirFrame) {
    ocrtest::Page page(80, 90);
    page.fill_rect(20, 43, 39, 46);
    Drawn d(page);
    char_box* b = d.at(25, 44);
    ASSERT_NE(b, nullptr);
    struct Frame {
        const char* what;
        int x0, x1, y0, y1;
        bool empty;
    } frames[] = {
        {"light area", 50, 70, 10, 30, true},
        {"beyond the page", 100, 140, 100, 130, true},
        {"inverted", 30, 20, 40, 30, true},
        {"overlapping the edge", -10, 5, -10, 5, true},
        {"half the bar, reaching off the page", -10, 29, 40, 95, false},
    };
    for (const Frame& f : frames) {
        b->x0 = f.x0, b->x1 = f.x1, b->y0 = f.y0, b->y1 = f.y1;
        clear_candidates(b);
        b->c = UNKNOWN;
        const int code = whatletter(d.job(), b, d.cs());
        if (f.empty) {
            EXPECT_EQ(code, UNKNOWN) << f.what;
            EXPECT_EQ(b->num_ac, 0) << f.what;
        }
        EXPECT_TRUE(b->x0 == f.x0 && b->x1 == f.x1 && b->y0 == f.y0 && b->y1 == f.y1) << f.what;
    }
}

// Rendered text through the whole engine: the punctuation marks come out where they stand.
using ocrtest::FontCase;

class RenderedPunctuation : public ::testing::TestWithParam<FontCase> {};

TEST_P(RenderedPunctuation, MarksInASentence) {
    const std::string text = "Yes, he said: we go; then we rest. x = y - z";
    std::string out, why;
    ASSERT_TRUE(ocrtest::read_rendered(GetParam(), text, &out, &why)) << why;
    for (const char* mark : {",", ":", ";", ".", "=", "-"})
        EXPECT_NE(out.find(mark), std::string::npos) << "'" << mark << "' missing in: " << out;
    EXPECT_NE(out.find("Yes, he said: we go; then we rest."), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RenderedPunctuation, ::testing::ValuesIn(ocrtest::kSansAndSerif),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return ocrtest::font_case_name(info.param);
                         });

}  // namespace
