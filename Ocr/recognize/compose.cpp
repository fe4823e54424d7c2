// Base letter + accent modifier -> precomposed Unicode character.
#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/output/output.h"

namespace {

struct pair_map {
    int base, result;
};

// A code without an entry comes back unchanged. setac relies on that to notice that composing had
// no effect.
int lookup(const pair_map* table, int n, int code) {
    for (int i = 0; i < n; i++)
        if (table[i].base == code) return table[i].result;
    return code;
}
// The macro takes the entry count from sizeof, so it needs the array itself; a pointer to a table
// would give a wrong count.
#define LOOKUP(table, code) lookup(table, (int)(sizeof(table) / sizeof(table[0])), code)

const pair_map kDiaeresis[] = {{'A', 0xC4}, {'E', 0xCB}, {'I', 0xCF}, {'O', 0xD6}, {'U', 0xDC}, {'Y', 0x178},
                               {'a', 0xE4}, {'e', 0xEB}, {'i', 0xEF}, {'o', 0xF6}, {'u', 0xFC}, {'y', 0xFF}};
// The last two entries put the accent on an already joined AE or ae, so a ligature can take a
// further mark.
const pair_map kAcute[] = {{'A', 0xC1},  {'C', 0x106}, {'E', 0xC9},  {'G', 0x1F4}, {'I', 0xCD},  {'L', 0x139},
                           {'N', 0x143}, {'O', 0xD3},  {'R', 0x154}, {'S', 0x15A}, {'U', 0xDA},  {'Y', 0xDD},
                           {'Z', 0x179}, {'a', 0xE1},  {'c', 0x107}, {'e', 0xE9},  {'g', 0x1F5}, {'i', 0xED},
                           {'l', 0x13A}, {'n', 0x144}, {'o', 0xF3},  {'r', 0x155}, {'s', 0x15B}, {'u', 0xFA},
                           {'y', 0xFD},  {'z', 0x17A}, {0xC6, 0x1FC}, {0xE6, 0x1FD}};
const pair_map kGrave[] = {{'A', 0xC0}, {'E', 0xC8}, {'I', 0xCC}, {'N', 0x1F8}, {'O', 0xD2}, {'U', 0xD9},
                           {'a', 0xE0}, {'e', 0xE8}, {'i', 0xEC}, {'n', 0x1F9}, {'o', 0xF2}, {'u', 0xF9}};
const pair_map kCircumflex[] = {{'A', 0xC2},  {'C', 0x108}, {'E', 0xCA},  {'G', 0x11C}, {'H', 0x124}, {'I', 0xCE},
                                {'J', 0x134}, {'O', 0xD4},  {'S', 0x15C}, {'U', 0xDB},  {'W', 0x174}, {'Y', 0x176},
                                {'a', 0xE2},  {'c', 0x109}, {'e', 0xEA},  {'g', 0x11D}, {'h', 0x125}, {'i', 0xEE},
                                {'j', 0x135}, {'o', 0xF4},  {'s', 0x15D}, {'u', 0xFB},  {'w', 0x175}, {'y', 0x177}};
const pair_map kTilde[] = {{'A', 0xC3}, {'I', 0x128}, {'N', 0xD1}, {'O', 0xD5}, {'U', 0x168},
                           {'a', 0xE3}, {'i', 0x129}, {'n', 0xF1}, {'o', 0xF5}, {'u', 0x169}};
// Besides letters, a bar over a space becomes a free-standing macron, a bar over '-' becomes '=',
// and a bar over '=' becomes the three-bar sign 0x2261.
const pair_map kMacron[] = {{'A', 0x100}, {'E', 0x112}, {'I', 0x12A}, {'O', 0x14C}, {'U', 0x16A}, {'Y', 0x232},
                            {'a', 0x101}, {'e', 0x113}, {'i', 0x12B}, {'o', 0x14D}, {'u', 0x16B}, {'y', 0x233},
                            {0xC6, 0x1E2}, {0xE6, 0x1E3}, {' ', 0x2C9}, {'-', '='}, {'=', 0x2261}};
const pair_map kCedilla[] = {{'C', 0xC7}, {'c', 0xE7}};
const pair_map kCaron[] = {{'A', 0x1CD}, {'C', 0x10C}, {'E', 0x11A}, {'I', 0x1CF}, {'O', 0x1D1}, {'S', 0x160},
                           {'U', 0x1D3}, {'Z', 0x17D}, {'a', 0x1CE}, {'c', 0x10D}, {'e', 0x11B}, {'i', 0x1D0},
                           {'o', 0x1D2}, {'s', 0x161}, {'u', 0x1D4}, {'z', 0x17E}};
const pair_map kBreve[] = {{'A', 0x102}, {'E', 0x114}, {'G', 0x11E}, {'I', 0x12C}, {'O', 0x14E}, {'U', 0x16C},
                           {'a', 0x103}, {'e', 0x115}, {'g', 0x11F}, {'i', 0x12D}, {'o', 0x14F}, {'u', 0x16D}};
// The dot also completes punctuation: ',' becomes ';' and '.' becomes ':'. A plain stem read as
// 'l' or as the dotless 0x131 becomes 'i', while i and j, which own their dot, map to themselves.
const pair_map kDotAbove[] = {{'A', 0x226}, {'C', 0x10A}, {'E', 0x116}, {'G', 0x120}, {'I', 0x130}, {'O', 0x22E},
                              {'Z', 0x17B}, {'a', 0x227}, {'c', 0x10B}, {'e', 0x117}, {'g', 0x121}, {'o', 0x22F},
                              {'z', 0x17C}, {',', ';'},   {'.', ':'},   {'i', 'i'},   {'l', 'i'},   {0x131, 'i'},
                              {'j', 'j'}};
const pair_map kRing[] = {{'A', 0xC5}, {'U', 0x16E}, {'a', 0xE5}, {'u', 0x16F}};
// The table is keyed by the first letter of the joined pair, whose case decides the case of the
// result.
const pair_map kLigature[] = {{'O', 0x152}, {'o', 0x153}, {'A', 0xC6}, {'a', 0xE6}};

// Transliterates a Latin letter to Greek through two parallel arrays, so both must keep the same
// length and order. Other codes come back unchanged.
int greek(int code) {
    static const char kLatin[] = "ABGDEZHQIKLMNXOPRSTYFCVW";
    // 0x3A2 is absent because Unicode assigns no capital there; the small letter 32 above that gap
    // is the final sigma, which '&' stands for.
    static const int kGreek[] = {0x391, 0x392, 0x393, 0x394, 0x395, 0x396, 0x397, 0x398, 0x399, 0x39A, 0x39B, 0x39C,
                                 0x39D, 0x39E, 0x39F, 0x3A0, 0x3A1, 0x3A3, 0x3A4, 0x3A5, 0x3A6, 0x3A7, 0x3A8, 0x3A9};
    if (code == '&') return 0x3C2;
    for (int i = 0; kLatin[i]; i++) {
        if (code == kLatin[i]) return kGreek[i];
        // Small letters lie 32 above their capitals in both ASCII and this Greek range: 'a' gives
        // 0x391 + 32 = 0x3B1.
        if (code == kLatin[i] + 32) return kGreek[i] + 32;
    }
    return code;
}

}  // namespace

