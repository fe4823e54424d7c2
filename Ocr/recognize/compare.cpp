// Using the page as a source of knowledge: glyphs the recognizers could not name take the
// character of the closest confidently recognised glyph; equal shapes can share one class.
#include <algorithm>
#include <cstdlib>

#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/progress.h"
#include "Ocr/recognize/recognition.h"

namespace {

// The position lives in a local variable, so loops over the same list can be nested, as the
// functions below do.
#define for_each_box_node(list, node) for (list_node* node = (list)->start.next; node && node != &(list)->stop; node = node->next)

// The caller chooses what a box without candidates counts as: 100 when testing whether it may
// serve as a model, 97 when its weight is handed on.
int weight_or(const char_box* b, int none) { return b->num_ac > 0 ? b->alt_weights[0] : none; }
int printable(int code, int limit) { return code > limit ? '_' : code; }

}  // namespace

// Compares two boxes pixel by pixel, aligned at their top left corners. The result runs from 0 for
// equal pixels to 100, as the share of bad points rounded up. With enough at 100 or less it may
// stop early and return a lower bound that is already at or above enough, so such a result only
// means "not closer".
int distance(const pixel_map* p1, const char_box* box1, const pixel_map* p2, const char_box* box2, int cs,
             int enough) {
    const int w1 = box1->x1 - box1->x0 + 1, h1 = box1->y1 - box1->y0 + 1;
    const int w2 = box2->x1 - box2->x0 + 1, h2 = box2->y1 - box2->y0 + 1;
    const int w = w1 > w2 ? w1 : w2, h = h1 > h2 ? h1 : h2;
    // Sizes may differ by a sixteenth plus one pixel: widths 20 and 22 are still compared (22 / 16
    // + 1 = 2), 20 and 23 are not.
    if (abs(w1 - w2) > w / 16 + 1 || abs(h1 - h2) > h / 16 + 1) return 100;
    long bad = 0, good = 0;
    // Equal shapes at different heights, such as a comma and an apostrophe, are told apart by
    // where they stand relative to their own line's rows. Each of these two tests adds a fixed 128
    // bad points.
    if (2 * box1->y1 > box1->m3 + box1->m4 && 2 * box2->y1 < box2->m3 + box2->m4) bad += 128;
    if (2 * box1->y0 > box1->m1 + box1->m2 && 2 * box2->y0 < box2->m1 + box2->m2) bad += 128;
    auto differs = [&](int j, int i) {
        return (pixel_at(p1, box1->x0 + j, box1->y0 + i) < cs) != (pixel_at(p2, box2->x0 + j, box2->y0 + i) < cs);
    };
    // The neighbours examined around a differing pixel lie further apart in large glyphs: at a
    // height of 40 the vertical step is 2.
    const int sx = w / 32 + 1, sy = h / 32 + 1;
    // The result grows with bad and shrinks with good: with every pixel still to come counted
    // good, it is the least the distance can still be.
    auto least_possible = [&](int rows_left) {
        const long most_good = good + 8L * w * rows_left;
        // This must round the same way as the final result, or the early exit could reject a box
        // that the full count would accept.
        return most_good + bad == 0 ? 0 : (int)((most_good + 101 * bad - 1) / (most_good + bad));
    };
    for (int i = 0; i < h; i++) {
        if (enough <= 100 && i > 0) {
            const int least = least_possible(h - i);
            if (least >= enough) return least;
        }
        for (int j = 0; j < w; j++) {
            if (!differs(j, i)) {
                good += 8;
                continue;
            }
            // A lone differing pixel is mostly edge noise and costs 1. Differences that cluster
            // cost far more: two differing neighbours make 16, all eight make 112, against 8 good
            // points for a matching pixel.
            int count = 0;
            for (int b = -1; b <= 1; b++)
                for (int a = -1; a <= 1; a++)
                    if ((a || b) && differs(j + a * sx, i + b * sy)) count++;
            const int n = count - 1;
            bad += n <= 0 ? 1 : 16 * n;
        }
    }
    if (good + bad == 0) return 99;
    // This is 100 * bad / (good + bad) rounded up, so a single bad point already gives at least 1:
    // good 800 and bad 1 yield 900 / 801 = 1.
    const int rc = (int)((good + 101 * bad - 1) / (good + bad));
    if (rc < 10 && (diag_verbose() & 7)) diag("\n#  distance rc=%d good=%ld bad=%ld", rc, good, bad);
    return rc;
}

