// Word pitch: how wide a gap must be to count as a space, per line and for the page.
#include <algorithm>
#include <climits>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/output/output.h"

namespace {

constexpr int kMaxGaps = 1024;

struct pitch_result {
    int pitch_m = 0;    // monospaced pitch
    int threshold = 0;  // proportional space threshold
};

// Proportional threshold from the sorted gaps: the largest jump in the upper half.
int proportional_threshold(const int* gaps, int n, int width_min, int width_max, bool verbose, int* best_out) {
    int best = 4 * n / 5, maxdiff = 0, run = 1, min_samediffs = INT_MAX;
    // From 8 gaps on, the lower half is taken as gaps between letters, and the loop leaves out the
    // top sixteenth. With 20 gaps it covers indices 11 to 18.
    int j = n < 8 ? 0 : n / 2 + 1;
    int previous = j > 0 ? gaps[j - 1] : gaps[0];
    for (; j < n - n / 16; j++) {
        const int g = gaps[j];
        // Gaps this small against the glyph widths cannot start the spaces, but previous must
        // still follow them.
        if (g <= width_min / 3 || (n <= 15 && g <= width_max / 3)) {
            previous = g;
            continue;
        }
        const int d = g - previous;
        if (d > maxdiff && j > 0) {
            maxdiff = d;
            // best is the last gap below the jump, so j-1 and not j.
            best = j - 1;
            if (verbose) diag(" best_p=%d maxdiff=%d\n# ...", best, maxdiff);
        }
        if (d == 0) {
            run++;
        } else {
            if (run < min_samediffs) min_samediffs = run;
            // While no step exceeds 1 there is no clear jump, so with many gaps the latest step is
            // taken.
            if (maxdiff <= 1 && n > 16 && j > 0) {
                best = j - 1;
                if (verbose) diag(" best_p=%d ni_min=%d\n# ...", best, min_samediffs);
            }
            run = 1;
        }
        // A clear jump ends the search, so that larger ones among the wide gaps don't override it:
        // 9 to 13 does, with 4 > 3 and 39 >= 36.
        if (d > 3 && 3 * g >= 4 * previous) break;
        previous = g;
    }
    if (run < min_samediffs) min_samediffs = run;
    // Few gaps without a jump, each value repeated: best goes to the end, which puts the threshold
    // above the largest gap.
    if (n <= 15 && maxdiff <= 1 && min_samediffs >= 2) best = n - 1;
    if (best < 0) best = 0;
    if (best > n - 1) best = n - 1;
    if (diag_verbose() & 16 && diag_verbose() & 32)
        diag(" maxdiff=%d min_samediffs=%d\n# ...", maxdiff, min_samediffs == INT_MAX ? 0 : min_samediffs);
    // Midway between the two sides of the jump: 4 and 10 give 8. The last gap has no upper
    // neighbour, hence the other case.
    int threshold = best == n - 1 ? gaps[n - 1] + 1 : (gaps[best] + gaps[best + 1]) / 2 + 1;
    // Nearly equal gaps hold no space. For 5 to 8 the threshold becomes 18, out of reach for them.
    if (3 * gaps[0] >= 2 * gaps[n - 1] || gaps[0] + 3 >= gaps[n - 1]) threshold = gaps[n - 1] + 10;
    *best_out = best;
    return threshold;
}

}  // namespace

