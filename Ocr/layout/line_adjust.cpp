// After recognition: reference rows refitted from recognised characters; line statistics.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/layout/detect.h"
#include "Ocr/diag.h"

namespace {

// Refits the four reference rows of the text lines from confidently recognised characters, then
// corrects boxes by the new rows. One walk over the boxes gathers votes per line with the page
// slope taken out, a loop over the lines turns them into means and repairs rows nobody voted for,
// and a last walk drops outlying boxes, settles letter case and writes the rows back into the
// boxes. Line detection and recognition must therefore have run before. Two separate helpers
// measure the least left indent and the median gap between lines.
struct row_votes {
    long sum[4];
    int n[4];
    int max3;  // largest m3 vote
};

}  // namespace

int adjust_text_lines(ocr_job* job, int mode) {
    (void)mode;
    line_table& lt = job->lines;
    const int verbose = job->options.verbose;
    if (verbose) diag("# adjust text lines ");
    if (lt.entries < 2) {
        if (verbose) diag("\n");
        return 0;
    }
    row_votes* votes = (row_votes*)calloc(lt.entries, sizeof(row_votes));
    if (!votes) {
        diag(" malloc failed\n");
        return 0;
    }
    // calloc leaves 0 here; INT_MIN lets the first vote win even if a slope-corrected bottom is
    // negative.
    for (int i = 0; i < lt.entries; i++) votes[i].max3 = INT_MIN;
    int changed = 0;
    if (lt.dx != 0) {
        for_each_data(&job->boxes, char_box, b) {
            if (b->line <= 0 || b->line >= lt.entries || b->num_ac < 1 || b->alt_weights[0] < 95) continue;
            if (b->m2 == 0 || b->y1 < b->m2 || b->y0 > b->m3 || b->alt_strings[0]) continue;
            const int code = b->alt_codes[0];
            // strchr also finds the terminating zero, so code 0 has to be kept out before the
            // lookups below.
            if (code <= 0 || code >= 128) continue;
            // c is how far the slanted line has moved at x1. With dx=1024, dy=20 and x1=512 it is
            // 10, so a top at y0=110 votes as 100.
            const int c = b->x1 * lt.dy / lt.dx, t = b->y0 - c, bot = b->y1 - c;
            row_votes& v = votes[b->line];
            int top_row, bottom_row;
            // Indices 0 to 3 stand for m1 to m4: "aemnr" votes for m2 and m3, tall letters and
            // digits for m1 and m3, "gq" for m2 and m4.
            if (strchr("aemnr", code)) top_row = 1, bottom_row = 2;
            else if (strchr("bdhklABDEFGHIKLMNRT123456789", code)) top_row = 0, bottom_row = 2;
            else if (strchr("gq", code)) top_row = 1, bottom_row = 3;
            else continue;
            v.sum[top_row] += t;
            v.n[top_row]++;
            v.sum[bottom_row] += bot;
            v.n[bottom_row]++;
            if (bottom_row == 2 && bot > v.max3) v.max3 = bot;
        }
        for (int i = 1; i < lt.entries; i++) {
            row_votes& v = votes[i];
            int* rows[4] = {&lt.m1[i], &lt.m2[i], &lt.m3[i], &lt.m4[i]};
            int diff = 0;
            // Has to run before the means overwrite the old rows, as it sums how far they move.
            for (int k = 0; k < 4; k++)
                if (v.n[k]) diff += abs(*rows[k] - (int)(v.sum[k] / v.n[k]));
            // Votes on all four rows move the weight halfway to 100, otherwise it loses a tenth:
            // 60 becomes 80 or 54.
            lt.wt[i] = (v.n[0] && v.n[1] && v.n[2] && v.n[3]) ? (lt.wt[i] + 100) / 2 : lt.wt[i] * 90 / 100;
            for (int k = 0; k < 4; k++)
                if (v.n[k]) *rows[k] = (int)((v.sum[k] + v.n[k] / 2) / v.n[k]);
            // If a voted row lands on its unvoted neighbour, the unvoted one gives way by two
            // pixels.
            if (lt.m2[i] - lt.m1[i] <= 1 && !v.n[1] && v.n[0]) lt.m2[i] = lt.m1[i] + 2;
            if (lt.m2[i] - lt.m1[i] <= 1 && !v.n[0] && v.n[1]) lt.m1[i] = lt.m2[i] - 2;
            if (lt.m4[i] - lt.m3[i] <= 1 && !v.n[3] && v.n[2]) lt.m4[i] = lt.m3[i] + 2;
            if (lt.m4[i] - lt.m3[i] <= 1 && !v.n[2] && v.n[3]) lt.m3[i] = lt.m4[i] - 2;
            // Without descender votes m4 is estimated. For m2=100, m3=120 the guess is 125; a
            // lowest baseline vote of 124 then pushes m4 to 2*124-120+2=130.
            if (!v.n[3]) {
                const int guess = lt.m3[i] + (lt.m3[i] - lt.m2[i]) / 4;
                if (guess < lt.m4[i]) lt.m4[i] = guess;
                if (v.n[2] && v.max3 > 0 && lt.m4[i] < 2 * v.max3 - lt.m3[i] + 2) lt.m4[i] = 2 * v.max3 - lt.m3[i] + 2;
            }
            if (lt.m3[i] >= lt.m4[i]) lt.m4[i] = lt.m3[i] + 1;
            if (verbose & 17)
                diag("\n#  line= %3d m= %4d %+3d %+3d %+3d  n= %2d %2d %2d %2d  w= %3d diff= %d", i, lt.m1[i],
                     lt.m2[i] - lt.m1[i], lt.m3[i] - lt.m1[i], lt.m4[i] - lt.m1[i], v.n[0], v.n[1], v.n[2], v.n[3],
                     lt.wt[i], diff);
        }
    }
    for_each_data(&job->boxes, char_box, b) {
        if (b->line <= 0 || b->line >= lt.entries) continue;
        // i outlives the clearing of b->line below: a dropped box still gets its case checked, but
        // keeps its old m1 to m4.
        const int i = b->line;
        if (2 * b->y0 < 3 * lt.m1[i] - lt.m4[i]) b->line = 0;
        if (b->line > 0 && 3 * lt.m4[i] - lt.m1[i] < 2 * b->y1) b->line = 0;
        const int c = lt.dx ? b->x1 * lt.dy / lt.dx : 0;
        if (b->num_ac > 0 && !b->alt_strings[0]) {
            const int code = b->alt_codes[0];
            if (code >= 32 && code <= 126 && strchr("cCoOpPsSuUvVwWxXyYzZ", code)) {
                const int t = b->y0 - c, weight = (b->alt_weights[0] + 101) / 2;
                // The limit is midway between m1 and m2. With 100 and 110, a small letter starting
                // above row 105 becomes a capital, a capital starting below it becomes small, and
                // one at 105 stays.
                if (t < (lt.m1[i] + lt.m2[i]) / 2 && code >= 'a' && code <= 'z') {
                    setac(job, b, code - 'a' + 'A', weight);
                    changed++;
                } else if (t > (lt.m1[i] + lt.m2[i] + 1) / 2 && code >= 'A' && code <= 'Z') {
                    setac(job, b, code - 'A' + 'a', weight);
                    changed++;
                }
            }
        }
        if (b->line > 0) {
            b->m1 = lt.m1[b->line] + c;
            b->m2 = lt.m2[b->line] + c;
            b->m3 = lt.m3[b->line] + c;
            b->m4 = lt.m4[b->line] + c;
        }
    }
    free(votes);
    if (verbose) diag("\n#  changed_chars= %d\n", changed);
    return changed;
}

