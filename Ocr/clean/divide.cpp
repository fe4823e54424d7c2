// Dividing: boxes that span two text lines are cut below their line, and boxes that stayed
// unknown are tried as several characters side by side.
#include <cstdlib>
#include <cstring>

#include "Ocr/clean/clean.h"
#include "Ocr/diag.h"
#include "Ocr/recognize/glyph_classifier.h"
#include "Ocr/job.h"
#include "Ocr/recognize/ocr0.h"
#include "Ocr/output/output.h"

// Cuts boxes that hold more than one glyph, in two independent passes over the job's box list. The
// first splits a tall unknown box at the lower edge of its line, so the list and numC grow by one
// for each cut. The second leaves the list alone: it tries side-by-side cuts on temporary copies,
// multiplies the weights of the recognised parts and stores the joined text as a candidate of the
// undivided box. A replaceable recogniser, shared by all jobs, judges each part.
int divide_vertical_glued_boxes(ocr_job* job, int mode) {
    (void)mode;
    const int verbose = job->options.verbose;
    const int avX = job->avX, avY = job->avY;
    if (verbose) diag("# divide vertical glued boxes");
    for_each_data(&job->boxes, char_box, q) {
        const int h = q->y1 - q->y0 + 1;
        // With avY 20, only heights from 41 to 119 are considered, and a box whose m1 is 0 has no
        // line rows to cut by.
        if (q->c != UNKNOWN || h <= 2 * avY || h >= 6 * avY || q->m1 == 0) continue;
        if (q->y0 < q->m1 - 2 || q->y0 > q->m2 + 2 || q->y1 < q->m4 + avY - 2) continue;
        // Neighbours count within about four average widths plus the box's own span: avX 10 and x1
        // - x0 of 12 give 4 * 22 + 4 = 92 columns on either side.
        const int reach = 4 * (avX + q->x1 - q->x0) + 4;
        bool same_line = false, next_line = false;
        // The box that completes the pair may be on either line, depending on list order; its rows
        // are used below only when it lies on the next line.
        char_box* completing = nullptr;
        for_each_data(&job->boxes, char_box, o) {
            if (o == q || o->c != UNKNOWN || o->x1 < q->x0 - reach || o->x0 > q->x1 + reach) continue;
            if (o->line == q->line) same_line = true;
            if (o->line == q->line + 1) next_line = true;
            if (same_line && next_line) {
                completing = o;
                break;
            }
        }
        if (!completing) continue;
        if (verbose & 2) diag("\n# divide box below y=%4d", q->m4 - q->y0);
        if (verbose & 6) dump_box(job, q);
        char_box* upper = box_copy(q);
        if (!upper) continue;
        // The copy keeps the rows down to m4 and the old line, while q itself becomes the lower
        // part. The copy must be in the list before q is changed, because a failed insertion
        // leaves q whole and numC as it was.
        upper->y1 = q->m4;
        upper->number = job->numC;
        if (list_ins(&job->boxes, q, upper)) {
            diag("ERROR list_ins\n");
            box_free(upper);
            continue;
        }
        job->numC++;
        q->y0 = q->m4 + 1;
        // This has to precede the comparison below, which tests whether the completing box belongs
        // to q's new line.
        q->line++;
        if (completing->line == q->line) {
            q->m1 = completing->m1;
            q->m2 = completing->m2;
            q->m3 = completing->m3;
            q->m4 = completing->m4;
        }
    }
    if (verbose) diag(", numC %d\n", job->numC);
    return 0;
}

