// Text lines on rendered pages: several fonts and sizes, rotated lines, two columns, and the
// reference rows of single lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/layout/detect.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;
using ocrtest::Page;

namespace {

const char kFiveLines[] =
    "Quick brown foxes jump high\n"
    "over the lazy dogs in gardens\n"
    "while typists keep on writing\n"
    "plain text lines of varying length\n"
    "Zebras graze quietly by the pond";

struct Rendered : ::testing::Test {
    testutil::TempDir dir;
    JobFixture fixture;
    ocr_job* job() { return fixture.job(); }
    // Renders and analyses; false when the tools or the font are missing.
    void analyse(const std::string& text, const std::string& font_file, int pointsize, const std::string& extra = "",
                 int mode = 0) {
        const std::string font = ocrtest::font_path(font_file);
        ASSERT_FALSE(font.empty()) << font_file << " is not installed (tools/install-deps installs it)";
        const std::string page = ocrtest::render_text(dir.path().string(), "page", text, font, pointsize, extra);
        ASSERT_FALSE(page.empty()) << "ImageMagick could not render the page";
        ASSERT_TRUE(fixture.load(page));
        fixture.analyse(mode);
    }
    int lines() { return job()->lines.entries - 1; }
    int assigned_share() {  // percent of boxes with a line
        int with = 0, all = 0;
        for_each_data(&job()->boxes, char_box, b) {
            all++;
            if (b->line > 0) with++;
        }
        return all ? 100 * with / all : 0;
    }
};

TEST_F(Rendered, LineCountInSeveralFontsAndSizes) {
    const char* fonts[] = {"DejaVuSans.ttf", "DejaVuSerif.ttf", "LiberationSans-Regular.ttf",
                           "LiberationSerif-Regular.ttf", "LiberationMono-Regular.ttf"};
    for (const char* font : fonts) {
        for (int size : {12, 18, 30}) {
            SCOPED_TRACE(std::string(font) + " " + std::to_string(size) + "pt");
            JobFixture local;
            testutil::TempDir d;
            const std::string page = ocrtest::render_text(d.path().string(), "p", kFiveLines, ocrtest::font_path(font), size);
            ASSERT_FALSE(page.empty());
            ASSERT_TRUE(local.load(page));
            local.analyse();
            const line_table& lt = local.job()->lines;
            EXPECT_EQ(lt.entries - 1, 5);
            for (int i = 1; i < lt.entries; i++) {
                EXPECT_LT(lt.m1[i], lt.m2[i]);
                EXPECT_LT(lt.m2[i], lt.m3[i]);
                EXPECT_LE(lt.m3[i], lt.m4[i]);
                if (i > 1) EXPECT_GT(lt.m1[i], lt.m3[i - 1]);
            }
            int assigned = 0, all = 0;
            for_each_data(&local.job()->boxes, char_box, b) {
                all++;
                if (b->line > 0) assigned++;
            }
            EXPECT_GE(100 * assigned, 95 * all);
        }
    }
}

TEST_F(Rendered, RotatedLinesKeepTheirCountAndGiveTheSlope) {
    analyse(kFiveLines, "DejaVuSans.ttf", 20, "-background white -rotate 2");
    EXPECT_EQ(lines(), 5);
    const line_table& lt = job()->lines;
    EXPECT_EQ(lt.dx, 1024);
    // Clockwise by 2 degrees: tan(2°) * 1024 is about 36. The later passes keep only pairs
    // close to the running estimate and compare tops or bottoms, which pulls it towards 0.
    EXPECT_GT(lt.dy, 36 / 4);
    EXPECT_LT(lt.dy, 2 * 36);
    EXPECT_GE(assigned_share(), 90);
}

TEST_F(Rendered, LinesRotatedTheOtherWay) {
    analyse(kFiveLines, "LiberationSerif-Regular.ttf", 24, "-background white -rotate -3");
    EXPECT_EQ(lines(), 5);
    EXPECT_LT(job()->lines.dy, -54 / 4);  // tan(-3°) * 1024 is about -54
    EXPECT_GT(job()->lines.dy, -2 * 54);
}

TEST_F(Rendered, SteepTextIsReported) {
    DiagCapture diag;
    analyse("Steep lines of text\nare hard to read", "DejaVuSans.ttf", 20, "-background white -rotate 70");
    EXPECT_NE(diag.text().find("<!-- ravlo-ocr will fail, strong rotation angle detected -->\n"), std::string::npos);
}

TEST_F(Rendered, SingleWordRows) {
    // Ascenders, x-height letters and descenders: four separate rows, full weight.
    analyse("Highway jump", "DejaVuSerif.ttf", 28);
    ASSERT_EQ(job()->lines.entries, 2);
    const line_table& lt = job()->lines;
    EXPECT_EQ(lt.wt[1], 100);
    EXPECT_GT(lt.m2[1] - lt.m1[1], 3);
    EXPECT_GT(lt.m4[1] - lt.m3[1], 3);
}

TEST(OcrLineRows, RaisedOrHangingGlyphsLeaveTheBaseLineWhereTheOthersStand) {
    // The asterisk is the topmost box and ends far above the base line; brackets and the
    // slash hang below it. Neither may move the rows: the line reads as written, as one line.
    const struct {
        ocrtest::FontCase font;
        const char* text;
    } cases[] = {{{"DejaVuSans.ttf", 40}, "Price: 5 > 3; a*b=c 100%"},
                 // the > and the = end above the base line, the % just below it
                 {{"LiberationSerif-Regular.ttf", 40}, "Price: 5 > 3; a*b=c 100%"},
                 {{"LiberationSerif-Regular.ttf", 40}, "a ( ) [ ] { } / < > x"},
                 // a straight double quote, and a percent sign whose rings stand apart from the slash
                 {{"DejaVuSans.ttf", 40}, "say \"hi\" to 17%"},
                 {{"LiberationSerif-Regular.ttf", 40}, "say \"hi\" to 17%"}};
    for (const auto& c : cases) {
        std::string out, why;
        ASSERT_TRUE(ocrtest::read_rendered(c.font, c.text, &out, &why)) << why;
        auto glyphs = [](const std::string& s) {  // the spaces between symbols vary
            std::string g;
            for (char ch : s)
                if (ch != ' ') g += ch;
            return g;
        };
        EXPECT_EQ(glyphs(out), glyphs(c.text) + "\n") << out;
    }
}

TEST_F(Rendered, WordWithoutAscendersOrDescendersIsWeightedDown) {
    analyse("summer one", "DejaVuSans.ttf", 28);
    ASSERT_EQ(job()->lines.entries, 2);
    EXPECT_TRUE(job()->lines.wt[1] == 75 || job()->lines.wt[1] == 56) << job()->lines.wt[1];
}

// Two columns side by side, with a gap wider than any word gap.
struct Columns : Rendered {
    std::string two_columns() {
        const std::string font = ocrtest::font_path("DejaVuSans.ttf");
        const std::string d = dir.path().string();
        const std::string left = ocrtest::render_text(d, "left", "Left column line\nsecond left line\nthird left row\nfourth row here", font, 18);
        const std::string right = ocrtest::render_text(d, "right", "Right side text\nmore on the right\nand a third one", font, 18);
        const std::string page = d + "/columns.pgm";
        if (left.empty() || right.empty() ||
            testutil::run("convert '" + left + "' -size 120x10 xc:white '" + right +
                          "' -background white -gravity north +append -depth 8 '" + page + "'") != 0)
            return "";
        return page;
    }
};

TEST_F(Columns, BothModesReadColumnByColumn) {
    // Zoning cuts the page into blocks; the default mode cuts along the column gap only.
    for (int mode : {MODE_ZONING, 0}) {
        SCOPED_TRACE(mode);
        const std::string page = two_columns();
        ASSERT_FALSE(page.empty());
        JobFixture local;
        ASSERT_TRUE(local.load(page));
        DiagCapture diag;
        local.job()->options.verbose = 1;
        local.analyse(mode);
        const line_table& lt = local.job()->lines;
        EXPECT_EQ(lt.entries - 1, 7);
        if (mode == MODE_ZONING) {
            EXPECT_NE(diag.text().find(" divide at x"), std::string::npos);
            EXPECT_NE(diag.text().find(" box detected at"), std::string::npos);
        } else {
            EXPECT_NE(diag.text().find("# column gap of "), std::string::npos);
        }
        // No line runs across the gap: each lies in one column, the left ones first.
        int left = 0, right = 0;
        const int middle = local.job()->page.width / 2;
        for (int i = 1; i < lt.entries; i++) {
            EXPECT_TRUE(lt.x1[i] < middle || lt.x0[i] > middle) << "line " << i << " " << lt.x0[i] << ".." << lt.x1[i];
            (lt.x1[i] < middle ? left : right)++;
            if (i <= 4) EXPECT_LT(lt.x1[i], middle);
        }
        EXPECT_EQ(left, 4);
        EXPECT_EQ(right, 3);
    }
}

TEST_F(Columns, ReadThroughTheProgramColumnByColumn) {
    const std::string page = two_columns();
    ASSERT_FALSE(page.empty());
    std::string out, err;
    ASSERT_EQ(ocrtest::run_ocr("'" + page + "'", &out, &err), 0) << err;
    const size_t fourth = out.find("row here"), right = out.find("de text");  // small type: some i and l are unsure
    EXPECT_NE(fourth, std::string::npos) << out;
    EXPECT_NE(right, std::string::npos) << out;
    EXPECT_LT(fourth, right) << out;
}

TEST(OcrLines, BoxesOfOneHeightGiveAGuessedLine) {
    // Rectangles all 5 rows high: no row can be told from another; the line is kept with
    // guessed x-height and descender rows and a low weight.
    Page p(200, 40);
    for (int x = 10; x < 190; x += 12) p.fill_rect(x, 10, x + 6, 14);
    JobFixture f;
    f.set_page(p);
    f.job()->options.verbose = 1;
    DiagCapture diag;
    f.analyse();
    const line_table& lt = f.job()->lines;
    ASSERT_EQ(lt.entries, 2);
    EXPECT_EQ(lt.wt[1], 75 * 75 / 100);
    EXPECT_EQ(lt.m1[1], 10);
    EXPECT_EQ(lt.m2[1], 12);
    EXPECT_EQ(lt.m3[1], 14);
    EXPECT_EQ(lt.m4[1], 16);
    EXPECT_NE(diag.text().find(" trouble on line 1, wt*100= 56\n"), std::string::npos);
    EXPECT_NE(diag.text().find("#   all boxes of same high!\n"), std::string::npos);
    for_each_data(&f.job()->boxes, char_box, b) EXPECT_EQ(b->line, 1);
}

TEST(OcrLines, MedianGapAndLeastIndent) {
    JobFixture f;
    line_table& lt = f.job()->lines;
    EXPECT_EQ(median_line_gap(&lt), 0);
    lt.entries = 4;
    lt.m3[0] = 0;
    int m2[] = {0, 30, 60, 130}, m3[] = {0, 50, 80, 150};
    for (int i = 0; i < 4; i++) lt.m2[i] = m2[i], lt.m3[i] = m3[i];
    // Gaps 30 (from entry 0), 10, 50: sorted 10 30 50, index (4 - 1) / 2 = 1.
    EXPECT_EQ(median_line_gap(&lt), 30);
    ocr_list boxes;
    list_setup(&boxes);
    EXPECT_EQ(get_least_line_indent(&boxes, 1024, 0), 2147483647);
    char_box a, b, space;
    a.x0 = 50, a.y0 = 100;
    b.x0 = 45, b.y0 = 400;
    space.x0 = 3, space.number = -1;  // inserted boxes do not count
    list_append(&boxes, &a);
    list_append(&boxes, &b);
    list_append(&boxes, &space);
    EXPECT_EQ(get_least_line_indent(&boxes, 1024, 0), 45);
    EXPECT_EQ(get_least_line_indent(&boxes, 1024, -64), 45 - 25);  // the lower box moves further left
    list_clear(&boxes);
}

TEST(OcrLines, AdjustmentDropsStrayBoxesAndRaisesCapitals) {
    JobFixture f;
    f.job()->options.verbose = 1;
    line_table& lt = f.job()->lines;
    lt.entries = 2;
    lt.dx = 1024;
    lt.dy = 0;
    lt.m1[1] = 100, lt.m2[1] = 110, lt.m3[1] = 130, lt.m4[1] = 136;
    lt.wt[1] = 100;
    auto add = [&](int x0, int y0, int x1, int y1, int code, int weight) {
        char_box* b = box_create();
        b->x0 = x0, b->y0 = y0, b->x1 = x1, b->y1 = y1;
        b->line = 1;
        b->m1 = 100, b->m2 = 110, b->m3 = 130, b->m4 = 136;
        if (code) setac(nullptr, b, code, weight);
        list_append(&f.job()->boxes, b);
        return b;
    };
    add(10, 100, 20, 130, 'h', 98);             // votes m1 and m3
    add(30, 112, 40, 131, 'a', 97);             // votes m2 and m3
    char_box* o = add(50, 101, 62, 130, 'o', 90);  // top near m1: really a capital
    char_box* stray = add(70, 40, 75, 45, 0, 0);   // far above the line
    DiagCapture diag;
    EXPECT_EQ(adjust_text_lines(f.job(), 0), 1);
    EXPECT_EQ(o->c, 'O');
    EXPECT_EQ(testac(o, 'O'), (90 + 101) / 2);
    EXPECT_EQ(stray->line, 0);
    EXPECT_EQ(lt.m2[1], 112);
    EXPECT_EQ(lt.m3[1], 131);  // (130 + 131 + 1) / 2
    EXPECT_EQ(lt.wt[1], 90);   // no m4 votes
    EXPECT_NE(diag.text().find("\n#  changed_chars= 1\n"), std::string::npos);
}

}  // namespace
