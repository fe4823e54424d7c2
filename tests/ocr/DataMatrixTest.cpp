// Data Matrix ECC200: symbols of every size made by dmtxwrite are found on the page and read
// into their full codeword stream, which must equal the codewords dmtxwrite placed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Ocr/barcode/barcode.h"
#include "Ocr/box.h"
#include "Ocr/clean/clean.h"
#include "Ocr/barcode/datamatrix.h"
#include "Ocr/job.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::DiagCapture;
using ocrtest::JobFixture;

namespace {

struct Size {
    int rows, cols;
};
const Size kSizes[] = {{10, 10},  {12, 12},   {14, 14},   {16, 16},   {18, 18},  {20, 20}, {22, 22},  {24, 24},
                       {26, 26},  {32, 32},   {36, 36},   {40, 40},   {44, 44},  {48, 48}, {52, 52},  {64, 64},
                       {72, 72},  {80, 80},   {88, 88},   {96, 96},   {104, 104}, {120, 120}, {132, 132}, {144, 144},
                       {8, 18},   {8, 32},    {12, 26},   {12, 36},   {16, 36},  {16, 48}};

std::string size_name(const Size& s) { return std::to_string(s.rows) + "x" + std::to_string(s.cols); }

// The codewords dmtxwrite places for the message ("-c" listing: d:NNN and e:NNN lines).
std::vector<int> dmtx_codewords(const std::string& dir, const std::string& message, const Size& s) {
    ocrtest::write_bytes(dir + "/msg", message);
    const std::string listing =
        testutil::capture("dmtxwrite -s " + size_name(s) + " -c -o /dev/null < '" + dir + "/msg' 2>/dev/null");
    std::vector<int> cw;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line))
        if (line.size() > 2 && (line[0] == 'd' || line[0] == 'e') && line[1] == ':') cw.push_back(std::stoi(line.substr(2)));
    return cw;
}

// The symbol as a grey PGM page; empty when dmtxwrite fails.
std::string dmtx_page(const std::string& dir, const std::string& message, const Size& s, int module, int margin) {
    ocrtest::write_bytes(dir + "/msg", message);
    const std::string out = dir + "/dm_" + size_name(s) + ".pgm";
    const std::string cmd = "dmtxwrite -s " + size_name(s) + " -d " + std::to_string(module) + " -m " +
                            std::to_string(margin) + " -o '" + out + "' < '" + dir + "/msg' 2>/dev/null";
    return testutil::run(cmd) == 0 ? out : "";
}

// The raw stream as the element shows it, written here from the rendering rules.
std::string expected_element(const std::vector<int>& cw) {
    std::string text;
    for (int v : cw) {
        if (v >= 33 && v <= 128) {
            const char c = (char)(v - 1);
            text += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
        } else if (v >= 130 && v <= 229) {
            text += std::to_string((v - 130) / 10) + std::to_string((v - 130) % 10);
        } else {
            text += "&#" + std::to_string(v) + ";";
        }
    }
    return "<barcode type=\"datamatrix ecc200\" rawcode=\"" + text + "\" />";
}

// Runs the page stages up to the barcode search (dust removal and the smoothing of big glyphs,
// which must leave small modules alone, included); returns the texts of the Data Matrix boxes.
std::vector<std::string> symbols_on(JobFixture* f) {
    f->analyse();
    remove_dust(f->job());
    smooth_big_chars(f->job());
    detect_barcode(f->job());
    std::vector<std::string> found;
    for_each_data(&f->job()->boxes, char_box, b) {
        if (b->num_ac > 0 && b->alt_strings[0] && strstr(b->alt_strings[0], "datamatrix")) {
            EXPECT_EQ(b->c, 0);  // its reading is the text
            EXPECT_EQ(b->num_ac, 1);
            EXPECT_EQ(b->alt_weights[0], 99);
            found.push_back(b->alt_strings[0]);
        }
    }
    return found;
}

bool have_dmtx() { return testutil::haveTool("dmtxwrite"); }

TEST(DataMatrixTest, EverySizeGivesItsFullCodewordStream) {
    if (!have_dmtx()) GTEST_SKIP() << "dmtxwrite missing";
    testutil::TempDir tmp;
    const std::string dir = tmp.path().string();
    for (const Size& s : kSizes) {
        for (int module : {2, 4}) {
            SCOPED_TRACE(size_name(s) + " module " + std::to_string(module));
            const std::string message = s.rows == 10 ? "Ab9" : "Ab1234";  // 10x10 holds three
            const std::vector<int> cw = dmtx_codewords(dir, message, s);
            ASSERT_FALSE(cw.empty());
            const std::string page = dmtx_page(dir, message, s, module, 4 * module);
            ASSERT_FALSE(page.empty());
            JobFixture f;
            ASSERT_TRUE(f.load(page));
            const std::vector<std::string> found = symbols_on(&f);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0], expected_element(cw));
            // Nothing of the symbol is left as a box of its own.
            EXPECT_EQ(f.job()->boxes.n, 1);
        }
    }
}