int get_least_line_indent(ocr_list* boxes, int dx, int dy) {
    const int verbose = diag_verbose();
    if (verbose) diag("get_least_line_indent: rot.vector dxdy %d %d\n", dx, dy);
    int least = INT_MAX;
    for_each_data(boxes, char_box, b) {
        if (b->number == -1) continue;
        // Undoes the slant of the left margin: dx=1024, dy=32 and y0=640 add 20 to x0. Without a
        // box to measure, the result stays INT_MAX.
        const int adjusted = dx ? b->x0 + dy * b->y0 / dx : b->x0;
        if (adjusted < least) {
            least = adjusted;
            if (verbose && dy != 0)
                diag("# Line %2d, unadjusted xy %3d %3d, adjusted x %2d\n", b->line, b->x0, b->y0, adjusted);
        }
    }
    if (verbose) diag("# Minimum adjusted x: %d (min_indent)\n", least);
    return least;
}

int median_line_gap(const line_table* lines) {
    if (lines->entries < 2) return 0;
    std::vector<int> gaps;
    for (int i = 0; i < lines->entries - 1; i++) gaps.push_back(lines->m2[i + 1] - lines->m3[i]);
    std::sort(gaps.begin(), gaps.end());
    // For an even count this is the upper of the two middle values: 8, 10, 12, 40 give 12.
    return gaps[(lines->entries - 1) / 2];
}
