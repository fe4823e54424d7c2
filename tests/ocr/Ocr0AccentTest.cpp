// Accent marks above a glyph: drawn marks measured by detect_accent, and rendered accented
// letters read through the whole engine.
#include <gtest/gtest.h>

#include <string>

#include "Ocr0TestSupport.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

namespace {

using ocr0test::box_at;

constexpr int M1 = 10, M2 = 30, M3 = 60, M4 = 75;

// A body (a ring in the x-height) with marks drawn above it, glued into one box as the
// gluing stage leaves an accented letter.
struct AccentedGlyph {
    ocrtest::JobFixture fixture;
    char_box* box = nullptr;
    explicit AccentedGlyph(void (*draw_marks)(ocrtest::Page&)) {
        ocrtest::Page page(80, 90);
        page.fill_rect(20, 40, 35, 59);
        page.fill_rect(24, 44, 31, 55, 255);
        draw_marks(page);
        fixture.set_page(page);
        fixture.analyse();
        ocr_job* job = fixture.job();
        box = box_at(job, 20, 50);
        for (char_box* other : ocr0test::all_boxes(job)) {
            if (other == box) continue;
            merge_boxes(box, other);
            list_remove(&job->boxes, other);
            box_free(other);
        }
        ocr0test::set_lines(box, M1, M2, M3, M4);
    }
    int cs() { return fixture.job()->options.cs; }
};

TEST(Ocr0Accent, TwoDotsAreADiaeresisAndTheBodyStartsBelowThem) {
    AccentedGlyph g([](ocrtest::Page& p) {
        p.fill_rect(22, 30, 25, 33);
        p.fill_rect(30, 30, 33, 33);
    });
    int accent = -1;
    EXPECT_EQ(detect_accent(page_of(g.fixture.job(), g.box), g.box, g.cs(), 2, &accent), 2);
    EXPECT_EQ(accent, 0x00A8);
    EXPECT_EQ(g.box->dots, 2);
    EXPECT_EQ(g.box->mod, 0x00A8);
    EXPECT_EQ(g.box->y0, 40) << "the body starts at the ring's top row";
}

TEST(Ocr0Accent, OneSmallDotIsADotAbove) {
    AccentedGlyph g([](ocrtest::Page& p) { p.fill_rect(26, 31, 29, 34); });
    int accent = -1;
    EXPECT_EQ(detect_accent(page_of(g.fixture.job(), g.box), g.box, g.cs(), 2, &accent), 1);
    EXPECT_EQ(accent, 0x02D9);
    EXPECT_EQ(g.box->dots, 1);
}

TEST(Ocr0Accent, MarkShapesByTheirEdges) {
    struct Case {
        const char* what;
        void (*draw)(ocrtest::Page&);
        int code;
    } cases[] = {
        // a flat bar, much wider than high
        {"macron", [](ocrtest::Page& p) { p.fill_rect(21, 32, 34, 34); }, 0x00AF},
        // a stroke leaning to the right: rises from lower left to upper right
        {"acute",
         [](ocrtest::Page& p) {
             for (int i = 0; i < 6; i++) p.fill_rect(24 + i, 36 - i, 26 + i, 36 - i);
         },
         0x00B4},
        // the mirror image: falls from upper left to lower right
        {"grave",
         [](ocrtest::Page& p) {
             for (int i = 0; i < 6; i++) p.fill_rect(24 + i, 31 + i, 26 + i, 31 + i);
         },
         0x0060},
    };
    for (const Case& c : cases) {
        AccentedGlyph g(c.draw);
        int accent = -1;
        EXPECT_EQ(detect_accent(page_of(g.fixture.job(), g.box), g.box, g.cs(), 2, &accent), 1) << c.what;
        EXPECT_EQ(accent, c.code) << c.what;
    }
}

TEST(Ocr0Accent, ModeZeroOnlyMeasures) {
    AccentedGlyph g([](ocrtest::Page& p) {
        p.fill_rect(22, 30, 25, 33);
        p.fill_rect(30, 30, 33, 33);
    });
    g.box->dots = 7;
    const int y0 = g.box->y0;
    int accent = 0;
    EXPECT_EQ(detect_accent(page_of(g.fixture.job(), g.box), g.box, g.cs(), 0, &accent), 2);
    EXPECT_EQ(accent, 0x00A8);
    EXPECT_EQ(g.box->dots, 7);
    EXPECT_EQ(g.box->mod, 0);
    EXPECT_EQ(g.box->y0, y0);
}

TEST(Ocr0Accent, NoGapNoMark) {
    // a tall glyph without an empty row in its upper half has no accent
    ocrtest::JobFixture fixture;
    ocrtest::Page page(80, 90);
    page.fill_rect(20, 12, 24, 59);
    fixture.set_page(page);
    fixture.analyse();
    char_box* b = box_at(fixture.job(), 22, 30);
    ASSERT_NE(b, nullptr);
    ocr0test::set_lines(b, M1, M2, M3, M4);
    b->dots = 3;
    int accent = -1;
    EXPECT_EQ(detect_accent(page_of(fixture.job(), b), b, fixture.job()->options.cs, 1, &accent), 0);
    EXPECT_EQ(b->dots, 0);
    EXPECT_EQ(b->y0, 12);
}

using ocrtest::FontCase;

class RenderedAccents : public ::testing::TestWithParam<FontCase> {};

TEST_P(RenderedAccents, LowerCaseLettersWithMarks) {
    const std::string text = "Bär hört für née Noël";
    std::string out, why;
    ASSERT_TRUE(ocrtest::read_rendered(GetParam(), text, &out, &why)) << why;
    EXPECT_NE(out.find(text), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RenderedAccents, ::testing::ValuesIn(ocrtest::kSansAndSerif),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return ocrtest::font_case_name(info.param);
                         });

}  // namespace