TEST(DataMatrixTest, TextNeedingQuotesAndCodewordCountsBySize) {
    if (!have_dmtx()) GTEST_SKIP() << "dmtxwrite missing";
    testutil::TempDir tmp;
    const std::string dir = tmp.path().string();
    struct Case {
        Size size;
        const char* message;
        size_t codewords;
    } cases[] = {
        {{10, 10}, "A", 8},
        {{12, 36}, "x<y & \"z\"", 40},
        {{8, 18}, "99", 12},
        {{16, 48}, "Ravlo reads Data Matrix 2026", 77},
        {{144, 144}, "last", 2178},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::vector<int> cw = dmtx_codewords(dir, c.message, c.size);
        ASSERT_EQ(cw.size(), c.codewords);
        const std::string page = dmtx_page(dir, c.message, c.size, 3, 9);
        ASSERT_FALSE(page.empty());
        JobFixture f;
        ASSERT_TRUE(f.load(page));
        const std::vector<std::string> found = symbols_on(&f);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], expected_element(cw));
    }
}

// The ASCII part of the data codewords, decoded here, equals what dmtxread reads.
TEST(DataMatrixTest, DataCodewordsAgreeWithTheReferenceReader) {
    if (!have_dmtx() || !testutil::haveTool("dmtxread")) GTEST_SKIP() << "dmtx-utils missing";
    testutil::TempDir tmp;
    const std::string dir = tmp.path().string();
    const std::string message = "Invoice 4711, 2026-12-15";
    const std::string page = dmtx_page(dir, message, {26, 26}, 3, 12);
    ASSERT_FALSE(page.empty());
    const std::string png = dir + "/dm.png";
    ASSERT_EQ(testutil::run("convert '" + page + "' '" + png + "'"), 0);
    const std::string reference = testutil::capture("dmtxread '" + png + "' 2>/dev/null");
    ASSERT_EQ(reference.substr(0, message.size()), message);

    JobFixture f;
    ASSERT_TRUE(f.load(page));
    const std::vector<std::string> found = symbols_on(&f);
    ASSERT_EQ(found.size(), 1u);
    // The rendering of data codewords is the text itself (ASCII and digit pairs) up to the pad.
    const std::string head = "rawcode=\"";
    const std::string raw = found[0].substr(found[0].find(head) + head.size());
    EXPECT_EQ(raw.substr(0, raw.find("&#129;")), message);
}

// Symbols turned off the page axes and scanned (fading ink, blur, noise) are resampled upright
// and read whole: the check codewords repair what the scan lost.
TEST(DataMatrixTest, TurnedAndScannedSymbolsRead) {
    if (!have_dmtx()) GTEST_SKIP() << "dmtxwrite missing";
    testutil::TempDir tmp;
    const std::string dir = tmp.path().string();
    const std::string message = "Ab1234";
    const std::string scan = " \\( +clone -sparse-color Barycentric '0,0 black %w,%h gray(170)' \\) -compose lighten"
                             " -composite -blur 0x1.2 -seed 5 -attenuate 0.5 +noise Gaussian";
    const struct {
        const char* what;
        Size size;
        int module;
        std::string degrade;
    } cases[] = {
        {"turned 8 degrees", {16, 16}, 4, "-background white -rotate 8"},
        {"turned -10 degrees", {20, 20}, 3, "-background white -rotate -10"},
        {"scanned", {16, 16}, 4, scan},
        {"turned 7 degrees and scanned", {18, 18}, 4, "-background white -rotate 7" + scan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string clean = dmtx_page(dir, message, c.size, c.module, 8 * c.module);
        ASSERT_FALSE(clean.empty());
        const std::string page = dir + "/degraded.pgm";
        ASSERT_EQ(testutil::run("convert '" + clean + "' -colorspace Gray " + c.degrade + " -depth 8 '" + page + "'"), 0);
        JobFixture f;
        ASSERT_TRUE(f.load(page));
        const std::vector<std::string> found = symbols_on(&f);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], expected_element(dmtx_codewords(dir, message, c.size)));
    }
}

