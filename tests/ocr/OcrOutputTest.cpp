// Word pitch, spaces, context correction and the assembly of output lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/output/output.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;

namespace {

// A job with hand-made boxes on lines whose rows are given.
struct Boxes : ::testing::Test {
    JobFixture fixture;
    ocr_job* job() { return fixture.job(); }
    void SetUp() override {
        job()->avX = 10;
        job()->avY = 20;
        job()->lines.dx = 1024;
        job()->lines.dy = 0;
        // Entry 0 is taken here, so the first call of line() returns 1, the value the XML test
        // expects for its first line. The word pitch test reads the overall space width from entry
        // 0.
        job()->lines.entries = 1;
        job()->lines.x0[0] = 0;
        job()->lines.x1[0] = 0;
    }
    // A line with rows m1..m4 spanning x0..x1; returns its number.
    int line(int m1, int m2, int m3, int m4, int x0 = 0, int x1 = 1000, int pitch = 8) {
        line_table& lt = job()->lines;
        const int i = lt.entries++;
        lt.m1[i] = m1, lt.m2[i] = m2, lt.m3[i] = m3, lt.m4[i] = m4;
        lt.x0[i] = x0, lt.x1[i] = x1, lt.pitch[i] = pitch, lt.mono[i] = 0, lt.wt[i] = 100;
        return i;
    }
    // The rows come from the line table, so line() must have run first; y0 and y1 take m2 and m3.
    // A code of 0 adds no candidate and leaves the box unrecognized. The list holds the same
    // pointer that is returned, so a test can look at its box after later steps have changed it.
    char_box* box(int ln, int x0, int x1, int code = 0, int weight = 99) {
        const line_table& lt = job()->lines;
        char_box* b = box_create();
        b->x0 = x0, b->x1 = x1, b->y0 = lt.m2[ln], b->y1 = lt.m3[ln];
        b->line = ln;
        b->m1 = lt.m1[ln], b->m2 = lt.m2[ln], b->m3 = lt.m3[ln], b->m4 = lt.m4[ln];
        b->number = job()->numC++;
        if (code) setac(nullptr, b, code, weight);
        list_append(&job()->boxes, b);
        return b;
    }
    // Spaces, context correction and the lines, as the pipeline runs them.
    std::vector<std::string> text(int format) {
        job()->options.output_format = format;
        // Spaces must be in the box list before context_correction, which may take some out again,
        // and the lines are built from what is left. Repeated calls share one job, so a test that
        // wants only the new lines clears text_lines in between.
        insert_spaces(&job()->page, job());
        context_correction(job());
        store_boxtree_to_lines(job(), 0);
        std::vector<std::string> v;
        // Copies each text into a std::string, so the result outlives a later clearing of
        // text_lines.
        for_each_data(&job()->text_lines, char, t) v.push_back(t);
        return v;
    }
    std::string joined(int format) {
        std::string all;
        for (const std::string& s : text(format)) all += s;
        return all;
    }
};

TEST_F(Boxes, WordsLinesAndMarkers) {
    const int a = line(100, 110, 130, 136), b = line(150, 160, 180, 186);
    box(a, 10, 18, 'H');
    box(a, 20, 28, 'i');
    box(a, 45, 53, 'y');   // a gap of 17 is a space
    box(a, 55, 63);        // no candidate: the marker
    box(b, 10, 18, 'o', 60);  // below the certainty: unknown
    const auto lines = text(FMT_UTF8);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Hi y_");
    EXPECT_EQ(lines[1], "_");
}

TEST_F(Boxes, EmptyMarkerAndOwnMarker) {
    const int a = line(100, 110, 130, 136);
    box(a, 10, 18, 'a');
    box(a, 20, 28);
    job()->options.unrecognized_marker = "";
    EXPECT_EQ(joined(FMT_UTF8), "a");
    // Strings are released with free, boxes with box_free_datum. The line table is left alone, so
    // the number in a still holds for the next box.
    list_clear_all(&job()->text_lines, free);
    list_clear_all(&job()->boxes, box_free_datum);
    box(a, 10, 18);
    job()->options.unrecognized_marker = "<?>";
    EXPECT_EQ(joined(FMT_HTML), "<?>");
}

TEST_F(Boxes, LargeLineGapsGiveBlankLines) {
    // Five lines 24 rows apart (12 rows between base line and next x-height), then one 48 rows
    // further down.
    for (int i = 0; i < 6; i++) {
        // With i = 4 the base line is at 196 + 16 = 212 and the next x-height at 268 + 4 = 272,
        // which gives the gap of 60. Between the earlier lines it is 12, for example from 116 to
        // 128.
        const int m1 = 100 + 24 * i + (i == 5 ? 48 : 0);
        box(line(m1, m1 + 4, m1 + 16, m1 + 20), 10, 18, 'x');
    }
    // The remainder runs through 39, 27, 15 and 3 before it turns negative, which makes four line
    // ends. Gaps of 12 stay below 21 and add none.
    const auto lines = text(FMT_ASCII);
    ASSERT_EQ(lines.size(), 6u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(lines[i], "x") << i;
    // Median gap 12, "big" 7 * 12 / 4 = 21; the gap of 60 leaves 39: blank lines while it stays
    // positive, in steps of 12. They end the line before the gap.
    EXPECT_EQ(lines[4], "x\n\n\n\n");
    EXPECT_EQ(lines[5], "x");
}

TEST_F(Boxes, XmlIsWellFormedAndCarriesGeometry) {
    const int a = line(100, 110, 130, 136, 10, 63), b = line(150, 160, 180, 186, 10, 30);
    box(a, 10, 18, '<');
    // The weight of 90 is too low for the letter to be printed, so the value is the marker. Both
    // candidates stay in the record all the same: numac is 2, and achars names the one after the
    // first.
    char_box* two = box(a, 20, 28, 'r', 90);
    setac(nullptr, two, 'n', 80);
    setas(nullptr, box(a, 45, 53), "\"&", 97);
    box(b, 10, 18, 0xE9, 99);
    const std::string xml_text = joined(FMT_XML);
    const auto lines = text(FMT_XML);  // the lists are used up: read the stored ones again
    (void)lines;
    EXPECT_EQ(xml_text.rfind("<page x=\"0\" y=\"0\" dx=\"0\" dy=\"0\">\n<block x=\"0\" y=\"0\" dx=\"0\" dy=\"0\">\n", 0), 0u);
    // The width counts both ends, 63 - 10 + 1 = 54, but the height is the plain difference 136 -
    // 100 = 36. A box counts both ends in both directions: 130 - 110 + 1 = 21 rows.
    EXPECT_NE(xml_text.find("<line x=\"10\" y=\"100\" dx=\"54\" dy=\"36\" value=\"1\">\n"), std::string::npos);
    EXPECT_NE(xml_text.find(" <box x=\"10\" y=\"110\" dx=\"9\" dy=\"21\" value=\"&lt;\" numac=\"1\" weights=\"99\" />\n"),
              std::string::npos);
    EXPECT_NE(xml_text.find("value=\"_\" numac=\"2\" weights=\"90,80\" achars=\"n\" />"), std::string::npos);
    EXPECT_NE(xml_text.find("value=\"&quot;&amp;\""), std::string::npos);
    EXPECT_NE(xml_text.find("value=\"&#x0e9;\""), std::string::npos);
    EXPECT_NE(xml_text.find(" <space x="), std::string::npos);
    EXPECT_NE(xml_text.find("value=\"&lt;br /&gt;\""), std::string::npos);  // the line break box
    EXPECT_EQ(xml_text.substr(xml_text.size() - 25), "</line>\n</block>\n</page>\n");
    testutil::TempDir dir;
    ocrtest::write_bytes(dir.file("page.xml"), xml_text);
    EXPECT_EQ(testutil::run("python3 -c \"import sys, xml.dom.minidom as m; m.parse(sys.argv[1])\" '" +
                            dir.file("page.xml") + "'"),
              0)
        << xml_text;
}

TEST_F(Boxes, TexHtmlAndIsoTexts) {
    const int a = line(100, 110, 130, 136);
    box(a, 10, 18, '&');
    box(a, 20, 28, 0xFC);
    EXPECT_EQ(joined(FMT_TEX), "\\&\\\"u");
    // The boxes stay and are converted again; without this the next joined text could still begin
    // with the TeX line.
    list_clear_all(&job()->text_lines, free);
    EXPECT_EQ(joined(FMT_HTML), "&amp;&uuml;");
    list_clear_all(&job()->text_lines, free);
    EXPECT_EQ(joined(FMT_ISO8859_1), "&\xFC");
}

TEST_F(Boxes, WriteTextLinesPerFormat) {
    testutil::TempDir dir;
    const std::string path = dir.file("out.txt");
    for (int format : {FMT_HTML, FMT_XML, FMT_UTF8}) {
        list_clear_all(&job()->text_lines, free);
        // The list's elements are released with free, so literals have to be duplicated first.
        for (const char* t : {"one", "two"}) list_append(&job()->text_lines, strdup(t));
        job()->out = fopen(path.c_str(), "w");
        job()->options.output_format = format;
        EXPECT_EQ(write_text_lines(job()), 0);
        fclose(job()->out);
        // The job must not keep a pointer to the stream that was just closed.
        job()->out = stdout;
        EXPECT_EQ(job()->text_lines.n, 0);
        const std::string written = ocrtest::read_text_file(path);
        if (format == FMT_HTML) EXPECT_EQ(written, "one<br />\ntwo<br />\n");
        // XML texts bring their own line ends, as the geometry test shows, so the writer puts
        // nothing between them.
        if (format == FMT_XML) EXPECT_EQ(written, "onetwo");
        if (format == FMT_UTF8) EXPECT_EQ(written, "one\ntwo\n");
    }
}

TEST_F(Boxes, ContextCorrection) {
    job()->options.certainty = 50;
    const int a = line(100, 110, 130, 136);
    // "1" between lower-case consonants stays unless "l" is among its candidates.
    box(a, 10, 18, 'b');
    char_box* one = box(a, 20, 28, '1', 90);
    box(a, 30, 38, 'd');
    box(a, 60, 68, 'x');  // a new word
    char_box* ell = box(a, 70, 78, '1', 85);
    setac(nullptr, ell, 'l', 80);
    box(a, 80, 88, 'a');
    // Two apostrophes in a row become a double quote, sure ones too.
    box(a, 120, 124, '\'', 100);
    char_box* second = box(a, 126, 130, '\'', 100);
    box(a, 140, 148, 'q');
    insert_spaces(&job()->page, job());
    DiagCapture diag;
    job()->options.verbose = 1;
    context_correction(job());
    EXPECT_EQ(one->c, '1');
    EXPECT_EQ(ell->c, 'l');
    // The promoted candidate gets the mean of its old weight and 101, in whole numbers: 181 / 2 =
    // 90.
    EXPECT_EQ(testac(ell, 'l'), (80 + 101) / 2);
    EXPECT_EQ(second->c, '"');
    // The count is 1 although both the l and the double quote were changed.
    EXPECT_NE(diag.text().find(" num_corrected= 1 removed_spaces= 0\n"), std::string::npos);
    store_boxtree_to_lines(job(), 0);
    std::string all;
    for_each_data(&job()->text_lines, char, t) all += t;
    EXPECT_EQ(all, "b1d xla  \" q");
}

TEST_F(Boxes, SpacesBeforeClosingPunctuationGo) {
    job()->options.certainty = 50;
    const int a = line(100, 110, 130, 136);
    box(a, 10, 18, 'a');
    // The gap from 18 to 34 is wider than the pitch of 8, so a space is inserted first and then
    // removed because of the comma.
    char_box* comma = box(a, 34, 36, ',', 90);
    setac(nullptr, comma, '.', 80);
    box(a, 60, 68, 'b');
    EXPECT_EQ(joined(FMT_UTF8), "a,  b");  // the space after it is 21 wide: two blanks
    list_clear_all(&job()->text_lines, free);
}

TEST_F(Boxes, WordPitchFromGaps) {
    // Letters 10 wide with gaps of 2, words separated by gaps of 14.
    const int a = line(100, 110, 130, 136);
    int x = 10;
    for (int word = 0; word < 6; word++) {
        for (int letter = 0; letter < 4; letter++) {
            box(a, x, x + 9, 'a' + letter);
            x += 12;
        }
        x += 12;
    }
    // Replaces the 8 that line() stored, so a pitch above 4 can only come from check_word_pitch.
    job()->lines.pitch[a] = 0;
    DiagCapture diag;
    job()->options.verbose = 1;
    check_word_pitch(job());
    const int pitch = job()->lines.pitch[a];
    EXPECT_GT(pitch, 4);   // above the letter gap (x0 - previous x1 + 1 = 4)
    EXPECT_LE(pitch, 16);  // not above the word gap (16)
    EXPECT_EQ(job()->options.space_width, job()->lines.pitch[0]);
    EXPECT_NE(diag.text().find(" overall space width is"), std::string::npos);
    job()->options.verbose = 0;
    EXPECT_EQ(joined(FMT_UTF8), "abcd abcd abcd abcd abcd abcd");
}

TEST(OcrAppend, GrowsAndRefusesEmptyTexts) {
    text_buffer buf;
    DiagCapture diag;
    append_text(&buf, "");
    append_text(&buf, nullptr);
    // A null pointer is reported like an empty text, as a length of 0, and neither call stops the
    // later appends.
    EXPECT_EQ(diag.text(), "\n#BUG: appending 0 to a line makes no sense!\n#BUG: appending 0 to a line makes no sense!");
    std::string long_text(1500, 'x');
    append_text(&buf, "ab");
    append_text(&buf, long_text.c_str());
    EXPECT_EQ(std::string(buf.text), "ab" + long_text);
    // 2 + 1500 characters and the closing zero byte need 1503.
    EXPECT_GE(buf.capacity, 1503);
    free(buf.text);
}

}  // namespace