namespace {

int default_recognizer(const ocr_job* job, char_box* part) {
    return whatletter(job, part, job->options.cs);
}

part_recognizer g_recognizer = default_recognizer;

// Limits the search depth, not the part count: the deepest level stores its own part and the
// remainder, so a division can have five parts and the array needs one extra slot.
constexpr int kMaxParts = 4;

struct part_result {
    int code, weight, x0, x1;
};

// State of one search on one box. Entries of parts below the current depth belong to the path
// being tried, and best is the highest product offered so far, before the final one percent
// reduction.
struct division {
    ocr_job* job;
    char_box* box;
    int c0;
    int best = 0;
    int certainty;
    int verbose;
    part_result parts[kMaxParts + 1];
};

// Punctuation and strokes such as "/" or "(" are refused, as are unknown and picture codes.
bool code_may_be_part(int code) {
    if (code == UNKNOWN || code == PICTURE || code == 0) return false;
    return !(code < 128 && strchr("_.,'!;?:-=()/\\", code));
}

// Recognises the columns x0..x1 of the box as one glyph; returns its code and weight.
part_result recognise_part(division* d, int x0, int x1) {
    // This default also serves as the answer when the copy fails: unknown with weight 0, which
    // part_passes rejects.
    part_result r = {UNKNOWN, 0, x0, x1};
    char_box* part = box_copy(d->box);
    if (!part) return r;
    part->x0 = x0;
    part->x1 = x1;
    cut_box(part);
    // The copy brings the whole box's candidates along; they must go before the narrowed columns
    // are judged, or testac could report a weight earned by the whole box.
    clear_candidates(part);
    part->c = UNKNOWN;
    r.code = g_recognizer(d->job, part);
    r.weight = r.code == UNKNOWN ? 0 : testac(part, r.code);
    box_free(part);
    return r;
}

bool part_passes(const division* d, const part_result& r) {
    return code_may_be_part(r.code) && r.weight >= d->certainty && r.weight >= d->best - 1;
}

// Is column f a place where the first outline bends inward (a notch between two glyphs)?
bool is_bow_cut(const char_box* b, int start, int f, int verbose) {
    const int end = b->num_frames > 0 ? b->frame_end[0] : 0;
    if (end < 3) return false;
    bool bow = false;
    int at_min = 1 << 30, at_max = -(1 << 30), left_min = 1 << 30, left_max = -(1 << 30);
    int right_min = 1 << 30, right_max = -(1 << 30);
    for (int i = 0; i < end; i++) {
        const int x = b->outline[i][0], y = b->outline[i][1];
        if (x < start || x > b->x1) continue;
        if (abs(x - f) <= 1) {
            // The outline is a closed ring, so the neighbours of the first and last point wrap
            // around.
            const int* pm = b->outline[(i + end - 1) % end];
            const int* pp = b->outline[(i + 1) % end];
            const int dx = pp[0] - pm[0], dd = 2 * y - pp[1] - pm[1];
            // The sign follows the direction of travel: moving right, the point must lie above its
            // neighbours, otherwise below. Rows 5, 4, 5 at columns 10 to 12 give dx 2 and dd -2,
            // which is under -1 and counts as a bend.
            if ((dx > 0 ? dd : -dd) < -abs(dx) / 2) bow = true;
            if (y < at_min) at_min = y;
            if (y > at_max) at_max = y;
        }
        if (x < f) {
            if (y < left_min) left_min = y;
            if (y > left_max) left_max = y;
        } else if (x > f) {
            if (y < right_min) right_min = y;
            if (y > right_max) right_max = y;
        }
    }
    const int at = at_max >= at_min ? at_max - at_min : 0;
    const int left = left_max >= left_min ? left_max - left_min : 0;
    const int right = right_max >= right_min ? right_max - right_min : 0;
    if (verbose & 2)
        diag("\n# test if to split at x%d= %2d %2d %2d bow,(max-min)[i,0,1] %d %3d %3d %3d", f, f - b->x0,
             b->x1 - f, start - b->x0, bow ? 1 : 0, at, left, right);
    const int height = b->y1 - b->y0 + 1;
    // The outline may span at most half the height at the cut, and about half or more on both
    // sides. For a box 21 rows high that means at most 10 at the cut and at least 10 left and
    // right.
    return bow && 2 * (b->y1 - b->y0) >= 4 * at && 2 * left + 2 >= height && 2 * right + 2 >= height;
}

void offer_division(division* d, int count) {
    int v = d->c0;
    // Each step rounds down: c0 99 with weights 98 and 97 gives 97, then 94.
    for (int i = 0; i < count; i++) v = v * d->parts[i].weight / 100;
    // An "r" followed by "n" loses one point for each such pair, which favours another reading of
    // equal weight.
    for (int i = 1; i < count; i++)
        if (d->parts[i].code == 'n' && d->parts[i - 1].code == 'r') v--;
    if (d->verbose & 2) {
        diag("\n split at/to: ");
        for (int i = 0; i < count; i++)
            diag("  %2d %s (%3d)", d->parts[i].x0,
                 code_to_text(d->parts[i].code, d->job->options.output_format), d->parts[i].weight);
        diag("\n");
    }
    // Later parts are measured against the unreduced value; the stored weight drops one percent
    // only if it still exceeds the certainty.
    if (v > d->best) d->best = v;
    if (v * 99 / 100 > d->certainty) v = v * 99 / 100;
    char text[(kMaxParts + 1) * 21] = "";
    for (int i = 0; i < count; i++) {
        const char* t = code_to_text(d->parts[i].code, d->job->options.output_format);
        strncat(text, t ? t : "", 20);
    }
    if (d->job->options.verbose) diag("\n split result= %s (%3d) ", text, v);
    setas(d->job, d->box, text, v);
}

// Depth-first search for the next part starting at column `start` with cuts from `first_cut`.
void search_parts(division* d, int depth, int start, int first_cut, int product) {
    char_box* b = d->box;
    // Column f is the last one of the left part, so stopping at x1 - 3 leaves at least three
    // columns for the remainder.
    for (int f = first_cut; f <= b->x1 - 3; f++) {
        if (!is_bow_cut(b, start, f, d->verbose)) continue;
        if (d->verbose)
            diag("\n# try to split, newbox[%d].x= %2d ... %2d dy= %d ", depth, start, f, b->y1 - b->y0);
        const part_result part = recognise_part(d, start, f);
        if (d->verbose) diag("\n#  certainty %d  limit= %d  cbest= %d ", part.weight, d->certainty, d->best);
        if (!part_passes(d, part)) continue;
        const int with_part = product * part.weight / 100;
        const int combined = d->c0 * with_part / 100;
        // A path is dropped once its product, including c0, falls below 98 percent of the
        // certainty or below the best division. With certainty 95, a combined value of 94 goes on
        // and 93 does not.
        if (100 * combined < 98 * d->certainty || combined < d->best) continue;
        d->parts[depth] = part;
        if (d->verbose) diag("\n try end split [%d]=%d [%d]=%d ", depth, part.code, depth + 1, b->x1 - f);
        const part_result rest = recognise_part(d, f + 1, b->x1);
        if (part_passes(d, rest)) {
            d->parts[depth + 1] = rest;
            offer_division(d, depth + 2);
        } else if (depth + 1 < kMaxParts) {
            // The remainder is cut further only when it fails as a single glyph. Deeper levels
            // write higher entries of parts, so the path up to here survives for the next cut.
            search_parts(d, depth + 1, f + 1, f + 2, with_part);
        }
    }
}

// Fewest crossings across the rows that tell how many strokes stand side by side.
int stroke_count(const char_box* b, const pixel_map* p, int cs) {
    const int w = b->x1 - b->x0 + 1;
    const int mid = (b->y0 + b->y1) / 2, low = (b->y0 + 3 * b->y1) / 4;
    int v = count_crossings(b->x0, b->x1, mid, mid, p, cs);
    const int v2 = count_crossings(b->x0, b->x1, low, low, p, cs);
    if (v2 < v) v = v2;
    for (int y = b->m2 + 1; y < b->m3; y++) {
        if (y <= b->y0 || y >= b->y1) continue;
        // A row filled almost wholly by one run is a crossbar, and counting it would hide the
        // strokes standing beside each other.
        if (run_length(p, b->x0 + 1, y, w, cs, 1, RUN_RIGHT) >= w - 1) continue;
        const int n = count_crossings(b->x0, b->x1, y, y, p, cs);
        if (n < v) v = n;
    }
    return v;
}

// A glyph ending above the descender middle with one foot and a wide open bottom ("v", "y").
bool open_single_foot(const char_box* b, const pixel_map* p, int cs) {
    const int x0 = b->x0, x1 = b->x1, y0 = b->y0, y1 = b->y1, w = x1 - x0 + 1;
    if (2 * y1 >= b->m3 + b->m4) return false;
    if (count_crossings(x0, x1, y1 - 1, y1 - 1, p, cs) != 1) return false;
    if (count_crossings((x0 + 2 * x1) / 3, (x0 + 3 * x1) / 4, y0, y1, p, cs) >= 3) return false;
    if (count_crossings((x1 + 3 * x0) / 4, (x1 + 2 * x0) / 3, y0, y1, p, cs) >= 3) return false;
    const int y = y1 - (y1 - y0) / 32;
    // In boxes with y1 - y0 under 32 this is the bottom row itself. Light margins left and right
    // must together exceed half the width, so a width of 20 needs 11 columns.
    return run_length(p, x0, y, w, cs, 0, RUN_RIGHT) + run_length(p, x1, y, w, cs, 0, RUN_LEFT) > (w + 1) / 2;
}

}  // namespace

