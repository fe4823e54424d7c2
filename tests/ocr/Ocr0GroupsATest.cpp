// Recognizer groups 1 to 17 on rendered glyphs (each group alone, and no false sure
// answers from any of them), on mirrored glyphs and drawn shapes they must refuse, and on
// sentences read through the whole engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Ocr/clean/clean.h"
#include "Ocr0TestSupport.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

namespace {

using group_fn = int (*)(glyph_context*);

// The tests that look for false answers run this whole list on one box, while group_of picks a
// single entry for a known glyph. A group named in one table and not in the other would be covered
// by only half of the tests, so keep the two in step.
const std::vector<group_fn> kGroupsA = {recog_e_E, recog_f,   recog_B_b, recog_D_d, recog_F,   recog_U_u,
                                        recog_micro, recog_V_v, recog_r_R, recog_m,  recog_T_t, recog_S_s,
                                        recog_g_G, recog_X_x, recog_Y_y, recog_Z_z, recog_W_w};

// The group that handles each glyph.
group_fn group_of(int c) {
    static const std::map<int, group_fn> kGroup = {
        {'e', recog_e_E}, {'E', recog_e_E}, {'f', recog_f},     {'B', recog_B_b}, {'b', recog_B_b},
        {'D', recog_D_d}, {'d', recog_D_d}, {'F', recog_F},     {'U', recog_U_u}, {'u', recog_U_u},
        {0xB5, recog_micro}, {'V', recog_V_v}, {'v', recog_V_v}, {'r', recog_r_R}, {'R', recog_r_R},
        {'m', recog_m},   {'T', recog_T_t}, {'t', recog_T_t},   {'S', recog_S_s}, {'s', recog_S_s},
        {'g', recog_g_G}, {'G', recog_g_G}, {'X', recog_X_x},   {'x', recog_X_x}, {'Y', recog_Y_y},
        {'y', recog_Y_y}, {'Z', recog_Z_z}, {'z', recog_Z_z},   {'W', recog_W_w}, {'w', recog_W_w}};
    auto it = kGroup.find(c);
    // A character without a group gives nullptr, so texts that go through group_of may hold only
    // glyphs from the map.
    return it == kGroup.end() ? nullptr : it->second;
}

using ocrtest::FontCase;

// A rendered line analysed into boxes (in reading order), with its reference lines.
struct RenderedLine {
    testutil::TempDir dir;
    ocrtest::JobFixture fixture;
    // Borrowed pointers into the fixture's job, usable only while this object lives.
    std::vector<char_box*> boxes;
    // Stays false, with no boxes, when the font, the rendering or the loading fails. Gtest's
    // ASSERT macros cannot be used in a constructor, so each test has to check this flag first.
    bool ok = false;
    RenderedLine(const std::string& text, const FontCase& fc, bool mirrored = false) {
        const std::string font = ocrtest::font_path(fc.font);
        if (font.empty()) return;
        // -flop mirrors the whole page left to right, so the order of the glyphs is reversed along
        // with their shapes.
        const std::string page = ocrtest::render_text(dir.path().string(), "page", text, font, fc.size,
                                                      mirrored ? "-flop" : "");
        if (page.empty() || !fixture.load(page)) return;
        fixture.analyse();
        remove_dust(fixture.job());
        glue_holes_inside_chars(fixture.job());
        // Collected only after dust removal and gluing, since those steps may change which boxes
        // exist.
        boxes = ocr0test::all_boxes(fixture.job());
        // Sorting by left edge is enough because the text is one line. The tests pair box i with
        // glyph i and depend on this order.
        std::sort(boxes.begin(), boxes.end(), [](const char_box* a, const char_box* b) { return a->x0 < b->x0; });
        ok = true;
    }
    int cs() { return fixture.job()->options.cs; }
};

class RenderedGroupsA : public ::testing::TestWithParam<FontCase> {};

// Every glyph of groups 1 to 17, one box each; the micro sign needs a descender line.
const char32_t kGlyphs[] = U"eEfBbDdFUuVvrRmTtSsgGXxYyZzWw";

TEST_P(RenderedGroupsA, EachGroupReadsItsGlyphs) {
    std::string text;
    // The space after each glyph keeps neighbours apart, so that each gets its own box. The cast
    // to char loses nothing while kGlyphs is plain ASCII; a glyph beyond that would have to be
    // added as UTF-8.
    for (const char32_t* c = kGlyphs; *c; c++) text += std::string(1, (char)*c) + " ";
    RenderedLine line(text, GetParam());
    ASSERT_TRUE(line.ok) << "could not render with " << GetParam().font;
    const size_t n = std::char_traits<char32_t>::length(kGlyphs);
    // One split or merged glyph would shift all later pairs, so a wrong count ends the test here.
    ASSERT_EQ(line.boxes.size(), n);
    for (size_t i = 0; i < n; i++) {
        char_box* b = line.boxes[i];
        const int want = (int)kGlyphs[i];
        clear_candidates(b);
        // Only the glyph's own group runs on the emptied list, so a good weight cannot come from
        // another group.
        ocr0test::run_group(group_of(want), b, line.cs());
        EXPECT_GE(testac(b, want), 95) << "glyph " << (char)want << " best " << (char)b->c << "(" << b->alt_weights[0]
                                       << ")";
    }
}

TEST_P(RenderedGroupsA, NoGroupIsSureOfAWrongGlyph) {
    // The glyphs from a onwards belong to none of these groups, so for them a candidate of weight
    // 100 is an error whatever its code.
    const std::string text = "e E f B b D d F U u V v r R m T t S s g G X x Y y Z z W w a c h k n o p q 2 5 8 0 &";
    RenderedLine line(text, GetParam());
    ASSERT_TRUE(line.ok);
    std::vector<int> want;
    for (char c : text) {
        if (c != ' ') want.push_back(c);
    }
    ASSERT_EQ(line.boxes.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        char_box* b = line.boxes[i];
        clear_candidates(b);
        // The list is not cleared between groups, so the candidates of all of them gather in one
        // box and are checked together.
        for (group_fn group : kGroupsA) ocr0test::run_group(group, b, line.cs());
        for (int k = 0; k < b->num_ac; k++) {
            // Only weight 100 counts as sure. A wrong candidate at 99 passes, but at 100 even the
            // other case of the same letter fails, such as S for s.
            if (b->alt_weights[k] < 100) continue;
            EXPECT_EQ(b->alt_codes[k], want[i]) << "glyph " << (char)want[i] << " taken for " << (char)b->alt_codes[k];
        }
    }
}

// Mirrored glyphs are not what they mirror: each group refuses its glyph turned around.
// (A mirrored t, whose bar sticks out on both sides, and a mirrored two-storey g stay
// plausible and are left out.)
TEST_P(RenderedGroupsA, MirroredGlyphsAreRefused) {
    const std::string text = "e r d b s S z Z f E F R G y";
    RenderedLine line(text, GetParam(), true);
    ASSERT_TRUE(line.ok);
    std::string glyphs;
    for (char c : text)
        if (c != ' ') glyphs += c;
    // The text starts with e and ends with y, so on the mirrored page y is leftmost and the
    // expected glyphs must be reversed too.
    std::reverse(glyphs.begin(), glyphs.end());
    ASSERT_EQ(line.boxes.size(), glyphs.size());
    for (size_t i = 0; i < glyphs.size(); i++) {
        char_box* b = line.boxes[i];
        clear_candidates(b);
        ocr0test::run_group(group_of(glyphs[i]), b, line.cs());
        // Only the glyph's own code is checked: a mirrored d may look like b, but must not score
        // as d. A weak candidate below 90 is tolerated, whereas upright glyphs have to reach 95.
        EXPECT_LT(testac(b, glyphs[i]), 90) << "mirrored " << glyphs[i] << " read as itself";
    }
}

TEST_P(RenderedGroupsA, SentencesThroughTheEngine) {
    testutil::TempDir dir;
    const std::string font = ocrtest::font_path(GetParam().font);
    ASSERT_FALSE(font.empty());
    const std::string text = "Fred meets Zoe by the old mill; Ben gives Max a few big yellow frogs.";
    const std::string page = ocrtest::render_text(dir.path().string(), "page", text, font, GetParam().size);
    ASSERT_FALSE(page.empty());
    std::string out, err;
    ASSERT_EQ(ocrtest::run_ocr("'" + page + "'", &out, &err), 0);
    // Space widths are not the recognizers' business: runs of spaces count as one.
    std::string words;
    for (char c : out)
        if (!(c == ' ' && !words.empty() && words.back() == ' ')) words += c;
    // A substring search allows extra output around the sentence, such as a final line break, but
    // letters, case and punctuation must match exactly.
    EXPECT_NE(words.find(text), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RenderedGroupsA,
                         ::testing::Values(FontCase{"DejaVuSans.ttf", 40}, FontCase{"DejaVuSans.ttf", 64},
                                           FontCase{"LiberationSerif-Regular.ttf", 40},
                                           FontCase{"LiberationSerif-Regular.ttf", 64},
                                           FontCase{"DejaVuSans-Bold.ttf", 48}, FontCase{"LiberationMono-Regular.ttf", 48},
                                           FontCase{"DejaVuSerif-Bold.ttf", 48}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             std::string name = info.param.font;
                             // Gtest test names may not contain dashes or dots.
                             // DejaVuSans-Bold.ttf at 48 becomes DejaVuSans_Bold48, and the size
                             // keeps two cases of one font distinct.
                             std::replace(name.begin(), name.end(), '-', '_');
                             name = name.substr(0, name.find('.'));
                             return name + std::to_string(info.param.size);
                         });

// Drawn shapes that are no letter: no group of 1 to 17 may be sure of them.
TEST(Ocr0GroupsA, ShapesThatAreNoLetter) {
    struct Shape {
        const char* what;
        void (*draw)(ocrtest::Page&);
    } shapes[] = {
        {"solid block", [](ocrtest::Page& p) { p.fill_rect(20, 30, 39, 59); }},
        {"hollow square",
         [](ocrtest::Page& p) {
             p.fill_rect(20, 30, 39, 59);
             // Painting with 255 clears the inside and leaves walls 4 pixels thick.
             p.fill_rect(24, 34, 35, 55, 255);
         }},
        {"plus",
         [](ocrtest::Page& p) {
             p.fill_rect(28, 30, 31, 59);
             p.fill_rect(16, 43, 43, 46);
         }},
        {"disc",
         [](ocrtest::Page& p) {
             for (int y = -12; y <= 12; y++)
                 for (int x = -12; x <= 12; x++)
                     if (x * x + y * y <= 144) p.fill_rect(30 + x, 45 + y, 30 + x, 45 + y);
         }},
        {"slash",
         [](ocrtest::Page& p) {
             // The stroke moves one pixel left every two rows, from columns 35 to 38 in row 30 to
             // columns 21 to 24 in row 59.
             for (int i = 0; i < 30; i++) p.fill_rect(35 - i / 2, 30 + i, 38 - i / 2, 30 + i);
         }},
    };
    for (const Shape& s : shapes) {
        ocrtest::Page page(80, 90);
        s.draw(page);
        ocrtest::JobFixture fixture;
        fixture.set_page(page);
        fixture.analyse();
        // Each shape is connected and gives one box. If none were found, at(0) would throw and
        // fail the test instead of reading past the end.
        char_box* b = ocr0test::all_boxes(fixture.job()).at(0);
        // The lines are ascender top, x-height, base line and descender bottom. A shape in rows 30
        // to 59 fills the x-height zone like a real small letter, so its position alone does not
        // give it away.
        ocr0test::set_lines(b, 10, 30, 60, 75);
        for (group_fn group : kGroupsA) ocr0test::run_group(group, b, fixture.job()->options.cs);
        for (int k = 0; k < b->num_ac; k++)
            EXPECT_LT(b->alt_weights[k], 100) << s.what << " taken for " << (char)b->alt_codes[k];
    }
}

// Drawn variants on either side of one hard test of a group: the first is offered, the
// second refused.
TEST(Ocr0GroupsA, HardTestsOnDrawnShapes) {
    using draw_fn = void (*)(ocrtest::Page&);
    struct Pair {
        const char* what;
        group_fn group;
        int code;
        draw_fn accepted, refused;
    } pairs[] = {
        {"u: open top / top closed in every middle column", recog_U_u, 'u',
         [](ocrtest::Page& p) {
             p.fill_rect(20, 30, 23, 59);
             p.fill_rect(34, 30, 37, 59);
             p.fill_rect(20, 56, 37, 59);
         },
         [](ocrtest::Page& p) {
             p.fill_rect(20, 30, 23, 59);
             p.fill_rect(34, 30, 37, 59);
             p.fill_rect(20, 56, 37, 59);
             // This bar is the only difference from the accepted u; it turns the open cup into a
             // closed frame.
             p.fill_rect(20, 30, 37, 33);
         }},
        {"m: equal gaps / gaps of 2 and 10", recog_m, 'm',
         [](ocrtest::Page& p) {
             for (int x : {10, 20, 30}) p.fill_rect(x, 30, x + 3, 59);
             p.fill_rect(10, 30, 33, 33);
         },
         [](ocrtest::Page& p) {
             // Only the middle stem moves. Stems at 10, 20 and 30, each 4 wide, leave gaps of 6
             // and 6; with the middle one at 16 the gaps are 2 and 10, while the total width stays
             // 24.
             for (int x : {10, 16, 30}) p.fill_rect(x, 30, x + 3, 59);
             p.fill_rect(10, 30, 33, 33);
         }},
        {"x: crossing diagonals / a plus sign", recog_X_x, 'x',
         [](ocrtest::Page& p) {
             for (int i = 0; i < 30; i++) {
                 // The product is taken before the division, so i * 2 / 3 runs from 0 to 19 in
                 // whole pixels. One stroke goes from column 15 to 34, the other from 34 to 15,
                 // and they cross around rows 44 and 45.
                 p.fill_rect(15 + i * 2 / 3, 30 + i, 18 + i * 2 / 3, 30 + i);
                 p.fill_rect(34 - i * 2 / 3, 30 + i, 37 - i * 2 / 3, 30 + i);
             }
         },
         [](ocrtest::Page& p) {
             // The plus is 30 by 30 pixels and crosses near its centre like the x, but has no
             // slanted strokes.
             p.fill_rect(25, 30, 28, 59);
             p.fill_rect(12, 43, 41, 46);
         }},
    };
    for (const Pair& pair : pairs) {
        for (int variant = 0; variant < 2; variant++) {
            ocrtest::Page page(80, 90);
            (variant == 0 ? pair.accepted : pair.refused)(page);
            // Each variant gets a new page and job, so candidates of the accepted shape cannot
            // reach the refused one.
            ocrtest::JobFixture fixture;
            fixture.set_page(page);
            fixture.analyse();
            char_box* b = ocr0test::all_boxes(fixture.job()).at(0);
            ocr0test::set_lines(b, 10, 30, 60, 75);
            ocr0test::run_group(pair.group, b, fixture.job()->options.cs);
            // Refusal here means a weight of exactly 0, which is stricter than the limit of 90 for
            // mirrored glyphs: the group must not offer the code even as a weak guess.
            if (variant == 0)
                EXPECT_GE(testac(b, pair.code), 95) << pair.what << ": the first shape";
            else
                EXPECT_EQ(testac(b, pair.code), 0) << pair.what << ": the second shape";
        }
    }
}

}  // namespace
