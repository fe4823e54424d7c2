// The trained glyph classifier: it names rendered glyphs from their ink and line place, it
// answers for glyphs the recognizers leave unknown, and mode bit 512 keeps it silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Ocr/clean/clean.h"
#include "Ocr/recognize/glyph_classifier.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

namespace {

struct WordCase {
    const char* font;
    int size;
    const char* word;  // glyphs that are one box each
};

// Glyph boxes of the analysed page, left to right: no dust, no holes inside glyphs.
std::vector<char_box*> line_boxes(ocr_job* job) {
    remove_dust(job);
    std::vector<char_box*> all, boxes;
    int tallest = 0;
    for_each_data(&job->boxes, char_box, b) {
        all.push_back(b);
        tallest = std::max(tallest, b->y1 - b->y0 + 1);
    }
    for (char_box* b : all) {
        bool inside = false;
        for (const char_box* other : all) inside = inside || (other != b && box_within(b, other));
        if (!inside && 4 * (b->y1 - b->y0 + 1) >= tallest) boxes.push_back(b);
    }
    std::sort(boxes.begin(), boxes.end(), [](const char_box* a, const char_box* b) { return a->x0 < b->x0; });
    return boxes;
}

class GlyphClassifier : public ::testing::TestWithParam<WordCase> {
protected:
    testutil::TempDir dir;
    ocrtest::JobFixture fixture;

    std::vector<char_box*> analyse_word() {
        const std::string font = ocrtest::font_path(GetParam().font);
        if (font.empty()) return {};
        const std::string page = ocrtest::render_text(dir.path().string(), "word", GetParam().word, font, GetParam().size);
        if (page.empty() || !fixture.load(page)) return {};
        fixture.analyse();
        return line_boxes(fixture.job());
    }
};

TEST_P(GlyphClassifier, NamesEveryGlyphOfTheWordSurely) {
    const std::vector<char_box*> boxes = analyse_word();
    const std::string word = GetParam().word;
    ASSERT_EQ(boxes.size(), word.size()) << "the page did not give one box per glyph";
    for (size_t i = 0; i < word.size(); i++) {
        const glyph_guess g = classify_glyph(&fixture.job()->page, boxes[i], fixture.job()->options.cs);
        EXPECT_EQ(g.code, word[i]) << "glyph " << i << " of " << word;
        EXPECT_GE(g.permille, 600) << "glyph " << i << " of " << word;
    }
}

TEST_P(GlyphClassifier, AnswersForUnknownGlyphsUnlessTurnedOff) {
    const std::vector<char_box*> boxes = analyse_word();
    const std::string word = GetParam().word;
    ASSERT_EQ(boxes.size(), word.size());
    ocr_job* job = fixture.job();
    for (char_box* b : boxes) clear_candidates(b), b->c = UNKNOWN;

    job->options.mode = MODE_NO_CLASSIFIER;
    EXPECT_EQ(classify_unsure_glyphs(job), 0);
    for (const char_box* b : boxes) EXPECT_EQ(b->c, UNKNOWN);

    job->options.mode = 0;
    EXPECT_GE(classify_unsure_glyphs(job), (int)word.size());
    for (size_t i = 0; i < word.size(); i++) {
        EXPECT_EQ(boxes[i]->c, word[i]) << "glyph " << i << " of " << word;
        ASSERT_GT(boxes[i]->num_ac, 0);
        EXPECT_GE(boxes[i]->alt_weights[0], job->options.certainty);
    }
}

// Words of glyphs that are one connected component each (no i, j, or punctuation pairs).
const WordCase kWords[] = {
    {"DejaVuSans.ttf", 40, "Rwag7"},
    {"DejaVuSans.ttf", 18, "RPhky"},
    {"LiberationSerif-Regular.ttf", 40, "Sqk&4"},
    {"LiberationSerif-Italic.ttf", 40, "Rbem2"},
};

INSTANTIATE_TEST_SUITE_P(Words, GlyphClassifier, ::testing::ValuesIn(kWords), [](const auto& info) {
    std::string name = info.param.font;
    name = name.substr(0, name.find('.'));
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name + std::to_string(info.param.size) + "_" + std::to_string(info.index);
});

// Italic letters that touch ("tu" of a serif italic) make one box the recognizers leave
// unknown: cut where the least ink stands between them, the classifier names both.
TEST(GlyphClassifierPairs, TouchingItalicLettersReadAsTwo) {
    std::string out, why;
    ASSERT_TRUE(ocrtest::read_rendered({"FreeSerifItalic.ttf", 58}, "Returns are accepted for our star card", &out, &why))
        << why;
    EXPECT_NE(out.find("Returns are accepted for our star card"), std::string::npos) << out;
}

// On a line set upright from italics the recognizers read a w as "iu" or "uu" and are sure of
// look-alikes (k as h): the classifier keeps the w whole and overrules them.
TEST(GlyphClassifierItalics, ItalicLookAlikesAreTheClassifiers) {
    std::string out, why;
    ASSERT_TRUE(ocrtest::read_rendered({"C059-Italic.otf", 44}, "a week back for us, twice by two town banks", &out, &why))
        << why;
    EXPECT_NE(out.find("a week back for us, twice by two town banks"), std::string::npos) << out;
}

}  // namespace