// Selects a table by the modifier's character code and looks the base up in it. The modifiers 0
// and 32 mean no accent, and UNKNOWN and PICTURE are never altered.
int compose(int code, int modifier) {
    if (code == UNKNOWN || code == PICTURE || modifier == 0 || modifier == 32) return code;
    if (modifier == 39) {
        diag("COMPOSE: got APOSTROPHE instead of ACUTE_ACCENT");
        modifier = 180;
    }
    // A straight double quote is taken as a diaeresis, just as the apostrophe above is taken as an
    // acute accent, but without a message.
    if (modifier == 34) modifier = 168;
    // "0" read for "O" under the common accents and the ligature mark
    const int letter_o = code == '0' ? 'O' : code;
    switch (modifier) {
        case 168: return LOOKUP(kDiaeresis, letter_o);
        case 180: return LOOKUP(kAcute, letter_o);
        case 96: return LOOKUP(kGrave, letter_o);
        case 94: return LOOKUP(kCircumflex, letter_o);
        case 126: return LOOKUP(kTilde, letter_o);
        // The macron, cedilla, breve, dot and ring cases look up the raw code, so a '0' under them
        // stays '0'; with a diaeresis it becomes 0xD6.
        case 175: return LOOKUP(kMacron, code);
        case 184: return LOOKUP(kCedilla, code);
        case 711: return LOOKUP(kCaron, letter_o);
        case 728: return LOOKUP(kBreve, code);
        case 729: return LOOKUP(kDotAbove, code);
        case 730: return LOOKUP(kRing, code);
        // The letters E and e (69 and 101) as modifiers ask for a ligature, and both give the same
        // result: 'o' becomes 0x153.
        case 69:
        case 101: return LOOKUP(kLigature, letter_o);
        // The modifier 'g' (103) selects the Greek alphabet instead of adding an accent.
        case 103: return greek(code);
    }
    // An unlisted modifier is reported and the base letter is kept, so the reading is not lost.
    diag(" COMPOSE: modifier %04x not defined\n", modifier);
    return code;
}
