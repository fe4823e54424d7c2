// The recognizers are never sure of a wrong glyph: lines of mixed letters, digits and
// symbols in six fonts at three sizes (and two bold fonts) go through the engine's page
// stages, and every box's candidates with certainty 100 must name the glyph drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Ocr/output/output.h"
#include "Ocr0TestSupport.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

namespace {

using ocrtest::FontCase;

// UTF-8 text into code points, spaces left out.
std::vector<int> glyphs_of(const std::string& text) {
    std::vector<int> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        int cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < text.size(); k++) cp = (cp << 6) | (text[i + k] & 0x3F);
        i += n;
        if (cp != ' ') out.push_back(cp);
    }
    return out;
}

std::string utf8(int code) {
    return code_to_text(code, FMT_UTF8);
}

// Glyphs a shape alone cannot tell apart in some fonts: a sure answer naming the other one
// is no error of a recognizer.
bool look_alike(int drawn, int read) {
    static const std::vector<std::string> kSets = {"Il|1", "O0"};
    for (const std::string& set : kSets)
        if (set.find((char)drawn) != std::string::npos && set.find((char)read) != std::string::npos)
            return true;
    return false;
}

std::string candidates_of(const char_box* b) {
    std::ostringstream s;
    for (int k = 0; k < b->num_ac; k++)
        s << (b->alt_strings[k] ? std::string(b->alt_strings[k]) : utf8(b->alt_codes[k])) << "("
          << b->alt_weights[k] << ") ";
    return s.str();
}

// The boxes of a rendered line after the recognition stages, in reading order, without the
// spaces and line breaks the engine inserts.
struct ReadLine {
    testutil::TempDir dir;
    ocrtest::JobFixture fixture;
    std::vector<char_box*> boxes;
    std::string why;
    // extra: further convert options (a blur, say).
    ReadLine(const std::string& text, const FontCase& fc, const std::string& extra) {
        const std::string font = ocrtest::font_path(fc.font);
        if (font.empty()) {
            why = std::string(fc.font) + " is not installed";
            return;
        }
        const std::string page =
            ocrtest::render_text(dir.path().string(), "page", text, font, fc.size, extra);
        if (page.empty() || !fixture.load(page)) {
            why = "could not render the line";
            return;
        }
        ocrtest::DiagCapture quiet;
        if (pgm2asc_main(fixture.job()) != 0) {
            why = "the page stages failed";
            return;
        }
        for (char_box* b : ocr0test::all_boxes(fixture.job()))
            if (b->num_frames > 0) boxes.push_back(b);  // inserted spaces have no outline
    }
};

// Each glyph of the line is one box; no box may hold a wrong candidate of certainty 100.
void expect_no_wrong_sure_answer_in(const std::string& text, const FontCase& fc,
                                    const std::string& extra = "") {
    ReadLine line(text, fc, extra);
    ASSERT_TRUE(line.why.empty()) << line.why;
    const std::vector<int> want = glyphs_of(text);
    std::ostringstream got;
    for (const char_box* b : line.boxes) got << utf8(b->c);
    ASSERT_EQ(line.boxes.size(), want.size()) << "\"" << text << "\" cut into " << got.str();
    for (size_t i = 0; i < want.size(); i++) {
        const char_box* b = line.boxes[i];
        for (int k = 0; k < b->num_ac; k++) {
            if (b->alt_weights[k] < 100 || b->alt_strings[k]) continue;
            const int read = b->alt_codes[k];
            EXPECT_TRUE(read == want[i] || look_alike(want[i], read))
                << "'" << utf8(want[i]) << "' sure to be '" << utf8(read) << "' in \"" << text
                << "\", candidates " << candidates_of(b);
        }
    }
}

class SureAnswers : public ::testing::TestWithParam<FontCase> {
  protected:
    void expect_no_wrong_sure_answer(const std::string& text) {
        expect_no_wrong_sure_answer_in(text, GetParam());
    }
};

// Every line holds lower-case letters, so that the engine finds its x-height.
TEST_P(SureAnswers, LowerCaseLetters) {
    expect_no_wrong_sure_answer("a b c d e f g h k m n o p q r s t u v w x y z");
}

TEST_P(SureAnswers, CapitalsAmongLowerCase) {
    expect_no_wrong_sure_answer("A a B b C c D d E e F f G g H h K k L n M m N x");
    expect_no_wrong_sure_answer("O o P p Q q R r S s T t U u V v W w X x Y y Z z");
}

TEST_P(SureAnswers, DigitsAmongLetters) {
    expect_no_wrong_sure_answer("0 a 1 b 2 c 3 d 4 e 5 n 6 o 7 p 8 q 9 s");
    expect_no_wrong_sure_answer("42 a S5 e D0 n ZB o 2Z x");
    expect_no_wrong_sure_answer("a+b 1+1 c 42");
    expect_no_wrong_sure_answer("42 a S5 e D0 n ZB o 2Z x 1+1 c");
}

TEST_P(SureAnswers, BracketsAndSymbols) {
    expect_no_wrong_sure_answer("( a ) [ b ] { c } / < e > $ & n @ # + x");
}

TEST_P(SureAnswers, MarksAndLettersOfTheLastGroup) {
    expect_no_wrong_sure_answer("ß a Ω Ø e ø ¢ n æ € ç B x");
}

// Blurred serif text, as a scan at 300 dpi: the crotch of a k fills in, but its leg still
// runs off to the right where an h stands upright.
TEST(SureAnswersBlurred, SerifLetters) {
    const FontCase cases[] = {
        {"LiberationSerif-Regular.ttf", 50}, {"LiberationSerif-Regular.ttf", 58}, {"DejaVuSerif.ttf", 50}};
    for (const FontCase& c : cases) {
        SCOPED_TRACE(ocrtest::font_case_name(c) + " blurred");
        expect_no_wrong_sure_answer_in("banks pink week kitchen", c, "-blur 0x1.1");
    }
}

