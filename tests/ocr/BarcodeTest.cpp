// Barcodes: symbols drawn from the symbology tables at several module widths are found
// among the boxes, merged into one box and read into their XML element; damaged ones are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Ocr/barcode/barcode.h"
#include "Ocr/box.h"
#include "OcrTestSupport.h"
#include "tests/TestUtil.h"

using ocrtest::JobFixture;
using ocrtest::Page;

namespace {

// ---- Encoders: module widths of the elements, bar first. ----

using Modules = std::vector<int>;

void append_digits(Modules* m, const std::string& digits) {
    for (char c : digits) m->push_back(c - '0');
}

// Code 128 patterns (bar, space, bar, space, bar, space) in value order; stop 2331112.
const char* const kCode128[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};

// values: start symbol, then data symbols; the check symbol and stop are added (check + delta).
Modules code128(const std::vector<int>& values, int check_delta = 0) {
    Modules m;
    int sum = values[0];
    for (size_t i = 0; i < values.size(); i++) {
        append_digits(&m, kCode128[values[i]]);
        if (i > 0) sum += (int)i * values[i];
    }
    append_digits(&m, kCode128[(sum + check_delta) % 103]);
    append_digits(&m, "2331112");
    return m;
}
std::vector<int> set_b(const std::string& text) {
    std::vector<int> v{104};
    for (char c : text) v.push_back(c - 32);
    return v;
}

const char* const kEanL[10] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
const char* const kEanFirst[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                   "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
void ean_digit(Modules* m, char digit, char parity) {
    std::string w = kEanL[digit - '0'];
    if (parity == 'G') w = std::string(w.rbegin(), w.rend());  // G widths are the R widths reversed
    append_digits(m, w);
}
int ean_check(const std::string& digits) {  // check digit for the digits before it
    int sum = 0;
    for (size_t i = 0; i < digits.size(); i++)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}
// EAN-13 (13 digits) or EAN-8 (8 digits).
Modules ean(const std::string& code) {
    Modules m{1, 1, 1};
    const bool ean13 = code.size() == 13;
    const std::string body = ean13 ? code.substr(1) : code;
    const std::string parity = ean13 ? kEanFirst[code[0] - '0'] : "LLLL";
    const size_t half = body.size() / 2;
    for (size_t i = 0; i < half; i++) ean_digit(&m, body[i], parity[i]);
    append_digits(&m, "11111");
    for (size_t i = half; i < body.size(); i++) ean_digit(&m, body[i], 'L');  // R widths equal L widths
    append_digits(&m, "111");
    return m;
}
Modules ean_addon(const std::string& digits) {
    static const char* const kFive[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                          "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
    std::string parity;
    if (digits.size() == 2) {
        const int v = std::stoi(digits) % 4;
        parity = std::string(1, v >= 2 ? 'G' : 'L') + (v % 2 ? 'G' : 'L');
    } else {
        int sum = 0;
        for (size_t i = 0; i < digits.size(); i++) sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 9);
        parity = kFive[sum % 10];
    }
    Modules m{1, 1, 2};
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0) append_digits(&m, "11");
        ean_digit(&m, digits[i], parity[i]);
    }
    return m;
}

// Narrow (1) and wide (0 marks) patterns written bar, space, bar, ... in element order.
Modules wide_narrow(const std::string& pattern, int wide) {
    Modules m;
    for (char c : pattern) m.push_back(c == '1' ? wide : 1);
    return m;
}
const char kCode39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";
const char* const kCode39[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010010100",
    "010101000", "010100010", "010001010", "000101010"};
Modules code39(const std::string& text) {  // text includes the '*' start and stop
    Modules m;
    for (size_t i = 0; i < text.size(); i++) {
        if (i > 0) m.push_back(1);  // gap
        const Modules c = wide_narrow(kCode39[std::string(kCode39Chars).find(text[i])], 3);
        m.insert(m.end(), c.begin(), c.end());
    }
    return m;
}
const char* const kI25[10] = {"00110", "10001", "01001", "11000", "00101", "10100", "01100", "00011", "10010", "01010"};
// Module widths doubled so that wide elements can be 2.5 modules.
Modules interleaved25(const std::string& digits) {
    Modules m{2, 2, 2, 2};
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        for (int j = 0; j < 5; j++) {
            m.push_back(kI25[digits[i] - '0'][j] == '1' ? 5 : 2);
            m.push_back(kI25[digits[i + 1] - '0'][j] == '1' ? 5 : 2);
        }
    append_digits(&m, "522");
    return m;
}
const char kCodabarChars[] = "0123456789-$:/.+abcd";
const char* const kCodabar[20] = {"0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
                                  "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
                                  "1010100", "0010101", "0011010", "0101001", "0001011", "0001110"};
