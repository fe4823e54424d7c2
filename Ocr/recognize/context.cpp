// Context correction: easily confused characters decided by their neighbours.
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/output/output.h"

namespace {

// Character classes of ASCII only; codes 128 and above are none of them.
bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
bool is_letter(int c) { return is_lower(c) || is_upper(c); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_white(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
// The test for c > 0 is needed because strchr also finds the terminating zero; without it a
// missing neighbour, coded 0, would belong to every set.
bool one_of(int c, const char* set) { return c > 0 && c < 128 && strchr(set, c) != nullptr; }

const char kDigitLike[] = "O0I123456789";

}  // namespace

// Raises a reading the box already has as a candidate; a code that was never proposed is not
// introduced. Returns 1 only if b->c really changed.
int change_char(const ocr_job* job, char_box* b, int code) {
    const int w = testac(b, code);
    if (diag_verbose())
        diag("\n#  change %s (%d) to %s (%d to %d) at (%d,%d)", code_to_text(b->c, FMT_ASCII),
             b->num_ac ? b->alt_weights[0] : 0, code_to_text(code, FMT_ASCII), w, (w + 101) / 2, b->x0, b->y0);
    if (w == 0 || code == b->c) return 0;
    const int before = b->c;
    // The new weight lies halfway towards 101: 80 becomes 90 and 99 becomes 100. A leader at 95
    // therefore still beats a candidate raised from 80 to 90, and the box keeps its character.
    setac(job, b, code, (w + 101) / 2);
    return b->c != before;
}

// Goes through the boxes once from left to right, so the left neighbour has already been corrected
// while the right one still shows its first reading. Boxes may be removed or inserted during the
// pass.
int context_correction(ocr_job* job) {
    const int verbose = job->options.verbose;
    if (verbose) diag("# context correction Il1 0O");
    int corrected = 0, removed_spaces = 0;
    ocr_list* boxes = &job->boxes;
    for_each_data(boxes, char_box, B) {
        list_node* node = boxes->current[boxes->level];
        char_box* P = node->previous != &boxes->start ? (char_box*)node->previous->data : nullptr;
        char_box* N = node->next != &boxes->stop ? (char_box*)node->next->data : nullptr;
        // Two single quotes side by side on one line make a double quote, however sure each is.
        if (P && (P->c == '`' || P->c == '\'') && (B->c == '`' || B->c == '\'') && P->line == B->line &&
            B->x0 - P->x1 < job->avX) {
            // B survives as the merged box because the loop stands on it. It takes in the extent
            // of P to the left, above and below, and keeps its own right edge.
            if (P->x0 < B->x0) B->x0 = P->x0;
            if (P->y0 < B->y0) B->y0 = P->y0;
            if (P->y1 > B->y1) B->y1 = P->y1;
            setac(job, B, '"', B->num_ac ? B->alt_weights[0] : 100);
            // Set directly because setac places an equal weight behind the existing leader, which
            // would leave b->c a single quote.
            B->c = '"';
            // The box has to leave the list before it is freed, or the list would hold a dangling
            // pointer.
            list_remove(boxes, P);
            box_free(P);
            continue;
        }
        if (B->c >= 256 || (P && P->c >= 256) || (N && N->c >= 256)) continue;
        // Only an open choice is corrected: at least two candidates, no lone 100 in front, and no
        // string leading. The continue skips the later steps for such boxes too.
        if (B->num_ac < 2 || (B->alt_weights[0] == 100 && B->alt_weights[1] < 100) || B->alt_strings[0]) continue;
        // A missing neighbour counts as 0, which belongs to none of the classes above.
        const int pc = P ? P->c : 0, nc = N ? N->c : 0;
        // 1. I, l, 1 and | between two neighbours
        if (one_of(B->c, "Il1|") && P && N) {
            const char_box* before_p =
                node->previous->previous != &boxes->start ? (char_box*)node->previous->previous->data : nullptr;
            // At the start of a line or after a full stop and a space, a letter next to the stem
            // suggests the capital I. The branches run in order and the first match decides, so
            // moving one changes results.
            if (is_letter(nc) && nc != 'i' && (pc == '\n' || (pc == ' ' && before_p && before_p->c == '.'))) {
                corrected += change_char(job, B, 'I');
            } else if (B->c != '1' && one_of(nc, "bcdfghjklmnpqrstvwxz") && (pc == '"' || pc == ' ' || pc == '\n')) {
                corrected += change_char(job, B, 'I');
            } else if (one_of(nc, "aeiouy")) {
                corrected += change_char(job, B, 'l');
            } else if (is_upper(nc) && !one_of(nc, kDigitLike) && !one_of(pc, kDigitLike)) {
                corrected += change_char(job, B, 'I');
            } else if (is_lower(pc)) {
                // This comes before the digit test, so a stem between 'a' and '5' is tried as 'l',
                // not as '1'.
                corrected += change_char(job, B, 'l');
            } else if (is_digit(pc) || is_digit(nc) || (nc == 'O' && !is_letter(pc))) {
                corrected += change_char(job, B, '1');
            }
        }
        // 2. the first box of the list; O against 0 and S against 5
        if (one_of(B->c, "Il|") && N && !P) {
            if ((is_letter(nc) && nc != 'i' && !one_of(nc, "aeiouy")) || (is_upper(nc) && !one_of(nc, kDigitLike)))
                corrected += change_char(job, B, 'I');
        } else if (P && N) {
            // The letter wins between white space and a letter, or between a letter and a capital;
            // otherwise a digit on either side selects the digit, as in "1O5". Between two small
            // letters nothing changes.
            if (one_of(B->c, "O0")) {
                if ((is_white(pc) && is_letter(nc)) || (is_letter(pc) && is_upper(nc)))
                    corrected += change_char(job, B, 'O');
                else if (is_digit(pc) || is_digit(nc))
                    corrected += change_char(job, B, '0');
            } else if (one_of(B->c, "5S")) {
                if ((is_white(pc) && is_letter(nc)) || (is_letter(pc) && is_upper(nc)))
                    corrected += change_char(job, B, 'S');
                else if (is_digit(pc) || is_digit(nc))
                    corrected += change_char(job, B, '5');
            }
        }
        // 3. a capital inside a lower-case word that stands apart from its left neighbour
        if (is_upper(B->c) && N) {
            if (!P) continue;
            // The gap on the right must be under two thirds of the gap on the left. With 9 on the
            // left, 5 on the right passes (15 < 18) and 6 does not (18 < 18).
            if (is_lower(pc) && is_lower(nc) && 3 * (N->x0 - B->x1) < 2 * (B->x0 - P->x1)) {
                char_box* s = box_create();
                if (s) {
                    // The space box is set slightly inside the gap so that it overlaps neither
                    // neighbour.
                    s->x0 = P->x1 + 2;
                    s->x1 = B->x0 - 2;
                    s->y0 = B->y0;
                    s->y1 = B->y1;
                    s->x = B->x0 - 1;
                    s->y = B->y0;
                    s->c = ' ';
                    // The candidate is filled in by hand with weight 99, so the space looks like a
                    // recognised box to later code.
                    s->num_ac = 1;
                    s->alt_codes[0] = ' ';
                    s->alt_weights[0] = 99;
                    s->number = -1;
                    s->line = P->line;
                    s->image = B->image;
                    // A nonzero result means the list did not take the box, so it is still ours to
                    // free.
                    if (list_ins(boxes, B, s)) box_free(s);
                }
            }
        }
        // 4. no space before closing punctuation
        if (P && P->c == ' ' && N && (N->c == ' ' || N->c == '\n') && one_of(B->c, ".,;:!?)") &&
            P->x1 - P->x0 < 2 * job->avX) {
            // The node is looked up again because the list may have changed since the start of
            // this round.
            list_node* pn = list_find_node(boxes, P);
            char_box* before_p = pn && pn->previous != &boxes->start ? (char_box*)pn->previous->data : nullptr;
            list_remove(boxes, P);
            box_free(P);
            removed_spaces++;
            P = before_p;
        }
    }
    if (verbose) diag(" num_corrected= %d removed_spaces= %d\n", corrected, removed_spaces);
    return 0;
}