// Tries each weak box against all confident ones and gives it the character of the nearest. A box
// named here can serve as a model for later boxes once its weight reaches certainty, so the list
// order affects the result.
int compare_chars(ocr_job* job, int mode) {
    pixel_map* page = &job->page;
    const int verbose = job->options.verbose, certainty = job->options.certainty, cs = job->options.cs;
    if (verbose) diag("# try to compare unknown with known chars !(mode&8)");
    int found = 0, n_c = 0;
    if (!(mode & MODE_NO_COMPARE)) {
        progress_counter* pc = progress_counter_new("compare_chars", job->boxes.n);
        for_each_box_node(&job->boxes, n1) {
            char_box* box1 = (char_box*)n1->data;
            n_c++;
            // Pictures are not text: they neither take nor give characters here.
            const bool weak = box1->c == UNKNOWN || (box1->num_ac > 0 && box1->alt_weights[0] <= 96);
            // Boxes under 6 pixels high or 4 wide have too few pixels for the distance to mean
            // much.
            if (box1->c != PICTURE && weak && box1->y1 - box1->y0 > 4 && box1->x1 - box1->x0 > 2) {
                int best = 1000, fit = UNKNOWN;
                // This is only a placeholder; match is read after the loop only when best has
                // dropped below 50, and by then it has been replaced.
                const char_box* match = (const char_box*)job->boxes.start.next->data;
                for_each_box_node(&job->boxes, n2) {
                    const char_box* box2 = (const char_box*)n2->data;
                    if (box2 == box1 || box2->c == UNKNOWN || box2->c == PICTURE) continue;
                    if (weight_or(box2, 100) < certainty) continue;
                    // Only a distance below 10 (below 50 for the diagnostics) is taken.
                    const int d = distance(page, box1, page, box2, cs, std::min(best, (verbose & 7) ? 50 : 10));
                    if (d < best) best = d, fit = box2->c, match = box2;
                }
                if (best < 10) {
                    // The borrowed character is less certain than its model by the distance: a
                    // model at 98 and a distance of 4 give 94. The floor of 1 matters because
                    // testac uses 0 for "not a candidate".
                    int weight = weight_or(match, 97) - best;
                    setac(job, box1, fit, weight < 1 ? 1 : weight);
                    found++;
                }
                if (best < 50 && (verbose & 7)) {
                    diag("\n#  L%02d best fit was %04x=%c dist=%3d%% i=%d", box1->line, fit, printable(fit, 127), best,
                         found);
                    if (match->num_ac > 0) diag(" w= %3d%%", match->alt_weights[0]);
                    if ((verbose & 4) && best < 10) list_two_patterns(job, box1, match);
                }
            }
            progress_step(n_c, pc);
        }
        progress_counter_free(pc);
    }
    if (verbose) diag(" - found %d (nC=%d)\n", found, n_c);
    return 0;
}

namespace {

void list_classes(ocr_job* job, const pixel_map* page, int cs) {
    int listed = 0, sum = 0;
    for_each_box_node(&job->boxes, n1) {
        const char_box* first = (const char_box*)n1->data;
        bool seen = false;
        // A class is listed at its first box only, so a number that occurred earlier in the list
        // is skipped.
        for (list_node* e = job->boxes.start.next; e != n1; e = e->next)
            if (((const char_box*)e->data)->number == first->number) seen = true;
        if (seen) continue;
        int members = 0, max_d = 0;
        const char_box* farthest = first;
        for (list_node* e = n1; e != &job->boxes.stop; e = e->next) {
            const char_box* m = (const char_box*)e->data;
            if (m->number != first->number) continue;
            members++;
            // No limit is passed here because the largest distance in the class is wanted.
            const int d = distance(page, first, page, m, cs);
            if (d > max_d) max_d = d, farthest = m;
        }
        sum += members;
        diag(" no %d char %4d %5d times maxdist=%d\n", listed, first->number, members, max_d);
        list_two_patterns(job, first, farthest);
        diag(" no %d char %4d %5d times sum=%d\n", listed, first->number, members, sum);
        listed++;
    }
}

}  // namespace

// Merges classes of equal-looking boxes by giving them one number. Merging is transitive: two
// boxes may end up in one class through a third, although their own distance is 5 or more.
int pack_same_chars(ocr_job* job) {
    pixel_map* page = &job->page;
    const int verbose = job->options.verbose, cs = job->options.cs;
    if (verbose) diag("# packing");
    int classes = job->boxes.n;
    for_each_box_node(&job->boxes, nr) {
        char_box* r = (char_box*)nr->data;
        if (verbose) diag("\r# packing %5d", classes);
        if (r->x1 - r->x0 + 1 <= 3) continue;
        for (list_node* ns = nr->next; ns != &job->boxes.stop; ns = ns->next) {
            char_box* s = (char_box*)ns->data;
            // The cheap number test comes first and spares the pixel comparison for boxes already
            // merged.
            if (s->number == r->number || distance(page, r, page, s, cs) >= 5) continue;
            // The old number is saved because the loop below also renumbers s itself.
            const int old = s->number;
            for_each_box_node(&job->boxes, nt) {
                char_box* t = (char_box*)nt->data;
                // The whole class of s moves over, not just s, so that boxes merged with it
                // earlier stay together and the class count drops by exactly one.
                if (t != r && t->number == old) t->number = r->number;
            }
            classes--;
        }
    }
    if (verbose) diag(" %d different chars", classes);
    if (verbose & 8) list_classes(job, page, cs);
    if (verbose) diag(" ok\n");
    return 0;
}