Modules codabar(const std::string& text) {
    Modules m;
    for (size_t i = 0; i < text.size(); i++) {
        if (i > 0) m.push_back(1);
        const Modules c = wide_narrow(kCodabar[std::string(kCodabarChars).find(text[i])], 3);
        m.insert(m.end(), c.begin(), c.end());
    }
    return m;
}

// ---- Pages and the stage. ----

constexpr int kBarTop = 20, kBarHeight = 160;

// Draws the elements (modules × module pixels) as bars on a white page with quiet zones;
// gain widens every bar by that many pixels to the right, into the next space.
Page draw(const Modules& m, int module, int scale_divisor = 1, int gain = 0) {
    int total = 0;
    for (int w : m) total += w * module / scale_divisor;
    Page page(total + 40 * module, kBarTop * 2 + kBarHeight);
    int x = 20 * module;
    for (size_t i = 0; i < m.size(); i++) {
        const int w = m[i] * module / scale_divisor;
        if (i % 2 == 0) page.fill_rect(x, kBarTop, x + w - 1 + gain, kBarTop + kBarHeight - 1);
        x += w;
    }
    return page;
}

struct Barcodes : ::testing::Test {
    std::unique_ptr<JobFixture> fixture;
    ocr_job* job() { return fixture->job(); }
    // Boxes of the page, then the barcode stage; returns the texts of the barcode boxes.
    std::vector<std::string> detect(const Page& page, int cs = 128) {
        fixture = std::make_unique<JobFixture>();
        fixture->set_page(page);
        job()->options.cs = cs;
        scan_boxes(job(), &job()->page);
        EXPECT_EQ(detect_barcode(job()), 0);
        std::vector<std::string> texts;
        for_each_data(&job()->boxes, char_box, b) if (b->num_ac > 0 && b->alt_strings[0] &&
                                                      std::string(b->alt_strings[0]).rfind("<barcode", 0) == 0) {
            EXPECT_EQ(b->c, 0);  // its reading is the text
            EXPECT_EQ(b->num_ac, 1);
            EXPECT_EQ(b->alt_weights[0], 99);
            texts.push_back(b->alt_strings[0]);
        }
        return texts;
    }
    std::string read(const Modules& m, int module, int scale_divisor = 1) {
        const std::vector<std::string> t = detect(draw(m, module, scale_divisor));
        EXPECT_EQ(t.size(), 1u);
        return t.empty() ? "" : t[0];
    }
};

// The element up to the error attribute, and an error that stays small on clean bars.
void expect_element(const std::string& got, const std::string& head, const std::string& where) {
    ASSERT_EQ(got.substr(0, head.size()), head) << where << "\n" << got;
    const std::string rest = got.substr(head.size());
    if (rest == " />") return;
    ASSERT_EQ(rest.rfind(" error=\"", 0), 0u) << where << "\n" << got;
    EXPECT_LT(atof(rest.c_str() + 8), 0.2) << where << "\n" << got;
    EXPECT_EQ(rest.substr(rest.size() - 4), "\" />") << where;
}