// A finder module lost is made good by the check codewords (the reading must then be the
// symbol's own); without its top clock track a square of modules is no symbol.
TEST(DataMatrixTest, DamagedFinderReadsMissingClockTrackIsNoSymbol) {
    if (!have_dmtx()) GTEST_SKIP() << "dmtxwrite missing";
    testutil::TempDir tmp;
    const std::string dir = tmp.path().string();
    const std::string page = dmtx_page(dir, "Ab1234", {16, 16}, 4, 16);
    ASSERT_FALSE(page.empty());
    const std::string whole = expected_element(dmtx_codewords(dir, "Ab1234", {16, 16}));
    struct Case {
        const char* what;
        int x0, y0, x1, y1;  // area made light, in pixels
        bool reads;
    } cases[] = {
        {"bottom finder broken", 16 + 5 * 4, 16 + 15 * 4, 16 + 5 * 4 + 3, 16 + 16 * 4 - 1, true},
        {"left finder broken", 16, 16 + 7 * 4, 16 + 3, 16 + 7 * 4 + 3, true},
        {"top clock track missing", 16 + 4, 16, 16 + 16 * 4 - 1, 16 + 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobFixture f;
        ASSERT_TRUE(f.load(page));
        pixel_map* p = &f.job()->page;
        for (int y = c.y0; y <= c.y1; y++)
            for (int x = c.x0; x <= c.x1; x++) p->data[y * p->width + x] = 255;
        const std::vector<std::string> found = symbols_on(&f);
        if (c.reads) {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0], whole);
        } else {
            EXPECT_TRUE(found.empty());
        }
    }
}

TEST(DataMatrixTest, SizesRegionsAndRendering) {
    // (F, G): dark clock modules on the top and on the right.
    EXPECT_TRUE(datamatrix_size_accepted(5, 5));
    EXPECT_TRUE(datamatrix_size_accepted(9, 4));  // 8x18
    EXPECT_TRUE(datamatrix_size_accepted(72, 72));
    EXPECT_TRUE(datamatrix_size_accepted(66, 66));
    for (auto fg : {std::pair{4, 4}, {14, 14}, {17, 17}, {28, 28}, {34, 34}, {56, 56}, {63, 63}, {4, 9}, {9, 5}})
        EXPECT_FALSE(datamatrix_size_accepted(fg.first, fg.second)) << fg.first << " " << fg.second;
    EXPECT_EQ(datamatrix_regions(13), 1);
    EXPECT_EQ(datamatrix_regions(16), 2);
    EXPECT_EQ(datamatrix_regions(52), 4);
    EXPECT_EQ(datamatrix_regions(60), 6);

    char text[64] = "";
    int pos = 0;
    for (int cw : {66, 142, 129, 35, 0, 230})
        ASSERT_TRUE(append_datamatrix_codeword(text, &pos, sizeof text, cw));
    EXPECT_STREQ(text, "A12&#129;&quot;&#0;&#230;");
    // Nothing is appended past the room the element's end needs.
    char small[8] = "";
    pos = 0;
    EXPECT_TRUE(append_datamatrix_codeword(small, &pos, sizeof small, 66));
    EXPECT_FALSE(append_datamatrix_codeword(small, &pos, sizeof small, 0));
    EXPECT_STREQ(small, "A");
}

TEST(DataMatrixTest, EngineWritesTheElementAndTracesWhenVerbose) {
    if (!have_dmtx()) GTEST_SKIP() << "dmtxwrite missing";
    testutil::TempDir tmp;
    const std::string dir = tmp.path().string();
    const std::vector<int> cw = dmtx_codewords(dir, "Ab1234", {12, 12});
    const std::string page = dmtx_page(dir, "Ab1234", {12, 12}, 3, 20);
    ASSERT_FALSE(page.empty());
    std::string out, err;
    ASSERT_EQ(ocrtest::run_ocr("-v 1 '" + page + "'", &out, &err), 0) << err;
    EXPECT_NE(out.find(expected_element(cw)), std::string::npos) << out;
    EXPECT_NE(err.find("# barcode.c detect_barcode search datamatrix "), std::string::npos);
    EXPECT_NE(err.find("\n# datamatrix at  20  20 size  36  36 npix 12*12 unit 3*3"), std::string::npos) << err;
    EXPECT_NE(err.find("\n# now without finder pattern"), std::string::npos);
    EXPECT_NE(err.find("\n# @   0   4 : 42  66 d  1 pos   0 decode= A"), std::string::npos) << err;
}

}  // namespace
