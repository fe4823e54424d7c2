// Matching boxes against the pattern database.
#include <cstdlib>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/database/database.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"

namespace {

inline bool dark(const pixel_map* p, int x, int y, int cs) { return pixel_at(p, x, y) < cs; }

int printable(int c) { return c >= '!' && c <= '~' ? c : '.'; }

// Glyphs too alike to stop the search at their first exact match.
bool ambiguous_result(const char_box* pattern) {
    // A pattern without alternatives counts as code 0 and so as ambiguous: an exact match with it
    // does not end the search.
    const int code = pattern->num_ac > 0 ? pattern->alt_codes[0] : 0;
    return code == 0 || (code < 128 && strchr("l1|I0O", code));
}

}  // namespace

// Samples the first box on a grid, compares each point with its scaled place in the second, and
// returns 0 (alike) to 100; a missing image or empty box gives 100.
int pattern_distance(const pixel_map* p1, const char_box* b1, const pixel_map* p2, const char_box* b2, int cs) {
    const int w1 = b1->x1 - b1->x0 + 1, h1 = b1->y1 - b1->y0 + 1;
    const int w2 = b2->x1 - b2->x0 + 1, h2 = b2->y1 - b2->y0 + 1;
    if (!p1 || !p2 || w1 <= 0 || h1 <= 0 || w2 <= 0 || h2 <= 0) return 100;
    long long bad = (abs(w1 - w2) > w1 / 16 + 1 || abs(h1 - h2) > h1 / 16 + 1) ? 1 : 0, good = 0;
    if (b1->m4 > 0 && b2->m4 > 0) {
        // 128 weighs as much as eight matching samples; if either m4 is not positive, both
        // position tests are skipped.
        if (b1->y1 > (b1->m3 + b1->m4) / 2 && b2->y1 < (b2->m3 + b2->m4) / 2) bad += 128;
        if (b1->y0 > (b1->m1 + b1->m2) / 2 && b2->y0 < (b2->m1 + b2->m2) / 2) bad += 128;
    }
    // The step grows with the size: a box 40 wide is read at every second column, 20 per row.
    const int sx = w1 > 16 ? w1 / 16 : 1, sy = h1 > 32 ? h1 / 32 : 1;
    const int dx1 = w1 / 32 + 1, dy1 = h1 / 32 + 1, dx2 = w2 / 32 + 1, dy2 = h2 / 32 + 1;
    for (int y = 0; y < h1; y += sy)
        for (int x = 0; x < w1; x += sx) {
            const int ax = b1->x0 + x, ay = b1->y0 + y;
            const int bx = b2->x0 + (int)((long long)x * w2 / w1), by = b2->y0 + (int)((long long)y * h2 / h1);
            if (dark(p1, ax, ay, cs) == dark(p2, bx, by, cs)) {
                good += 16;
                continue;
            }
            // Starting at -1 forgives one differing neighbour: none or one costs 4, two cost 20,
            // all eight 116, so lone mismatches count little and solid ones much.
            int n = -1;
            for (int j = -1; j <= 1; j++)
                for (int i = -1; i <= 1; i++)
                    if ((i || j) && dark(p1, ax + i * dx1, ay + j * dy1, cs) != dark(p2, bx + i * dx2, by + j * dy2, cs))
                        n++;
            bad += n <= 0 ? 4 : 16 * n + 4;
        }
    long long rc = bad + good > 0 ? bad * 100 / (bad + good) : 99;
    // Adds ten times the difference in width-to-height ratio: 20x20 against 30x20 gives 200 * 10 /
    // 400 = 5.
    rc += llabs((long long)h2 * w1 - (long long)h1 * w2) * 10 / ((long long)h1 * h2);
    return rc > 100 ? 100 : (int)rc;
}

int ocr_db(ocr_job* job, char_box* box) {
    const int verbose = job->options.verbose, cs = job->options.cs;
    int result = kDbNoMatch;
    if (job->pattern_db.n > 0) {
        if (verbose) diag("\n#DEBUG: ocr_db (%d,%d) ", box->x0, box->y0);
        int best = 1000;
        for_each_data(&job->pattern_db, char_box, pattern) {
            const int d = pattern_distance(pattern->image, pattern, box->image, box, cs);
            // Ties pass too, so equally close patterns can each add their readings, and the last
            // accepted one sets the result.
            if (d > best) continue;
            best = d;
            if (d <= 99 && 100 - d >= job->options.certainty) {
                for (int i = 0; i < pattern->num_ac; i++) {
                    // An alternative of weight 90 at distance 10 is entered with 81.
                    const int w = pattern->alt_weights[i] * (100 - d) / 100;
                    if (pattern->alt_strings[i])
                        setas(job, box, pattern->alt_strings[i], w);
                    else
                        setac(job, box, pattern->alt_codes[i], w);
                }
                // Without alternatives the pattern's c is returned, but the loop above has added
                // no reading to the box.
                result = pattern->num_ac > 0 ? pattern->alt_codes[0] : pattern->c;
                if (verbose)
                    diag(" dist=%4d c= %c 0x%02x %s  wc= %3d", d, printable(pattern->c), pattern->c,
                         pattern->num_ac > 0 && pattern->alt_strings[0] ? pattern->alt_strings[0] : "",
                         pattern->num_ac > 0 ? pattern->alt_weights[0] : 0);
            }
            if (d == 0 && !ambiguous_result(pattern)) break;
        }
    }
    // An empty database also arrives here with kDbNoMatch, so extend mode then asks about the box.
    if (!(job->options.mode & MODE_EXTEND_DB) || result != kDbNoMatch) return result;
    return ask_db_question(job, box, result);
}