TEST_F(Barcodes, CleanSymbolsDecodeAtModuleWidthsTwoToFour) {
    const std::string ean8 = "9638507" + std::to_string(ean_check("9638507"));
    const std::string ean13_8 = "871234567890" + std::to_string(ean_check("871234567890"));
    struct Case {
        std::string name;
        Modules modules;
        int divisor;  // the encoder counts in 1/divisor modules
        std::string element;
    } cases[] = {
        {"128 set B", code128(set_b("Ravlo-42")), 1, "<barcode type=\"128\" chars=\"8\" code=\"Ravlo-42\" crc=\"0\""},
        {"128 set C", code128({105, 12, 34, 56, 0, 99}), 1, "<barcode type=\"128\" chars=\"10\" code=\"1234560099\" crc=\"0\""},
        // A: "AB", SHIFT to B for "a", "C", TAB as ^I, then C: "12", then B: "z".
        {"128 sets A, C, B", code128({103, 33, 34, 98, 65, 35, 73, 99, 12, 100, 90}), 1,
         "<barcode type=\"128\" chars=\"9\" code=\"ABaC^I12z\" crc=\"0\""},
        {"EAN-13", ean("4006381333931"), 1, "<barcode type=\"UPC\" chars=\"13\" code=\"4006381333931\" crc=\"0\""},
        {"EAN-13 L G L G G L", ean(ean13_8), 1, "<barcode type=\"UPC\" chars=\"13\" code=\"" + ean13_8 + "\" crc=\"0\""},
        {"UPC-A", ean("0036000291452"), 1, "<barcode type=\"UPC\" chars=\"13\" code=\"0036000291452\" crc=\"0\""},
        {"EAN-8", ean(ean8), 1, "<barcode type=\"UPC\" chars=\"9\" code=\"0" + ean8 + "\" crc=\"0\""},
        {"add-on 2", ean_addon("12"), 1, "<barcode type=\"UPC_addon\" chars=\"2\" code=\"12\""},
        {"add-on 5", ean_addon("52495"), 1, "<barcode type=\"UPC_addon\" chars=\"5\" code=\"52495\""},
        {"39 with check", code39("*AB1M*"), 1, "<barcode type=\"39\" chars=\"6\" code=\"*AB1M*\" crc=\"M\""},
        {"39", code39("*RAVLO-39*"), 1, "<barcode type=\"39\" chars=\"10\" code=\"*RAVLO-39*\" crc=\"N\""},
        {"i25", interleaved25("123456"), 2, "<barcode type=\"i25\" chars=\"6\" code=\"123456\" crc=\"1\""},
        {"i25 zeros", interleaved25("0907"), 2, "<barcode type=\"i25\" chars=\"4\" code=\"0907\" crc=\"1\""},
        {"codabar", codabar("a40156b"), 1, "<barcode type=\"codabar\" chars=\"7\" code=\"a40156b\" crc=\"?\""},
        {"codabar punctuation", codabar("c1:2/$.+-d"), 1,
         "<barcode type=\"codabar\" chars=\"10\" code=\"c1:2/$.+-d\" crc=\"?\""},
    };
    for (const Case& c : cases)
        for (int module = 2; module <= 4; module++) {
            expect_element(read(c.modules, module, c.divisor), c.element,
                           c.name + " at module " + std::to_string(module));
        }
}

TEST_F(Barcodes, PrintGainIsCorrected) {
    // Bars one pixel wider and spaces one narrower than drawn at 3 and 4 pixels a module.
    for (int module = 3; module <= 4; module++) {
        const std::string where = "module " + std::to_string(module);
        auto gained = [&](const Modules& m) {
            const std::vector<std::string> t = detect(draw(m, module, 1, 1));
            return t.empty() ? std::string() : t[0];
        };
        expect_element(gained(code128(set_b("Gain 1"))), "<barcode type=\"128\" chars=\"6\" code=\"Gain 1\" crc=\"0\"", where);
        expect_element(gained(ean("4006381333931")), "<barcode type=\"UPC\" chars=\"13\" code=\"4006381333931\" crc=\"0\"",
                       where);
        expect_element(gained(code39("*AB1M*")), "<barcode type=\"39\" chars=\"6\" code=\"*AB1M*\" crc=\"M\"", where);
        expect_element(gained(codabar("a40156b")), "<barcode type=\"codabar\" chars=\"7\" code=\"a40156b\" crc=\"?\"", where);
    }
}

// A Gaussian blur (sigma 1 pixel) across the bars.
Page blurred(const Page& clean) {
    const double k[5] = {0.054, 0.242, 0.399, 0.242, 0.054};
    Page out(clean.width(), clean.height());
    for (int y = 0; y < clean.height(); y++)
        for (int x = 0; x < clean.width(); x++) {
            double v = 0;
            for (int i = -2; i <= 2; i++) {
                const int xi = std::clamp(x + i, 0, clean.width() - 1);
                v += k[i + 2] * clean.pixels[(size_t)y * clean.width() + xi];
            }
            out.pixels[(size_t)y * out.width() + x] = (uint8_t)(v + 0.5);
        }
    return out;
}

