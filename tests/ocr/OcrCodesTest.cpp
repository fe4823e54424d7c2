// Character codes as text in the seven output formats, and accent composition.
#include <gtest/gtest.h>

#include <string>

#include "Ocr/box.h"
#include "Ocr/output/output.h"
#include "OcrTestSupport.h"

using ocrtest::DiagCapture;

namespace {

// Checks two conversions against tables: code_to_text, which turns a character code into text for
// an output format, and compose, which joins a base character and a modifier code into one code.
// Table rows hold the inputs with the expected result, and the loops use EXPECT macros, so a
// failing row is reported with its inputs and the remaining rows still run. One more test covers
// the memory behind code_to_text, whose result is a borrowed pointer that must outlast several
// later calls.
struct Case {
    // A Unicode value or one of the placeholders UNKNOWN and PICTURE, whose spelling depends on
    // the format: UNKNOWN is _ in HTML but (?) in ASCII.
    int code;
    int format;
    // Expected bytes rather than characters: 0xE9 is the one byte E9 in ISO 8859-1 but the two
    // bytes C3 A9 in UTF-8.
    const char* text;
};

TEST(OcrCodes, CodeToTextTable) {
    // Where a format has no name for a code it falls back on a number in its own notation: 0x3B1
    // is decimal 945 in HTML but hex 03b1 in ISO 8859-1.
    const Case cases[] = {
        // ISO 8859-1
        {'A', FMT_ISO8859_1, "A"}, {0xE9, FMT_ISO8859_1, "\xE9"}, {0x2014, FMT_ISO8859_1, "---"},
        {0x201E, FMT_ISO8859_1, ",,"}, {0x2026, FMT_ISO8859_1, "..."}, {0x20AC, FMT_ISO8859_1, "EUR"},
        {0xFB01, FMT_ISO8859_1, "fi"}, {0xFB03, FMT_ISO8859_1, "ffi"}, {UNKNOWN, FMT_ISO8859_1, "_"},
        {PICTURE, FMT_ISO8859_1, "_"}, {0x3B1, FMT_ISO8859_1, "\\code(03b1)"}, {0x2030, FMT_ISO8859_1, "%%"},
        // TeX
        {0, FMT_TEX, ""}, {'a', FMT_TEX, "a"}, {'#', FMT_TEX, "\\#"}, {'\\', FMT_TEX, "$\\backslash$"},
        {'_', FMT_TEX, "\\_"}, {UNKNOWN, FMT_TEX, "\\_"}, {'~', FMT_TEX, "\\~{}"}, {'^', FMT_TEX, "\\^{}"},
        {161, FMT_TEX, "!'"}, {168, FMT_TEX, "\""}, {173, FMT_TEX, "\\-"}, {184, FMT_TEX, "\\,"}, {191, FMT_TEX, "?'"},
        {0xC0, FMT_TEX, "\\`A"}, {0xC9, FMT_TEX, "\\'E"}, {0xD4, FMT_TEX, "\\^O"}, {0xF1, FMT_TEX, "\\~n"},
        {0xFC, FMT_TEX, "\\\"u"}, {0xDD, FMT_TEX, "\\'Y"}, {0xFF, FMT_TEX, "\\\"y"}, {197, FMT_TEX, "\\AA"},
        {199, FMT_TEX, "\\C"}, {215, FMT_TEX, "$\\times$"}, {223, FMT_TEX, "\\ss"}, {247, FMT_TEX, "$\\div$"},
        {208, FMT_TEX, "~"}, {160, FMT_TEX, "~"}, {353, FMT_TEX, "\\v{s}"}, {913, FMT_TEX, "A"},
        {915, FMT_TEX, "\\( \\Gamma \\)"}, {929, FMT_TEX, "P"}, {937, FMT_TEX, "\\( \\Omega \\)"},
        {945, FMT_TEX, "\\( \\alpha \\)"}, {959, FMT_TEX, "\\( \\omicron \\)"}, {962, FMT_TEX, "\\( \\varsigma \\)"},
        {966, FMT_TEX, "\\( \\varphi \\)"}, {977, FMT_TEX, "\\( \\vartheta \\)"}, {940, FMT_TEX, "~"},
        {0x201E, FMT_TEX, "\\glqq{}"}, {0x2026, FMT_TEX, "\\ldots"}, {0x20AC, FMT_TEX, "\\euro"},
        {0x2023, FMT_TEX, "$\\blacktriangleright$"}, {0x221E, FMT_TEX, "$\\infty$"}, {0xFB02, FMT_TEX, "fl"},
        {PICTURE, FMT_TEX, "(PICTURE)"}, {0x4E00, FMT_TEX, "\\symbol{19968}"},
        // HTML
        {0, FMT_HTML, ""}, {'"', FMT_HTML, "&quot;"}, {'&', FMT_HTML, "&amp;"}, {'\'', FMT_HTML, "&apos;"},
        {'<', FMT_HTML, "&lt;"}, {'>', FMT_HTML, "&gt;"}, {10, FMT_HTML, "<br />"}, {13, FMT_HTML, "<br />"},
        {160, FMT_HTML, "<nobr />"}, {161, FMT_HTML, "&iexcl;"}, {170, FMT_HTML, "&ordf;"},
        {215, FMT_HTML, "&times;"}, {0xE9, FMT_HTML, "&eacute;"}, {255, FMT_HTML, "&yuml;"},
        {258, FMT_HTML, "&Abreve;"}, {462, FMT_HTML, "&acaron;"}, {0x20AC, FMT_HTML, "&euro;"},
        {UNKNOWN, FMT_HTML, "_"}, {PICTURE, FMT_HTML, "<!--PICTURE-->"}, {0x3B1, FMT_HTML, "&#945;"},
        // XML
        {'a', FMT_XML, "a"}, {'<', FMT_XML, "&lt;"}, {10, FMT_XML, "<br />"}, {PICTURE, FMT_XML, "(PICTURE)"},
        {0xE9, FMT_XML, "&#x0e9;"}, {0x20AC, FMT_XML, "&#x20ac;"}, {UNKNOWN, FMT_XML, "_"},
        // SGML
        {'a', FMT_SGML, "&#97;"}, {UNKNOWN, FMT_SGML, "&#57344;"},
        // UTF-8
        {'a', FMT_UTF8, "a"}, {0xE9, FMT_UTF8, "\xC3\xA9"}, {0x20AC, FMT_UTF8, "\xE2\x82\xAC"},
        {UNKNOWN, FMT_UTF8, "_"}, {PICTURE, FMT_UTF8, "_"},
        // ASCII
        {'a', FMT_ASCII, "a"}, {127, FMT_ASCII, "\x7F"}, {UNKNOWN, FMT_ASCII, "(?)"}, {9, FMT_ASCII, "(0x09)"},
        {10, FMT_ASCII, "(0x000a)"}, {0xE9, FMT_ASCII, "(0xe9)"}, {0x20AC, FMT_ASCII, "(0x20ac)"},
    };
    // One side has to be a std::string, since comparing two char pointers would test addresses
    // instead of text.
    for (const Case& c : cases) EXPECT_EQ(std::string(code_to_text(c.code, c.format)), c.text) << c.code << " in " << c.format;
}

TEST(OcrCodes, TextsStayValidForEightCalls) {
    const char* first = code_to_text(0x3B1, FMT_SGML);
    // With the call above these make eight. The codes 0x100 to 0x106 give other texts, so a buffer
    // reused too early would show in first.
    for (int i = 0; i < 7; i++) code_to_text(0x100 + i, FMT_SGML);
    EXPECT_STREQ(first, "&#945;");
}

TEST(OcrCodes, ComposeTable) {
    // Rows cover more than plain accents: the digit 0 is taken as the letter O (0 with 168 gives
    // 0xD6), 103 selects Greek letters, and pairs without a composed form, such as b with 180,
    // return the base code.
    const struct {
        int code, modifier, result;
    } cases[] = {
        {'a', 180, 0xE1},   {'b', 180, 'b'},     {'a', 39, 0xE1},     {'u', 34, 0xFC},     {'Y', 168, 0x178},
        {'0', 168, 0xD6},   {'0', 126, 0xD5},    {'e', 96, 0xE8},     {'n', 96, 0x1F9},    {'w', 94, 0x175},
        {'n', 126, 0xF1},   {'Y', 175, 0x232},   {' ', 175, 0x2C9},   {'-', 175, '='},     {'=', 175, 0x2261},
        {0xE6, 180, 0x1FD}, {'c', 184, 0xE7},    {'z', 711, 0x17E},   {'0', 711, 0x1D1},   {'g', 728, 0x11F},
        {'I', 729, 0x130},  {',', 729, ';'},     {'l', 729, 'i'},     {0x131, 729, 'i'},   {'u', 730, 0x16F},
        {'0', 69, 0x152},   {'a', 101, 0xE6},    {'A', 103, 0x391},   {'w', 103, 0x3C9},   {'&', 103, 0x3C2},
        {'Q', 103, 0x398},  {'s', 0, 's'},       {'s', 32, 's'},      {UNKNOWN, 180, UNKNOWN},
    };
    for (const auto& c : cases) EXPECT_EQ(compose(c.code, c.modifier), c.result) << c.code << " + " << c.modifier;
    // Capturing starts after the table, because its rows with modifier 39 would add their own
    // messages to the text compared below.
    DiagCapture diag;
    EXPECT_EQ(compose('a', 0x1234), 'a');
    compose('e', 39);
    EXPECT_EQ(diag.text(), " COMPOSE: modifier 1234 not defined\nCOMPOSE: got APOSTROPHE instead of ACUTE_ACCENT");
}

}  // namespace