// Small serif and monospaced capital S: its upper end curls down on the right, where the
// bar of a 5 ends free.
TEST(SureAnswersSmall, CapitalSIsNoFive) {
    const FontCase cases[] = {{"LiberationSerif-Regular.ttf", 24},
                              {"LiberationSerif-Bold.ttf", 20},
                              {"LiberationMono-Regular.ttf", 20},
                              {"FreeSerif.ttf", 24}};
    for (const FontCase& c : cases) {
        SCOPED_TRACE(ocrtest::font_case_name(c));
        expect_no_wrong_sure_answer_in("5 a 55 b 25 c S d Ss e 5S", c);
    }
}

// A small o is as round on the right as on the left, where an a has its straight stem.
TEST(SureAnswersSmall, SmallOIsNoA) {
    const FontCase cases[] = {
        {"LiberationSans-Regular.ttf", 20}, {"FreeSans.ttf", 24}, {"LiberationMono-Regular.ttf", 20}};
    for (const FontCase& c : cases) {
        SCOPED_TRACE(ocrtest::font_case_name(c));
        expect_no_wrong_sure_answer_in("b o d a n o p o q e o x", c);
    }
}

// A small $ has its rings closed by the stroke through it: that stroke runs unbroken from
// the top row to the bottom row, which no 8, % or & has.
TEST(SureAnswersSmall, DollarIsNoEightOrPercent) {
    const FontCase cases[] = {{"DejaVuSans.ttf", 20},
                              {"DejaVuSerif.ttf", 24},
                              {"LiberationSans-Regular.ttf", 24},
                              {"FreeSans.ttf", 20},
                              {"LiberationMono-Regular.ttf", 24}};
    for (const FontCase& c : cases) {
        SCOPED_TRACE(ocrtest::font_case_name(c));
        expect_no_wrong_sure_answer_in("a $5 b 8 c & e 88 x", c);
    }
}

// A small 2 stands on a base bar; a J ends in a hook under its stem.
TEST(SureAnswersSmall, TwoIsNoJ) {
    const FontCase cases[] = {{"DejaVuSans.ttf", 20}, {"DejaVuSansMono.ttf", 20}};
    for (const FontCase& c : cases) {
        SCOPED_TRACE(ocrtest::font_case_name(c));
        expect_no_wrong_sure_answer_in("Jack 42 Joy 2 a J2 x", c);
    }
}

// A monospaced Z has a square top corner where a 2 is round.
TEST(SureAnswersMono, SquareZIsNoTwo) {
    for (int size : {24, 36}) {
        SCOPED_TRACE(size);
        expect_no_wrong_sure_answer_in("42 a ZB o 2Z x", FontCase{"LiberationMono-Regular.ttf", size});
    }
}

// Bold serif capitals whose serifs touch: the glued R and D leave two counters side by side,
// which is no slashed O. A glued box holds two glyphs, so here every sure candidate of any
// box must merely be a glyph of the line.
TEST(SureAnswersGlued, BoldSerifCapitals) {
    const std::string text = "BRD a 8 Bx";
    ReadLine line(text, FontCase{"LiberationSerif-Bold.ttf", 64}, "");
    ASSERT_TRUE(line.why.empty()) << line.why;
    ASSERT_FALSE(line.boxes.empty());
    const std::vector<int> glyphs = glyphs_of(text);
    for (const char_box* b : line.boxes)
        for (int k = 0; k < b->num_ac; k++) {
            if (b->alt_weights[k] < 100 || b->alt_strings[k]) continue;
            EXPECT_NE(std::find(glyphs.begin(), glyphs.end(), b->alt_codes[k]), glyphs.end())
                << "a box of \"" << text << "\" sure to be '" << utf8(b->alt_codes[k]) << "'";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, SureAnswers,
    ::testing::Values(
        FontCase{"DejaVuSans.ttf", 30}, FontCase{"DejaVuSans.ttf", 40}, FontCase{"DejaVuSans.ttf", 64},
        FontCase{"DejaVuSerif.ttf", 30}, FontCase{"DejaVuSerif.ttf", 40}, FontCase{"DejaVuSerif.ttf", 64},
        FontCase{"LiberationSans-Regular.ttf", 30}, FontCase{"LiberationSans-Regular.ttf", 40},
        FontCase{"LiberationSans-Regular.ttf", 64}, FontCase{"LiberationSerif-Regular.ttf", 30},
        FontCase{"LiberationSerif-Regular.ttf", 40}, FontCase{"LiberationSerif-Regular.ttf", 64},
        FontCase{"FreeSans.ttf", 30}, FontCase{"FreeSans.ttf", 40}, FontCase{"FreeSans.ttf", 64},
        FontCase{"FreeSerif.ttf", 30}, FontCase{"FreeSerif.ttf", 40}, FontCase{"FreeSerif.ttf", 64},
        FontCase{"LiberationSerif-Regular.ttf", 36}, FontCase{"LiberationSerif-Regular.ttf", 56},
        FontCase{"DejaVuSerif.ttf", 36}, FontCase{"FreeSansBold.ttf", 56},
        FontCase{"DejaVuSans-Bold.ttf", 40}, FontCase{"LiberationSerif-Bold.ttf", 30}),
    [](const ::testing::TestParamInfo<FontCase>& info) {
        // "LiberationSerif-Bold.ttf" at 30: "LiberationSerifBold30"
        std::string name = info.param.font;
        name = name.substr(0, name.find('.'));
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "-Regular") == 0)
            name.resize(name.size() - 8);
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name + std::to_string(info.param.size);
    });

}  // namespace