TEST_F(Barcodes, BlurredNarrowSpacesAreReadFromTheGreyProfile) {
    // At 2 pixels a module a blur leaves one-module spaces grey; a page threshold above that
    // grey (Otsu chose 160 on such pages) merges their bars. The grey extremes still show them;
    // where the edges found there fail the check (EAN-13), the row's middle grey splits them.
    struct Case {
        std::string name;
        Modules modules;
        int divisor;
        std::string element;
    } cases[] = {
        {"128", code128(set_b("Blur-128")), 1,
         "<barcode type=\"128\" chars=\"8\" code=\"Blur-128\" crc=\"0\""},
        {"i25", interleaved25("123456"), 2, "<barcode type=\"i25\" chars=\"6\" code=\"123456\" crc=\"1\""},
        {"EAN-13", ean("4006381333931"), 1, "<barcode type=\"UPC\" chars=\"13\" code=\"4006381333931\" crc=\"0\""},
        {"codabar", codabar("a40156b"), 1,
         "<barcode type=\"codabar\" chars=\"7\" code=\"a40156b\" crc=\"?\""},
    };
    const int cs = 170;
    for (const Case& c : cases) {
        const Page page = blurred(draw(c.modules, 2, c.divisor));
        // The page threshold loses bars along the middle row: the plain reading cannot work.
        int bars = 0;
        for (size_t i = 0; i < c.modules.size(); i += 2) bars++;
        const int ym = kBarTop + kBarHeight / 2;
        ASSERT_LT(count_crossings(0, page.width() - 1, ym, ym, &page.map, cs), bars) << c.name;
        const std::vector<std::string> t = detect(page, cs);
        ASSERT_EQ(t.size(), 1u) << c.name;
        expect_element(t[0], c.element, c.name + " blurred");
    }
    // A flat grey row has no extremes to read.
    Page flat(60, 3, 200);
    int n = -1;
    EXPECT_EQ(edge_widths(&flat.map, 5, 50, 1, &n), nullptr);
    EXPECT_EQ(n, 0);
}

// A UPC-A symbol and, 9 modules right of it, an add-on whose bars start lower (its digits
// stand above it) and end with the symbol's bars.
Page upc_with_addon(const std::string& upc, const std::string& addon, int module, bool with_symbol) {
    const Modules main = ean(upc), extra = ean_addon(addon);
    int total = 9 * module;
    for (int w : main) total += w * module;
    for (int w : extra) total += w * module;
    Page page(total + 40 * module, kBarTop * 2 + kBarHeight);
    int x = 20 * module;
    for (size_t i = 0; i < main.size(); i++) {
        if (i % 2 == 0 && with_symbol) page.fill_rect(x, kBarTop, x + main[i] * module - 1, kBarTop + kBarHeight - 1);
        x += main[i] * module;
    }
    x += 9 * module;
    for (size_t i = 0; i < extra.size(); i++) {
        if (i % 2 == 0) page.fill_rect(x, kBarTop + 30, x + extra[i] * module - 1, kBarTop + kBarHeight - 1);
        x += extra[i] * module;
    }
    return page;
}

TEST_F(Barcodes, BlurredAddOnBesideItsSymbolIsRead) {
    const int cs = 170;
    // Alone, the blurred two-digit add-on's bars merge into too few boxes for a row of bars.
    EXPECT_TRUE(detect(blurred(upc_with_addon("0036000291452", "12", 2, false)), cs).empty());
    for (const std::string addon : {"12", "52495"}) {
        const std::vector<std::string> t = detect(blurred(upc_with_addon("0036000291452", addon, 2, true)), cs);
        ASSERT_EQ(t.size(), 2u) << addon;
        expect_element(t[0], "<barcode type=\"UPC\" chars=\"13\" code=\"0036000291452\" crc=\"0\"", addon);
        expect_element(t[1], "<barcode type=\"UPC_addon\" chars=\"" + std::to_string(addon.size()) + "\" code=\"" +
                                  addon + "\"", addon);
        EXPECT_EQ(job()->boxes.n, 2) << addon;  // the add-on's parts are one box now
    }
    // Clean, the add-on is a row of bars of its own; the search leaves it as it is.
    const std::vector<std::string> clean = detect(upc_with_addon("0036000291452", "12", 3, true));
    ASSERT_EQ(clean.size(), 2u);
    expect_element(clean[1], "<barcode type=\"UPC_addon\" chars=\"2\" code=\"12\"", "clean");
}

