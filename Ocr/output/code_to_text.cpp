// The text of a character code in each output format.
#include <cstdio>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/output/output.h"

namespace {

// Texts stay valid until eight further calls.
char* next_buffer() {
    // The ring lets several results be used in one expression, such as the arguments of a single
    // print call. It is static and unlocked, so threads would overwrite each other's texts. A slot
    // holds 31 characters and the terminator.
    static char ring[8][32];
    static int next = 0;
    next = (next + 1) & 7;
    return ring[next];
}

// fmt must consume exactly one unsigned value. snprintf cuts a longer text to fit the slot, so the
// 32 here has to match the ring.
const char* formatted(const char* fmt, unsigned value) {
    char* b = next_buffer();
    snprintf(b, 32, fmt, value);
    return b;
}

// Keeps the low eight bits, so callers pass codes up to 255; code 0 gives an empty text.
const char* single_byte(int code) {
    char* b = next_buffer();
    b[0] = (char)code;
    b[1] = 0;
    return b;
}

// Chooses the length by range. Three bytes are the most it writes, which is enough because
// code_to_text cuts codes to 16 bits.
const char* utf8(int code) {
    char* b = next_buffer();
    if (code < 0x80) {
        b[0] = (char)code;
        b[1] = 0;
    } else if (code < 0x800) {
        // For 0xE9 the upper bits are 3 and the lower six are 0x29, giving the bytes C3 A9.
        b[0] = (char)(0xC0 | (code >> 6));
        b[1] = (char)(0x80 | (code & 0x3F));
        b[2] = 0;
    } else {
        // For 0x20AC the three groups are 2, 2 and 0x2C, giving E2 82 AC.
        b[0] = (char)(0xE0 | ((code >> 12) & 0x0F));
        b[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        b[2] = (char)(0x80 | (code & 0x3F));
        b[3] = 0;
    }
    return b;
}

// Null means the code is no ligature, so callers go on to their own tables. The range test runs
// before the subtraction is used as an index. The last two codes share the text "st".
const char* ligature(int code) {
    static const char* const kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    return code >= 0xFB00 && code <= 0xFB06 ? kLigatures[code - 0xFB00] : nullptr;
}

// Null means that the character needs no escape and can be written as it is.
const char* markup_ascii(int code) {  // shared by HTML and XML
    switch (code) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '\'': return "&apos;";
        case '<': return "&lt;";
        case '>': return "&gt;";
    }
    return nullptr;
}

// Codes up to 255 are already this character set and pass as one raw byte, control codes included.
// Higher ones are spelled with similar ASCII characters where the table has them.
const char* iso8859_1(int code) {
    if (code >= 0 && code <= 255) return single_byte(code);
    if (const char* l = ligature(code)) return l;
    switch (code) {
        case 0x2010: case 0x2027: return "-";
        case 0x2012: case 0x2013: return "--";
        case 0x2014: return "---";
        case 0x2018: return "`";
        case 0x2019: return "'";
        case 0x201A: return ",";
        case 0x201B: case 0x201F: return "~";
        case 0x201C: return "``";
        case 0x201D: return "''";
        case 0x201E: return ",,";
        case 0x2020: return "+";
        case 0x2021: case 0x2022: case 0x2023: return "*";
        case 0x2026: return "...";
        case 0x2030: return "%%";
        case 0x2039: return "<";
        case 0x203A: return ">";
        case 0x20AC: return "EUR";
        case UNKNOWN: case PICTURE: return "_";
    }
    // Keeps an unmapped code legible: 0x2211 becomes \code(2211).
    return formatted("\\code(%04x)", code);
}

// Tests run from special codes through ASCII, Latin-1 and ligatures to single cases and Greek
// ranges, and the first match wins. Many results are literals; the composed ones sit in the ring.
const char* tex(int code) {
    // Holds 31 texts for codes 161 to 191 in order, so an entry can be replaced but not dropped
    // without shifting the rest.
    static const char* const kLatin1High[] = {
        "!'", "\\textcent", "\\pounds", "\\textcurrency", "\\textyen", "\\textbrokenbar", "\\S", "\"", "\\copyright",
        "$^{\\underbar{a}}$", "\\flqq{}", "$\\lnot$", "\\-", "\\textregistered", "\\textasciimacron", "$^{o}$",
        "$\\pm$", "$^{2}$", "$^{3}$", "\\( \\prime \\)", "$\\mu$", "\\P", "$\\cdot$", "\\,", "$^{1}$",
        "$^{\\underbar{o}}$", "\\frqq{}", "\\( 1\\over 4 \\)", "\\( 1\\over 2 \\)", "\\( 3\\over 4 \\)", "?'"};
    // 192..255: accent sign and base letter, or a text of its own
    static const char kAccent[] = "`'^~\"";  // grave, acute, circumflex, tilde, diaeresis
    // A digit followed by one letter is a recipe: the digit indexes kAccent and the letter is the
    // base. Other entries are finished TeX text.
    static const char* const kLetters[64] = {
        "0A", "1A", "2A", "3A", "4A", "\\AA", "\\AE", "\\C", "0E", "1E", "2E", "4E", "0I", "1I", "2I", "4I",
        "~", "\\~N", "0O", "1O", "2O", "3O", "4O", "$\\times$", "\\O", "0U", "1U", "2U", "4U", "1Y", "~", "\\ss",
        "0a", "1a", "2a", "3a", "4a", "\\aa", "\\ae", "\\c", "0e", "1e", "2e", "4e", "0i", "1i", "2i", "4i",
        "~", "\\~n", "0o", "1o", "2o", "3o", "4o", "$\\div$", "\\o", "0u", "1u", "2u", "4u", "1y", "~", "4y"};
    static const char* const kGreekLower[] = {
        "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu",
        "nu", "xi", "omicron", "pi", "rho", "varsigma", "sigma", "tau", "upsilon", "varphi", "chi", "psi", "omega"};
    if (code == 0) return "";
    if (code == UNKNOWN) return "\\_";
    if (code == PICTURE) return "(PICTURE)";
    if (code >= 32 && code < 127) {
        switch (code) {
            case '#': return "\\#";
            case '$': return "\\$";
            case '%': return "\\%";
            case '&': return "\\&";
            case '\\': return "$\\backslash$";
            case '^': return "\\^{}";
            case '_': return "\\_";
            case '{': return "\\{";
            case '}': return "\\}";
            case '~': return "\\~{}";
        }
        return single_byte(code);
    }
    if (code == 160) return "~";
    if (code >= 161 && code <= 191) return kLatin1High[code - 161];
    if (code >= 192 && code <= 255) {
        const char* l = kLetters[code - 192];
        // Lets finished texts through. A one-character entry such as "~" already fails the digit
        // test, so l[2] is not read beyond its end.
        if (l[0] < '0' || l[0] > '4' || l[2]) return l;
        char* b = next_buffer();
        // Code 233 has the entry "1e": digit 1 picks the acute sign, and the result is \'e.
        snprintf(b, 32, "\\%c%c", kAccent[l[0] - '0'], l[1]);
        return b;
    }
    if (const char* l = ligature(code)) return l;
    // Must come before the Greek ranges below, since 962 and 966 also lie within 945 to 969.
    switch (code) {
        case 268: return "\\v{C}";
        case 269: return "\\v{c}";
        case 282: return "\\v{E}";
        case 283: return "\\v{e}";
        case 352: return "\\v{S}";
        case 353: return "\\v{s}";
        case 381: return "\\v{Z}";
        case 382: return "\\v{z}";
        case 0x2010: return "-";
        case 0x2012: case 0x2013: return "--";
        case 0x2014: return "---";
        case 0x2018: return "`";
        case 0x2019: return "'";
        case 0x201A: return "\\glq{}";
        case 0x201C: return "``";
        case 0x201D: return "''";
        case 0x201E: return "\\glqq{}";
        case 0x2020: return "\\dag";
        case 0x2021: return "\\ddag";
        case 0x2022: return "$\\bullet$";
        case 0x2023: return "$\\blacktriangleright$";
        case 0x2026: return "\\ldots";
        case 0x2027: return "\\-";
        case 0x2039: return "\\flq{}";
        case 0x203A: return "\\frq{}";
        case 0x20AC: return "\\euro";
        case 0x221E: return "$\\infty$";
        case 0x2011: case 0x2015: case 0x201B: case 0x201F: case 0x2030: return "~";
        case 962: return "\\( \\varsigma \\)";
        case 966: return "\\( \\varphi \\)";
        case 977: return "\\( \\vartheta \\)";
        case 981: return "\\( \\phi \\)";
        case 982: return "\\( \\varpi \\)";
        case 976: case 978: case 979: case 980: return "~";
    }
    // Accented Greek letters get the same "~" as the other codes without a text of their own here.
    if ((code >= 938 && code <= 944) || (code >= 970 && code <= 974)) return "~";
    // 930 is an unassigned gap between Rho and Sigma; without this exclusion it would count as a
    // capital.
    if (code >= 913 && code <= 937 && code != 930) {
        // A zero marks a capital without a twin, so the length must come from sizeof; strlen would
        // stop after "AB".
        static const char kTwins[] = "AB\0\0EZH\0IK\0MN\0O\0P\0\0T";  // capitals with a Latin look-alike
        static const char* const kNames[] = {nullptr, nullptr, "Gamma", "Delta", nullptr, nullptr, nullptr, "Theta",
                                             nullptr, nullptr, "Lambda", nullptr, nullptr, "Xi", nullptr, "Pi",
                                             nullptr, nullptr, "Sigma", nullptr, "Upsilon", "Phi", "Chi", "Psi", "Omega"};
        const int i = code - 913;
        // The table ends at Tau, index 19, so the bound protects codes 933 to 937. Code 929 has
        // index 16 and gives "P"; code 931 has index 18, finds a zero and goes on to \( \Sigma \).
        if (i < (int)sizeof(kTwins) - 1 && kTwins[i]) return single_byte(kTwins[i]);
        if (kNames[i]) {
            char* b = next_buffer();
            snprintf(b, 32, "\\( \\%s \\)", kNames[i]);
            return b;
        }
    }
    if (code >= 945 && code <= 969) {
        char* b = next_buffer();
        snprintf(b, 32, "\\( \\%s \\)", kGreekLower[code - 945]);
        return b;
    }
    return formatted("\\symbol{%u}", code);
}

// What HTML and XML write alike: nothing for 0, ASCII with its markup, line breaks, the
// non-breaking space. Null for every other code.
const char* markup_common(int code) {
    if (code == 0) return "";
    if (code >= 32 && code < 127) {
        // Escapes come first, so a literal "<" or "&" in the page text cannot be read as markup.
        const char* m = markup_ascii(code);
        return m ? m : single_byte(code);
    }
    if (code == 10 || code == 12 || code == 13) return "<br />";
    if (code == 160) return "<nobr />";
    return nullptr;
}

// Tries the shared markup, then named entities, and falls back to a decimal reference: 0x2014
// becomes &#8212;.
const char* html(int code) {
    static const char* const kEntities[] = {
        "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not",
        "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot", "cedil",
        "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde",
        "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc",
        "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
        "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml",
        "aring", "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml",
        "eth", "ntilde", "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute",
        "ucirc", "uuml", "yacute", "thorn", "yuml"};
    if (const char* m = markup_common(code)) return m;
    if (code >= 161 && code <= 255) {
        char* b = next_buffer();
        // The table starts at 161 because markup_common has already taken 160. Code 233 is index
        // 72, giving &eacute;.
        snprintf(b, 32, "&%s;", kEntities[code - 161]);
        return b;
    }
    switch (code) {
        case 258: return "&Abreve;";
        case 259: return "&abreve;";
        case 268: return "&Ccaron;";
        case 269: return "&ccaron;";
        case 282: return "&Ecaron;";
        case 283: return "&ecaron;";
        case 352: return "&Scaron;";
        case 353: return "&scaron;";
        case 381: return "&Zcaron;";
        case 382: return "&zcaron;";
        case 462: return "&acaron;";
        case 0x20AC: return "&euro;";
        case UNKNOWN: return "_";
        case PICTURE: return "<!--PICTURE-->";
    }
    return formatted("&#%u;", code);
}

// XML predefines just the five names in markup_ascii, so the rest become hexadecimal references,
// padded to three digits: 233 gives &#x0e9;.
const char* xml(int code) {
    if (const char* m = markup_common(code)) return m;
    if (code == UNKNOWN) return "_";
    if (code == PICTURE) return "(PICTURE)";
    return formatted("&#x%03x;", code);
}

// Anything that is not plain ASCII is shown as its hexadecimal code: 233 gives (0xe9) and 0x2014
// gives (0x2014).
const char* ascii(int code) {
    if (code >= 32 && code <= 127) return single_byte(code);
    if (code == UNKNOWN || code == PICTURE) return "(?)";
    if ((code >= 0 && code <= 9) || (code >= 11 && code <= 31) || (code >= 128 && code <= 255))
        return formatted("(0x%02x)", code);
    return formatted("(0x%04x)", code);
}

}  // namespace

// Picks the writer for the format. The result may lie in the shared ring, so copy it if it has to
// last.
const char* code_to_text(int code, int format) {
    // The mask makes negative codes non-negative and bounds the value, which the three-byte UTF-8
    // form and the four-digit fallbacks rely on.
    code &= 0xFFFF;
    switch (format) {
        case FMT_ISO8859_1: return iso8859_1(code);
        case FMT_TEX: return tex(code);
        case FMT_HTML: return html(code);
        case FMT_XML: return xml(code);
        // Here even ASCII becomes a reference: "A" gives &#65;.
        case FMT_SGML: return formatted("&#%u;", code);
        case FMT_ASCII: return ascii(code);
        // Takes UTF8 and also any format number without a case above.
        default: return code == UNKNOWN || code == PICTURE ? "_" : utf8(code);
    }
}