int check_word_pitch(ocr_job* job) {
    line_table& lt = job->lines;
    const int verbose = job->options.verbose;
    const bool lists = (verbose & 16) && (verbose & 32);
    if (verbose) diag("# check for word pitch");
    int width_min = 1023, width_max = 0;
    bool mono = false, page_measured = false;
    int W = job->options.space_width;
    const char_box* previous = nullptr;
    int mdist[kMaxGaps], pdist[kMaxGaps];
    const int lines = lt.entries > 1 ? lt.entries : 1;
    // The boxes of every line in list order (line 0: all of them), gathered in one walk.
    std::vector<std::vector<const char_box*>> members(lines);
    for_each_data(&job->boxes, char_box, b) {
        members[0].push_back(b);
        if (b->line > 0 && b->line < lines) members[b->line].push_back(b);
    }
    for (int line = 0; line < lines; line++) {
        if (verbose) diag("\n#  line %2d", line);
        int n = 0;
        for (const char_box* b : members[line]) {
            if (b->y1 - b->y0 + 1 > 3 && b->c != PICTURE && previous) {
                const int w = b->x1 - b->x0 + 1;
                width_min = std::min(width_min, w);
                width_max = std::max(width_max, w);
                const int m = (b->x0 + b->x1 - previous->x1 - previous->x0 + 1) / 2;
                // Going back to the start of the next line makes m negative, which drops the pair.
                // The lower bound also keeps m20 above zero for the division below, and the count
                // protects the fixed arrays.
                if (m > 3 && m < 150 && n < kMaxGaps) {
                    mdist[n] = m;
                    pdist[n] = b->x0 - previous->x1 + 1;
                    n++;
                }
            }
            previous = b;
        }
        if (verbose) {
            diag(" num_gaps= %2d x_width_min= %2d max= %2d", n, width_min, width_max);
            if (line == 0 && n < 8) diag(" (WARNING num_gaps<8)");
        }
        if (lists) {
            for (int i = 0; i < n; i++) diag(" %d <- mdist[%d]\n# ...", mdist[i], i);
            for (int i = 0; i < n; i++) diag(" %d <- pdist[%d]\n# ...", pdist[i], i);
        }
        if (n == 0) continue;
        // Sorted separately, so equal indices no longer belong to the same pair of boxes.
        std::sort(mdist, mdist + n);
        std::sort(pdist, pdist + n);
        if (lists) {
            for (int i = 0; i < n; i++) diag(" %d <- mdist[%d]\n# ...", mdist[i], i);
            for (int i = 0; i < n; i++) diag(" %d <- pdist[%d]\n# ...", pdist[i], i);
        }
        const int m20 = mdist[n / 5];
        if (line == 0) {
            // In monospaced text the distances hardly spread: 20 at one fifth and 24 at seven
            // tenths give v=0.2, which passes as mono.
            const double v = (double)(mdist[7 * n / 10] - m20) / m20;
            mono = v < 0.22;
            if (verbose) diag("\n# ... mono: v=%f (v<0.22) line=%d numdists=%d\n# ...", v, line, n);
        }
        int l = n / 5;
        for (int i = n / 5 + 1; i < n; i++)
            if (2 * mdist[i] >= 3 * m20) {
                l = i - 1;
                break;
            }
        // l is the last distance before the first that reaches one and a half times m20. For
        // m20=12 and distances 12, 13, 18 it points to 13, and the pitch is 17.
        const int pitch_m = 4 * mdist[l] / 3;
        int best = 0;
        const int threshold = proportional_threshold(pdist, n, width_min, width_max, verbose != 0, &best);
        if (verbose) {
            diag(" mono: min=%3d max=%3d pitch=%3d @ %2d%%\n# ...", mdist[0], mdist[n - 1], pitch_m, l * 100 / n);
            diag(" prop: min=%3d max=%3d pitch=%3d @ %2d%%\n# ...", pdist[0], pdist[n - 1], threshold, best * 100 / n);
            diag(" result: distance >= %d considered space\n# ...", mono ? pitch_m : threshold);
        }
        if (line == 0) {
            if (!W) W = mono ? pitch_m : threshold;
            page_measured = true;
            for (int i = 0; i < lt.entries; i++) lt.pitch[i] = W;
        } else if (job->options.space_width == 0) {
            lt.pitch[line] = mono ? pitch_m : threshold;
            lt.mono[line] = mono;
        }
    }
    // Stored after the loop, since a nonzero space_width would keep the lines from getting their
    // own pitch. A later call on this job takes the value as given.
    if (job->options.space_width == 0 && page_measured) job->options.space_width = W;
    if (verbose) diag(" overall space width is %d %s\n", W, mono ? "monospaced" : "proportional");
    return 0;
}