void set_part_recognizer(part_recognizer r) {
    // The setting stays in force for all later jobs until it is replaced; null brings the default
    // back.
    g_recognizer = r ? r : default_recognizer;
}

int try_divide_unknown(ocr_job* job, int mode) {
    const int verbose = job->options.verbose, cs = job->options.cs, certainty = job->options.certainty;
    if (verbose) diag("# try to divide unknown chars !(mode&16)");
    if (mode & MODE_NO_DIVIDE) {
        if (verbose) diag("\n");
        return 0;
    }
    for_each_data(&job->boxes, char_box, b) {
        if (b->num_frames < 1 || total_points(b) <= 8 || !b->image) continue;
        // Recognised boxes come here too when their first candidate is weaker than the certainty.
        if (!(b->c == UNKNOWN || (b->num_ac > 0 && b->alt_weights[0] < certainty))) continue;
        if (b->x1 - b->x0 <= 5 || b->y1 - b->y0 <= 4) continue;
        const pixel_map* p = b->image;
        const int v = stroke_count(b, p, cs);
        if (v < 2) continue;
        int c0 = v <= 3 ? 99 : 100;
        // Fewer strokes start with a lower weight: two give 98, three give 99 and four or more
        // give 100.
        if (v < 3) c0 = c0 * 99 / 100;
        if (open_single_foot(b, p, cs)) continue;
        if (classifier_names_whole(job, b)) continue;
        const int mid = (b->y0 + b->y1) / 2;
        if (count_crossings(b->x0, b->x1, mid, mid, p, cs) < 2) continue;
        if (verbose & 2)
            diag("\n#\n# divide box: %4d %4d %3d %3d\n", b->x0, b->y0, b->x1 - b->x0 + 1, b->y1 - b->y0 + 1);
        if (verbose & 4) dump_box(job, b);
        division d{job, b, c0, 0, certainty, verbose, {}};
        search_parts(&d, 0, b->x0, b->x0 + 3, 100);
    }
    if (verbose) diag(", numC %d\n", job->numC);
    return 0;
}
