// Recognizer groups 18 to 35 on rendered text: letters, digits and symbols in a sans and a
// serif font at two sizes, read through the whole engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

namespace {

struct Case {
    const char* font;
    int size;
};

// UTF-8 text into code points, spaces and line breaks left out.
std::vector<std::u32string::value_type> glyphs_of(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < text.size(); k++) cp = (cp << 6) | (text[i + k] & 0x3F);
        i += n;
        if (cp != ' ' && cp != '\n') out.push_back(cp);
    }
    return out;
}

class RenderedGroupsB : public ::testing::TestWithParam<Case> {
protected:
    testutil::TempDir dir;

    // Reads the rendered text back; each glyph must come out as written, or as one of the
    // look-alikes a shape alone cannot tell from it (given as "glyph:alternatives").
    void expect_read(const std::string& text, const std::vector<std::string>& look_alikes = {},
                     const std::string& options = "") {
        const std::string font = ocrtest::font_path(GetParam().font);
        ASSERT_FALSE(font.empty()) << GetParam().font << " is not installed";
        const std::string page = ocrtest::render_text(dir.path().string(), "page", text, font, GetParam().size);
        ASSERT_FALSE(page.empty()) << "ImageMagick could not render the page";
        std::string out, err;
        ASSERT_EQ(ocrtest::run_ocr(options + " '" + page + "'", &out, &err), 0);
        const auto want = glyphs_of(text), got = glyphs_of(out);
        ASSERT_EQ(got.size(), want.size()) << "read: " << out;
        for (size_t i = 0; i < want.size(); i++) {
            if (got[i] == want[i]) continue;
            bool allowed = false;
            for (const std::string& l : look_alikes) {
                const auto g = glyphs_of(l);
                if (g.size() >= 2 && g[0] == want[i])
                    for (size_t k = 2; k < g.size(); k++) allowed = allowed || g[k] == got[i];
            }
            EXPECT_TRUE(allowed) << "glyph " << i << " of \"" << text << "\" read as U+" << std::hex << (int)got[i]
                                 << " in " << out;
        }
    }
};

TEST_P(RenderedGroupsB, LettersOfGroupsEighteenToThirtyOne) {
    // A bare stem reads as l: I looks the same in sans fonts.
    expect_read("A a G C c L l O o P p Q q", {"I:l"});
    expect_read("i j J n M N h H k K", {"I:l"});
}

TEST_P(RenderedGroupsB, CapitalIWithSerifsOrAsBareStem) { expect_read("I", {"I:l"}); }

// The digits group alone, as the numbers-only switch runs it.
TEST_P(RenderedGroupsB, Digits) { expect_read("5 1 2 3 4 6 7 8 9 0", {}, "-n 1"); }

TEST_P(RenderedGroupsB, BracketsAndSymbols) { expect_read("a ( ) [ ] { } / < > $ & ? @ # | x"); }

TEST_P(RenderedGroupsB, MarksAndLettersOfTheLastGroup) { expect_read("a • Ω Ø ¢ æ ç x"); }

TEST_P(RenderedGroupsB, LettersWithMarksBelowAndSection) { expect_read("Ala Ą § x"); }

TEST_P(RenderedGroupsB, MarksWithADotBelowAndRaisedStar) { expect_read("Stop it now! Why not? A star* here"); }

TEST_P(RenderedGroupsB, WordsMixingTheGroups) {
    expect_read("Quick Jack packs 47 kind hogs (on 6 ponds) [a 90 gain] for $58", {"I:l"});
}

// A serif 5 whose stem leans out to the left below the bar, at the sizes of a 300 dpi scan.
TEST(RenderedDigits, FiveWithASlantedStem) {
    for (int size : {40, 58, 64}) {
        std::string out, why;
        ASSERT_TRUE(ocrtest::read_rendered({"FreeSerif.ttf", size}, "a 500 and 7:45", &out, &why)) << why;
        EXPECT_NE(out.find("500"), std::string::npos) << size << ": " << out;
        EXPECT_NE(out.find("7:45"), std::string::npos) << size << ": " << out;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, RenderedGroupsB,
                         ::testing::Values(Case{"DejaVuSans.ttf", 40}, Case{"DejaVuSans.ttf", 64},
                                           Case{"LiberationSerif-Regular.ttf", 40},
                                           Case{"LiberationSerif-Regular.ttf", 64}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.font;
                             name = name.substr(0, name.find_first_of("-."));
                             return name + std::to_string(info.param.size);
                         });

}  // namespace
