// Decoders of the linear symbologies: element widths in, an XML element out.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Ocr/barcode/barcode.h"

namespace {

// Module widths bar, space, bar, space, bar, space of the values 0..105; 106 is the stop
// (seven elements, the first six are compared).
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};
// Both the table index of the stop pattern and the value nearest_entry returns for it, so
// decode_code128 can compare the last symbol with it directly.
constexpr int kCode128Stop = 106;

// EAN/UPC digits in reading order: 0..9 odd parity (L), 10..19 even parity (G).
const char* const kEanDigits[20] = {"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112",
                                    "1123", "1222", "2212", "1141", "2311", "1321", "4111", "2131", "3121", "2113"};

// Code 39: character, then '-' (wide) or '.' (narrow) for the five bars, then the four spaces.
const char* const kCode39[] = {
    "0..--..-..", "1-...-.-..", "2.-..-.-..", "3--....-..", "4..-.-.-..", "5-.-...-..", "6.--...-..",
    "7...--.-..", "8-..-..-..", "9.-.-..-..", "A-...-..-.", "B.-..-..-.", "C--.....-.", "D..-.-..-.",
    "E-.-....-.", "F.--....-.", "G...--..-.", "H-..-...-.", "I.-.-...-.", "J..--...-.", "K-...-...-",
    "L.-..-...-", "M--......-", "N..-.-...-", "O-.-.....-", "P.--.....-", "Q...--...-", "R-..-....-",
    "S.-.-....-", "T..--....-", "U-...--...", "V.-..--...", "W--...-...", "X..-.--...", "Y-.-..-...",
    "Z.--..-...", "-...---...", ".-..-.-...", " .-.-.-...", "*..--.-...", "$.....---.", "/.....--.-",
    "+.....-.--", "%......---",
    "?........."};