TEST_F(Barcodes, DamagedSymbolsAreNotReadAsGood) {
    // A wrong check symbol or digit is read but flagged by a non-zero crc.
    for (int module = 2; module <= 4; module++) {
        const std::string bad128 = read(code128(set_b("Ravlo"), 5), module);
        EXPECT_EQ(bad128.rfind("<barcode type=\"128\" chars=\"5\" code=\"Ravlo\" crc=\"", 0), 0u) << bad128;
        EXPECT_EQ(bad128.find("crc=\"0\""), std::string::npos) << bad128;
        const std::string bad_ean = read(ean("4006381333932"), module);
        EXPECT_NE(bad_ean.find("code=\"4006381333932\""), std::string::npos) << bad_ean;
        EXPECT_NE(bad_ean.find("crc=\"9\""), std::string::npos) << bad_ean;
    }
    // Truncated symbols: the end is missing.
    for (int module = 2; module <= 4; module++) {
        Modules m = code128(set_b("Ravlo-42"));
        m.resize(m.size() - 13 - 6 + 1);  // without stop and check, ending on a bar
        const std::string t128 = read(m, module);
        EXPECT_EQ(t128.find("type=\"128\""), std::string::npos) << t128;
        Modules e = ean("4006381333931");
        e.resize(e.size() - 3 - 4 + 1);  // last digit and end guard gone
        const std::string t_ean = read(e, module);
        EXPECT_EQ(t_ean.find("type=\"UPC\""), std::string::npos) << t_ean;
    }
    // A Code 39 character whose three wide elements are two spaces and a bar.
    Modules bad39 = code39("*AB*");
    for (int i = 10; i < 19; i++) bad39[i] = 1;
    bad39[10] = bad39[11] = bad39[13] = 3;
    EXPECT_EQ(read(bad39, 3).find("type=\"39\""), std::string::npos);
}

TEST_F(Barcodes, SixAlignedBarsMakeABarcodeBoxFiveDoNot) {
    for (int bars : {5, 6}) {
        Modules m;
        for (int i = 0; i < bars; i++) m.push_back(2), m.push_back(3);
        m.pop_back();
        const std::vector<std::string> texts = detect(draw(m, 3));
        if (bars == 5) {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(job()->boxes.n, 5);
        } else {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], "<barcode type=\"unknown\" />");
            EXPECT_EQ(job()->boxes.n, 1);  // the other bars are merged into the barcode box
        }
    }
}

TEST_F(Barcodes, BoxFrameCoversTheSymbolAndTextBesideItStays) {
    Page page = draw(code39("*AB1M*"), 3);
    page.fill_rect(2, 5, 12, 15);  // a small blot that is no bar
    const std::vector<std::string> t = detect(page);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(job()->boxes.n, 2);
    for_each_data(&job()->boxes, char_box, b) if (b->num_ac > 0) {
        EXPECT_EQ(b->x0, 60);
        EXPECT_EQ(b->y0, kBarTop);
        EXPECT_EQ(b->y1, kBarTop + kBarHeight - 1);
    }
}

TEST_F(Barcodes, VerboseStageTellsWhatItFoundEvenWhenCrossingsDiffer) {
    Page page = draw(code128(set_b("OK")), 3);
    // A hole in the middle row of the first bar: one crossing more than bars found.
    page.fill_rect(60 + 2, kBarTop + kBarHeight / 2 - 1, 60 + 3, kBarTop + kBarHeight / 2 + 1, 255);
    ocrtest::DiagCapture capture;
    fixture = std::make_unique<JobFixture>();
    fixture->set_page(page);
    job()->options.cs = 128;
    job()->options.verbose = 1;
    scan_boxes(job(), &job()->page);
    detect_barcode(job());
    const std::string log = capture.text();
    EXPECT_NE(log.find("# barcode.c detect_barcode "), std::string::npos) << log;
    EXPECT_NE(log.find("\n# barcode at "), std::string::npos) << log;
    EXPECT_NE(log.find("\n# ... trouble: num_found_bars != num_cross"), std::string::npos) << log;
    EXPECT_NE(log.find("\n# ... decoded as: <barcode type="), std::string::npos) << log;
    EXPECT_NE(log.find("\n# ... removed boxes: "), std::string::npos) << log;
    EXPECT_NE(log.find("\n# ... boxes "), std::string::npos) << log;
}