// Leaves out the closing "?" row, so a search that matches nothing runs off the end and the caller
// keeps its own '?'.
constexpr int kCode39Entries = 44;
// A character's position here is its value in the modulo 43 sum, and the sum's remainder indexes
// the same string to give the check character. '*' is absent and so has no value.
const char kCode39Values[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Interleaved 2 of 5: digit, then its five elements.
const char* const kI25[10] = {"1-...-", "2.-..-", "3--...", "4..-.-", "5-.-..",
                              "6.--..", "7...--", "8-..-.", "9.-.-.", "0..--."};

// Codabar: character, then bar, space, bar, space, bar, space, bar.
const char* const kCodabar[] = {
    "0.....--", "1....--.", "2...-..-", "3--.....", "4..-..-.", "5-....-.", "6.-....-", "7.-..-..",
    "8.--....", "9-..-...", "-...--..", "$..--...", ":-...-.-", "/-.-...-", ".-.-.-..", "+..-.-.-",
    "a..--.-.", "b.-.-..-", "c...-.--", "d...---.", "t..--.-.", "n.-.-..-", "*...-.--", "e...---.",
    "?......."};
// The "?" row is not counted. The patterns of t, n, * and e repeat those of a, b, c and d; the
// search takes the first match, so these four are reported as a to d.
constexpr int kCodabarEntries = 24;

double square(double v) { return v * v; }

// Narrowest bar and narrowest space among the 2n-1 measured elements.
void narrowest(const int* w, int n, int* bar, int* space) {
    *bar = w[0];
    *space = n > 1 ? w[1] : 0;
    // Stops at index 2n-2, the last bar. The element after it is the closing 0, which would
    // otherwise win as the narrowest space.
    for (int i = 0; i < 2 * n - 1; i++) {
        if (i % 2 == 0 && w[i] < *bar) *bar = w[i];
        if (i % 2 == 1 && w[i] < *space) *space = w[i];
    }
}

// Copies the 2n-1 measured widths with bars shifted by -bar_shift and spaces by +space_shift;
// returns the corrected total, or -1 without memory.
int corrected_widths(const int* w, int n, int bar_shift, int space_shift, int** out) {
    // Keeps the 2n layout of the input. The caller owns the copy and frees it; on failure *out
    // stays unset, so callers must return without touching it.
    int* c = (int*)malloc(sizeof(int) * 2 * (size_t)n);
    if (!c) return -1;
    int total = 0;
    for (int i = 0; i < 2 * n - 1; i++) {
        // Ink spread makes bars wide at the expense of spaces. With a narrowest bar of 5 and a
        // narrowest space of 3, shifts of 1 bring both to 4. Negative shifts do the reverse for
        // thin bars.
        c[i] = i % 2 == 0 ? w[i] - bar_shift : w[i] + space_shift;
        total += c[i];
    }
    c[2 * n - 1] = 0;
    *out = c;
    return total;
}

// Nearest table entry of `len` module digits; adds its squared deviation to *error.
int nearest_entry(const char* const* table, int entries, int len, const int* c, double module, double start,
                  double* error) {
    // start is also a limit: if no entry gets below it, index 0 is returned and start itself goes
    // into the error. On a tie the earlier entry wins.
    double best = start;
    int index = 0;
    for (int e = 0; e < entries; e++) {
        double sum = 0;
        // Compares in modules: a width of 9 at module 4 is 2.25, which adds 0.0625 against a table
        // digit of 2.
        for (int i = 0; i < len; i++) sum += square((table[e][i] - '0') - c[i] / module);
        if (sum < best) best = sum, index = e;
    }
    *error += best;
    return index;
}

// Declared apart from the definition because GCC does not take the attribute on a definition in
// this position. It lets the compiler check the arguments from the third on against the format.
char* print_element(size_t text_len, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
char* print_element(size_t text_len, const char* fmt, ...) {
    // text_len covers the decoded text and the 256 bytes are for markup and numbers. vsnprintf
    // cuts off whatever would not fit. The caller frees the result.
    const size_t size = text_len + 256;
    char* s = (char*)malloc(size);
    if (!s) return nullptr;
    va_list args;
    va_start(args, fmt);
    vsnprintf(s, size, fmt, args);
    va_end(args);
    return s;
}

// Quotes the characters that would end the attribute or open markup.
char* xml_attribute(const char* text) {
    size_t len = 0;
    // These lengths must agree with the replacements written below, or the second pass overruns
    // the buffer. "a<b" counts 1 + 4 + 1, plus the terminator.
    for (const char* p = text; *p; p++) len += *p == '&' ? 5 : (*p == '<' || *p == '>') ? 4 : *p == '"' ? 6 : 1;
    char* s = (char*)malloc(len + 1);
    if (!s) return nullptr;
    char* o = s;
    for (const char* p = text; *p; p++) {
        const char* q = *p == '&' ? "&amp;" : *p == '<' ? "&lt;" : *p == '>' ? "&gt;" : *p == '"' ? "&quot;" : nullptr;
        if (q) {
            memcpy(o, q, strlen(q));
            o += strlen(q);
        } else {
            *o++ = *p;
        }
    }
    *o = 0;
    return s;
}

}  // namespace

// Bubble sort on the indices; widths stays untouched. The strict comparison swaps only unequal
// neighbours, which keeps ties in index order: widths 2, 5, 5 give the order 1, 2, 0.
void sort_indices_by_width(const int* widths, int* order, int count) {
    for (int i = 0; i < count; i++) order[i] = i;
    for (int i = 0; i < count; i++)
        for (int j = 0; j + 1 < count - i; j++)
            if (widths[order[j]] < widths[order[j + 1]]) {
                const int t = order[j];
                order[j] = order[j + 1];
                order[j + 1] = t;
            }
}

// A symbol has three bars and three spaces and the stop one bar more, hence n = 3 * symbols + 1.
// Ten bars are the least: start, check and stop. The widths are evened out, matched symbol by
// symbol, then translated through the code sets.
char* decode_code128(const int* w, int n) {
    if ((n - 1) % 3 != 0 || n < 10) return nullptr;
    int b, s;
    narrowest(w, n, &b, &s);
    // The second shift takes the odd pixel: a narrowest bar of 6 and space of 3 give shifts 1 and
    // 2, and both become 5.
    const int bar_shift = (b - s) / 2, space_shift = (b - s + 1) / 2;
    int* c;
    const int g = corrected_widths(w, n, bar_shift, space_shift, &c);
    if (g < 0) return nullptr;
    char* result = nullptr;
    char* text = nullptr;
    const int symbols = (n - 1) / 3;
    const int b1 = w[0], s1 = w[1], b2 = w[2];
    // Requires at least one width unit per module, then tests the opening 2:1:1 that all three
    // start symbols share. The first bar must clearly exceed the space and the bar after it, and
    // roughly equal their sum.
    if (g < (11 * n - 11) / 3 + 2 || 3 * (b1 - bar_shift) < 4 * (s1 + space_shift) || 3 * b1 < 4 * b2 ||
        4 * b1 < 3 * (s1 + b2) || 4 * (s1 + b2) < 3 * b1)
        goto done;
    {
        // There are 11 modules per symbol and 2 more in the stop, which is (11n - 5) / 3. For n =
        // 10 that is 35 modules, so a corrected total of 70 gives a module of 2.
        const double module = 3.0 * g / (11 * n - 5);
        double error = 0;
        int values[64 + 1];
        // Up to 64 symbols fit on the stack. Longer rows use the heap, so each way out of this
        // block has to free v when it is not the local array.
        int* v = symbols <= 64 ? values : (int*)malloc(sizeof(int) * (size_t)symbols);
        if (!v) goto done;
        for (int k = 0; k < symbols; k++) v[k] = nearest_entry(kCode128, 107, 6, c + 6 * k, module, 1e8, &error);
        // A row without its start or stop symbol is not a whole Code 128.
        if (v[0] < 103 || v[0] > 105 || v[symbols - 1] != kCode128Stop) {
            if (v != values) free(v);
            goto done;
        }
        // A data symbol prints two characters at most, a digit pair or a ^ sequence, so two per
        // symbol and the terminator suffice.
        text = (char*)malloc(2 * (size_t)symbols + 1);
        if (!text) {
            if (v != values) free(v);
            goto done;
        }
        // The start value enters with weight 1 and data symbol p with weight p. Set switches and
        // shifts count too, so the sum is updated before the value is interpreted.
        int len = 0, checksum = v[0];
        char set = v[0] == 103 ? 'A' : v[0] == 104 ? 'B' : 'C';
        char shifted = 0;  // set of the one symbol after a SHIFT
        // Ends before the check symbol at symbols - 2 and the stop at symbols - 1.
        for (int p = 1; p <= symbols - 3; p++) {
            const int value = v[p];
            checksum += p * value;
            // The shift is consumed before the value is interpreted, so it holds for one symbol
            // and a new SHIFT can still set it. Values without a branch below print nothing.
            const char current = shifted ? shifted : set;
            shifted = 0;
            if (current == 'C') {
                // Keeps leading zeros: value 7 prints "07".
                if (value < 100) text[len++] = (char)('0' + value / 10), text[len++] = (char)('0' + value % 10);
                else if (value == 100) set = 'B';
                else if (value == 101) set = 'A';
            } else if (current == 'A') {
                if (value < 64) text[len++] = (char)(value + 32);
                else if (value < 96) text[len++] = '^', text[len++] = (char)value;  // control value-64 as ^ + (code+64)
                else if (value == 98) shifted = 'B';
                else if (value == 99) set = 'C';
                else if (value == 100) set = 'B';
            } else {
                if (value < 96) text[len++] = (char)(value + 32);
                else if (value == 98) shifted = 'A';
                else if (value == 99) set = 'C';
                else if (value == 101) set = 'A';
            }
        }
        text[len] = 0;
        // Zero when the check symbol matches. Start 104 and one data value 33 sum to 137, whose
        // remainder is 34, so a check symbol of 34 gives 0. Adding 103 keeps the result from going
        // negative when the check value exceeds the sum.
        const int crc = ((checksum - v[symbols - 2]) % 103 + 103) % 103;
        if (v != values) free(v);
        // Sets A and B can yield &, <, > and quotes, which must not end up raw in the attribute.
        // chars still reports the unescaped length.
        char* quoted = xml_attribute(text);
        if (quoted)
            result = print_element(strlen(quoted), "<barcode type=\"128\" chars=\"%d\" code=\"%s\" crc=\"%d\" error=\"%.3f\" />",
                                   len, quoted, crc, error / (n - 1));
        free(quoted);
    }
// Shared exit: text may be null here, c is always allocated, and v has been released inside the
// block.
done:
    free(text);
    free(c);
    return result;
}

// Six bars belong to the guards and two to each digit, so n = 30 means 12 printed digits. The
// guards are checked first; the digits are then matched by width alone, and the leading digit
// comes from the parity pattern.
char* decode_ean_upc(const int* w, int n) {
    if (n % 2 != 0 || n < 10 || ((n - 6) / 2) % 2 != 0) return nullptr;
    int b, s;
    narrowest(w, n, &b, &s);
    int* c;
    const int f = corrected_widths(w, n, (b - s) / 2, (b - s) / 2, &c);
    if (f < 0) return nullptr;
    char* result = nullptr;
    const int count = (n - 6) / 2;
    char* digits = (char*)malloc((size_t)count + 1);
    if (f < (7 * n - 42) / 2 + 11 || !digits) {
        free(digits);
        free(c);
        return nullptr;
    }
    // Seven modules per digit and 11 for the guards make (7n - 20) / 2: 95 for n = 30, so a total
    // of 190 gives a module of 2.
    const double module = 2.0 * f / (7 * n - 20);
    bool guards_ok = true;
    auto guard = [&](int i) { return square(c[i] / module - 1); };
    // Left, centre and right guard elements must each be one module wide. The limit of 0.4 on the
    // squared deviation admits about 0.37 to 1.63 modules. For n = 30 the centre guard is elements
    // 27 to 31.
    for (int i = 0; i <= 2; i++) guards_ok = guards_ok && guard(i) <= 0.4;
    for (int i = n - 3; i <= n + 1; i++) guards_ok = guards_ok && guard(i) <= 0.4;
    for (int i = 2 * n - 4; i <= 2 * n - 2; i++) guards_ok = guards_ok && guard(i) <= 0.4;
    if (guards_ok) {
        double error = guard(2 * n - 2);
        int len = 0, sum = 0, parities = 0;
        for (int i = 3; i + 3 <= 2 * n - 5 && len < count; i += 4) {
            // Steps over the five elements of the centre guard once the left half is read.
            if (i == n - 3) i += 5;
            const int entry = nearest_entry(kEanDigits, 20, 4, c + i, module, 1.6e9, &error);
            const int digit = entry % 10;
            // Collects one bit per digit for the first six, 1 for even parity. Odd, odd, even,
            // odd, even, even is 001011, or 11, which the switch below turns into a leading 1.
            if (len < 6) parities = parities * 2 + entry / 10;
            sum += (len % 2 == 0 ? 3 : 1) * digit;
            digits[len++] = (char)('0' + digit);
        }
        digits[len] = 0;
        // The patterns in the switch all begin with odd parity, so one that begins with even
        // parity is complemented first; six even digits, 63, become 0.
        if (len >= 6 && (parities & 32)) parities ^= 63;
        int first = 0;
        switch (parities) {
            case 11: first = 1; break;
            case 13: first = 2; break;
            case 14: first = 3; break;
            case 19: first = 4; break;
            case 25: first = 5; break;
            case 28: first = 6; break;
            case 21: first = 7; break;
            case 22: first = 8; break;
            case 26: first = 9; break;
            default: first = 0;
        }
        // The sum already includes the check digit, so a valid symbol gives 0. The outer remainder
        // turns 10 into 0.
        const int crc = (10 - (sum + first) % 10) % 10;
        // check_fails and find_missing_addons search this text for the type and crc attributes, so
        // their spelling and the leading position of type matter.
        result = print_element((size_t)len + 1, "<barcode type=\"UPC\" chars=\"%d\" code=\"%d%s\" crc=\"%d\" error=\"%.3f\" />",
                               len + 1, first, digits, crc, error / (2 * n - 12));
    }
    free(digits);
    free(c);
    return result;
}

// Two digits take 7 bars and five take 16. The layout is a three-element start, then four elements
// per digit with a two-element separator between digits, so digit k begins at element 3 + 6k.
char* decode_ean_addon(const int* w, int n) {
    if (n != 7 && n != 16) return nullptr;
    const int count = n / 3;
    int b, s;
    narrowest(w, n, &b, &s);
    const int e = (b - s) / 2;
    int* c;
    int total = 0;
    for (int i = 0; i < 2 * n - 1; i++) total += w[i];
    if (corrected_widths(w, n, e, e, &c) < 0) return nullptr;
    // A start of 4 modules, 7 per digit and 2 per separator add up to 9 * count + 2: 20 or 47
    // modules.
    const double module = (double)total / (9 * count + 2);
    char* result = nullptr;
    // The start is 1, 1 and 2 modules wide, so its third element is halved before the comparison.
    bool ok = module > 0 && square(c[0] / module - 1) <= 0.4 && square(c[1] / module - 1) <= 0.4 &&
              square(c[2] / 2.0 / module - 1) <= 0.4;
    double error = 0;
    for (int k = 1; ok && k < count; k++) {
        const double d1 = square(c[7 + 6 * (k - 1)] / module - 1), d2 = square(c[8 + 6 * (k - 1)] / module - 1);
        ok = d1 <= 0.4 && d2 <= 0.4;
        error = d2;
    }
    if (ok) {
        char digits[6];
        for (int k = 0; k < count; k++)
            digits[k] = (char)('0' + nearest_entry(kEanDigits, 20, 4, c + 3 + 6 * k, module, 1.6e9, &error) % 10);
        digits[count] = 0;
        result = print_element((size_t)count, "<barcode type=\"UPC_addon\" chars=\"%d\" code=\"%s\" error=\"%.3f\" />",
                               count, digits, error / (2 * n - 12));
    }
    free(c);
    return result;
}

// Each character takes ten elements: five bars, four spaces and the gap to the next character. The
// three widest of the first nine identify it, so no fixed threshold between narrow and wide is
// needed.
char* decode_code39(const int* w, int n) {
    if (n % 5 != 0 || n < 15) return nullptr;
    int b, s;
    narrowest(w, n, &b, &s);
    int* c;
    const int total = corrected_widths(w, n, (b - s) / 2, (b - s) / 2, &c);
    if (total < 0) return nullptr;
    const int d = n / 5;
    // Counts a character as 16 narrow widths: six narrow elements, three wide ones of 3 each, and
    // the gap.
    const double narrow = (double)total / (16 * d);
    char* text = (char*)malloc((size_t)d + 1);
    char* result = nullptr;
    double error = 0;
    bool ok = text != nullptr && narrow > 0;
    for (int k = 0; ok && k < d; k++) {
        int order[9];
        sort_indices_by_width(c + 10 * k, order, 9);
        for (int i = 3; i < 9; i++) error += square(c[10 * k + order[i]] / narrow - 1);
        // Odd indices are spaces. The table has either one wide space with two wide bars or three
        // wide spaces, so an even number rejects the row.
        const int spaces = (order[0] % 2) + (order[1] % 2) + (order[2] % 2);
        if (spaces % 2 == 0) {
            ok = false;
            break;
        }
        // Element i is a bar at mark i/2 or a space at mark 5 + i/2.
        int marks[3];
        // Wide elements 0, 3 and 8 give marks 1, 7 and 5, which is the entry for '1'.
        for (int j = 0; j < 3; j++) marks[j] = 1 + (order[j] % 2 ? 5 + order[j] / 2 : order[j] / 2);
        text[k] = '?';
        for (int e = 0; e < kCode39Entries; e++) {
            const char* entry = kCode39[e];
            if (entry[marks[0]] == '-' && entry[marks[1]] == '-' && entry[marks[2]] == '-') {
                text[k] = entry[0];
                break;
            }
        }
    }
    if (ok) {
        text[d] = 0;
        int sum = 0;
        // Leaves out the first character and the last two, where the check character and the stop
        // stand. Here crc is the computed character rather than a remainder: values 10 and 11 sum
        // to 21 and print L.
        for (int k = 1; k < d - 2; k++) {
            const char* v = strchr(kCode39Values, text[k]);
            if (v && text[k]) sum += (int)(v - kCode39Values);
        }
        result = print_element((size_t)d, "<barcode type=\"39\" chars=\"%d\" code=\"%s\" crc=\"%c\" error=\"%.3f\" />", d,
                               text, kCode39Values[sum % 43], error / (6 * d));
    }
    free(text);
    free(c);
    return result;
}

// Four start elements, ten per digit pair and three stop elements. Bars are compared only with
// bars and spaces with spaces, so ink spread needs no correction first.
char* decode_interleaved25(const int* w, int n) {
    if (n % 5 != 4 || n < 9) return nullptr;  // a row without any digit pair is no symbol
    const int pairs = (n - 4) / 5;
    const int ends[7] = {w[0], w[1], w[2], w[3], w[2 * n - 4], w[2 * n - 3], w[2 * n - 2]};
    int order[7];
    sort_indices_by_width(ends, order, 7);
    // Index 4 is the first bar of the stop. It must be strictly wider than the other start and
    // stop elements.
    if (order[0] != 4 || ends[order[0]] <= ends[order[1]]) return nullptr;
    int total = 0;
    for (int i = 4; i < 4 + 10 * pairs; i++) total += w[i];
    const double narrow = (double)total / (16 * pairs);
    char* text = (char*)malloc(2 * (size_t)pairs + 1);
    if (!text || narrow <= 0) {
        free(text);
        return nullptr;
    }
    double error = 0;
    for (int k = 0; k < 2 * pairs; k++) {
        int group[5], sorted[5];
        // The first digit of a pair lies in its bars, the second in the spaces between them: k = 3
        // reads elements 15, 17, 19, 21 and 23.
        for (int j = 0; j < 5; j++) group[j] = w[4 + 10 * (k / 2) + 2 * j + k % 2];
        sort_indices_by_width(group, sorted, 5);
        for (int j = 2; j < 5; j++) error += square(group[sorted[j]] / narrow - 1);
        // Exactly two of five elements are wide, so a tie between the second and third widest
        // leaves the digit undecided and the row is rejected.
        if (group[sorted[1]] == group[sorted[2]]) {
            free(text);
            return nullptr;
        }
        text[k] = 0;
        for (const char* entry : kI25)
            if (entry[1 + sorted[0]] == '-' && entry[1 + sorted[1]] == '-') {
                text[k] = entry[0];
                break;
            }
        if (!text[k]) {  // cannot happen with two wide elements, but never emit a cut string
            free(text);
            return nullptr;
        }
    }
    text[2 * pairs] = 0;
    // crc is a constant here, not the outcome of a check.
    char* result = print_element(2 * (size_t)pairs, "<barcode type=\"i25\" chars=\"%d\" code=\"%s\" crc=\"%c\" error=\"%.3f\" />",
                                 2 * pairs, text, '1', error / (6 * pairs));
    free(text);
    return result;
}

// Reads seven elements per character and skips the eighth, the gap. Bars and spaces are ranked
// separately. Leaving the loop early for any character discards the whole row.
char* decode_codabar(const int* w, int n) {
    if (n % 4 != 0 || n < 4) return nullptr;
    const int count = n / 4;
    char* text = (char*)malloc((size_t)count + 1);
    if (!text) return nullptr;
    for (int k = 0; k < count; k++) {
        const int* e = w + 8 * k;
        const int bars[4] = {e[0], e[2], e[4], e[6]}, spaces[3] = {e[1], e[3], e[5]};
        int bo[4], so[3];
        sort_indices_by_width(bars, bo, 4);
        sort_indices_by_width(spaces, so, 3);
        const int w1 = bars[bo[0]], w2 = bars[bo[1]], w3 = bars[bo[2]], w4 = bars[bo[3]];
        const int s1 = spaces[so[0]], s2 = spaces[so[1]], s3 = spaces[so[2]];
        char marks[8] = ".......";
        if (w1 == w4) break;
        const int g1 = w1 - w2, g2 = w2 - w3, g3 = w3 - w4;
        // The largest drop in the sorted bar widths separates wide from narrow. Bars 6, 6, 5, 2
        // drop by 0, 1, 3: three wide bars and no wide space. A main drop in the middle would mean
        // two wide bars, which no pattern has.
        if (g3 > g1 && g3 > g2) {
            for (int j = 0; j < 3; j++) marks[2 * bo[j]] = '-';
        } else if (g2 > g1) {
            break;
        } else {
            marks[2 * bo[0]] = '-';
            marks[1 + 2 * so[0]] = '-';
            // The second space counts as wide when it is at least as close to the widest as to the
            // narrowest: 6, 5, 2 has two wide spaces, 6, 2, 2 has one.
            if (s1 - s2 <= s2 - s3) {
                if (s2 == s3) break;  // the second wide space cannot be told from the third
                marks[1 + 2 * so[1]] = '-';
            }
        }
        text[k] = 0;
        for (int t = 0; t < kCodabarEntries; t++)
            if (!strcmp(kCodabar[t] + 1, marks)) {
                text[k] = kCodabar[t][0];
                break;
            }
        if (!text[k]) break;
        // Reached for the last character only if all before it matched. The crc and error values
        // printed here are constants.
        if (k == count - 1) {
            text[count] = 0;
            char* result = print_element((size_t)count, "<barcode type=\"codabar\" chars=\"%d\" code=\"%s\" crc=\"%c\" error=\"%.3f\" />",
                                         count, text, '?', 0.0);
            free(text);
            return result;
        }
    }
    free(text);
    return nullptr;
}