// The whole engine: the element stands in the recognised text in place of the bars.
TEST(BarcodeEngine, ElementIsWrittenInTheXmlText) {
    testutil::TempDir dir;
    const Page page = draw(code128(set_b("Ravlo")), 3);
    const std::string path = dir.file("code128.pgm");
    std::string pgm = "P5\n" + std::to_string(page.width()) + " " + std::to_string(page.height()) + "\n255\n";
    pgm.append(page.pixels.begin(), page.pixels.end());
    ocrtest::write_bytes(path, pgm);
    std::string out, err;
    ASSERT_EQ(ocrtest::run_ocr("-f XML '" + path + "'", &out, &err), 0) << err;
    EXPECT_NE(out.find("weights=\"99\" />\n<barcode type=\"128\" chars=\"5\" code=\"Ravlo\" crc=\"0\" error=\"0.000\" />\n"),
              std::string::npos)
        << out;
}

// Decoders on width arrays: edges that pages do not reach easily.
TEST(BarcodeDecoders, EdgesOfTheWidthArrays) {
    // Interleaved 2 of 5 without a single digit pair gives no result (no division by zero).
    const int start_stop[8] = {2, 2, 2, 2, 6, 2, 2, 0};
    EXPECT_EQ(decode_interleaved25(start_stop, 4), nullptr);
    // Rows measured as empty (no width left) give no result and divide by nothing.
    const int empty[32] = {};
    EXPECT_EQ(decode_ean_addon(empty, 7), nullptr);
    EXPECT_EQ(decode_interleaved25(empty, 9), nullptr);
    // Codabar with equal bars gives no result.
    const int equal[8] = {2, 2, 2, 2, 2, 2, 2, 0};
    EXPECT_EQ(decode_codabar(equal, 4), nullptr);
    // Codabar: bars 1, 3 and 4 wide is ':' (one character of four bars).
    const int colon[8] = {6, 2, 2, 2, 6, 2, 6, 0};
    char* t = decode_codabar(colon, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "<barcode type=\"codabar\" chars=\"1\" code=\":\" crc=\"?\" error=\"0.000\" />");
    free(t);
    // Code 128 text that would break the element is quoted; chars counts the decoded characters.
    Modules m = code128(set_b("\"<&"));
    std::vector<int> w;
    for (int v : m) w.push_back(v * 3);
    w.push_back(0);
    t = decode_code128(w.data(), (int)w.size() / 2);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "<barcode type=\"128\" chars=\"3\" code=\"&quot;&lt;&amp;\" crc=\"0\" error=\"0.000\" />");
    free(t);
    // Stable order by decreasing width.
    const int widths[6] = {1, 3, 2, 3, 1, 4};
    int order[6];
    sort_indices_by_width(widths, order, 6);
    EXPECT_EQ(std::vector<int>(order, order + 6), (std::vector<int>{5, 1, 3, 2, 0, 4}));
}

TEST(BarcodeDecoders, EverySymbologyRejectsSizesItCannotHave) {
    std::vector<int> w(64, 3);
    w.back() = 0;
    for (int n : {1, 2, 3}) {
        EXPECT_EQ(decode_code128(w.data(), n), nullptr);
        EXPECT_EQ(decode_ean_upc(w.data(), n), nullptr);
        EXPECT_EQ(decode_ean_addon(w.data(), n), nullptr);
        EXPECT_EQ(decode_code39(w.data(), n), nullptr);
        EXPECT_EQ(decode_interleaved25(w.data(), n), nullptr);
        EXPECT_EQ(decode_codabar(w.data(), n), nullptr);
    }
    // Uniform widths have no Code 128 start symbol.
    EXPECT_EQ(decode_code128(w.data(), 31), nullptr);
}

}  // namespace
