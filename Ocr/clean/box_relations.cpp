// Geometry shared by the cleaning stages: averages, stroke width, touching and nesting
// of frames, counting sub boxes, splitting a box in two.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Ocr/clean/clean.h"
#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"
#include "Ocr/progress.h"

// Measures boxes, relates their frames and splits them for the cleaning stages. New averages are
// taken from boxes judged against the previous ones, which stay in force when no box qualifies.
// Subbox counting goes through box_order, a snapshot of the list: span_of narrows by rows,
// starting_in by left column, and the caller then checks the full frame. Splitting copies a box,
// sets both frames and lets cut_box trim the outlines to them.
int update_averages(ocr_job* job) {
    int examined = 0;
    const int avX = job->avX, avY = job->avY;
    job->numC = job->sumX = job->sumY = 0;
    for_each_data(&job->boxes, char_box, b) {
        examined++;
        if (b->c == PICTURE) continue;
        const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
        // Without averages yet, this test passes any size. Otherwise a box fails if it exceeds
        // four times the average in both directions or is under a quarter of the average height:
        // with avY = 20, h must be at least 5.
        const bool plausible =
            avX * avY <= 0 || ((4 * avX >= w || 4 * avY >= h) && 4 * h >= avY && h >= kCountedGlyphRows);
        if (plausible && (w >= kCountedGlyph.cols || h >= kCountedGlyph.rows)) {
            job->numC++;
            job->sumX += w;
            job->sumY += h;
        }
    }
    if (job->numC > 0) {
        job->avX = (job->sumX + job->numC / 2) / job->numC;
        job->avY = (job->sumY + job->numC / 2) / job->numC;
    }
    if (job->options.verbose)
        diag("# averages: mXmY= %d %d nC= %d n= %d\n", job->avX, job->avY, job->numC, examined);
    return 0;
}

int stroke_width(const char_box* b, int cs) {
    const pixel_map* p = b->image;
    const int w = b->x1 - b->x0 + 1, n = b->y1 - b->y0;
    int sum = 0;
    for (int y = b->y0 + 1; y < b->y1; y++) {
        const int light = run_length(p, b->x0, y, w, cs, 0, RUN_RIGHT);
        sum += run_length(p, b->x0 + light, y, w, cs, 1, RUN_RIGHT);
    }
    // The loop covers only the n - 1 inner rows; a box of one or two rows has none, and returning
    // here avoids a division by zero.
    if (n <= 1) return sum;
    return (sum + (n - 1) / 2) / (n - 1);
}

// Only a's edges are tested, against b's range widened by one pixel, so argument order counts:
// columns 0 to 20 against 5 to 10 fail, the swap passes.
bool boxes_touch(const char_box* a, const char_box* b) {
    auto in = [](int v, int lo, int hi) { return v >= lo - 1 && v <= hi + 1; };
    return (in(a->x0, b->x0, b->x1) || in(a->x1, b->x0, b->x1)) &&
           (in(a->y0, b->y0, b->y1) || in(a->y1, b->y0, b->y1));
}

bool box_within(const char_box* a, const char_box* b) {
    return a->x0 >= b->x0 - 1 && a->x1 <= b->x1 + 1 && a->y0 >= b->y0 - 1 && a->y1 <= b->y1 + 1;
}

static bool same_frame(const char_box* a, const char_box* b) {
    return a->x0 == b->x0 && a->x1 == b->x1 && a->y0 == b->y0 && a->y1 == b->y1;
}

box_order::box_order(ocr_list* boxes) {
    items.reserve(boxes->n);
    top_max.reserve(boxes->n);
    for (list_node* node = boxes->start.next; node != &boxes->stop; node = node->next) {
        char_box* b = (char_box*)node->data;
        items.push_back(b);
        // The running maximum never falls, so it can be binary searched even where the tops are
        // unsorted: tops 5, 9, 7, 12 give 5, 9, 9, 12.
        top_max.push_back(top_max.empty() ? b->y0 : std::max(top_max.back(), b->y0));
        by_left_.push_back({b->x0, items.size() - 1});
    }
    std::sort(by_left_.begin(), by_left_.end());
}

// With running maxima 5, 9, 9, 12, the range 7 to 9 gives indexes 1 and 2. A span may also hold
// boxes starting above top_min, so callers still test y0.
void box_order::span_of(int top_min, int top_limit, size_t* begin, size_t* end) const {
    *begin = std::lower_bound(top_max.begin(), top_max.end(), top_min) - top_max.begin();
    *end = std::upper_bound(top_max.begin(), top_max.end(), top_limit) - top_max.begin();
}

void box_order::starting_in(size_t begin, size_t end, int left_min, int left_max, std::vector<size_t>* out) const {
    out->clear();
    auto it = std::lower_bound(by_left_.begin(), by_left_.end(), std::make_pair(left_min, begin));
    while (it != by_left_.end() && it->first <= left_max) {
        const int left = it->first;
        // A column may hold many boxes outside the span; the search jumps to its first index at or
        // past begin instead of stepping over them.
        if (it->second < begin) {
            it = std::lower_bound(it, by_left_.end(), std::make_pair(left, begin));
        } else if (it->second >= end) {  // on to the next column
            it = std::lower_bound(it, by_left_.end(), std::make_pair(left + 1, size_t(0)));
        } else {
            out->push_back(it->second);
            ++it;
        }
    }
    std::sort(out->begin(), out->end());
}

int count_subboxes(ocr_job* job) {
    const bool verbose = job->options.verbose != 0;
    progress_counter* pc = progress_counter_new("count_subboxes", job->boxes.n);
    if (verbose) diag("# count subboxes\n# ...");
    int counted = 0, mini = 0, same = 0, done = 0;
    // Each box looks at the boxes from the list start up to the first one that starts below
    // it; those starting above it can neither lie inside it nor share its frame.
    const box_order order(&job->boxes);
    std::vector<size_t> candidates;
    for (char_box* s : order.items) {
        progress_step(done++, pc);
        s->num_subboxes = 0;
        if (s->x1 - s->x0 <= 1 || s->y1 - s->y0 <= 1) continue;
        size_t begin, end;
        order.span_of(s->y0, s->y1, &begin, &end);
        order.starting_in(begin, end, s->x0, s->x1, &candidates);
        for (size_t i : candidates) {
            const char_box* o = order.items[i];
            if (o == s) continue;
            // Each such pair is met from both sides, hence same / 2 in the log line.
            if (same_frame(o, s)) {
                same++;
                continue;
            }
            // A box with subboxes of its own is passed over; the boxes inside it also lie in s and
            // are tested directly.
            if (o->num_subboxes == 0 && o->x0 >= s->x0 && o->x1 <= s->x1 && o->y0 >= s->y0 &&
                o->y1 <= s->y1) {
                s->num_subboxes++;
                counted++;
                if ((o->x1 - o->x0 + 1) * (o->y1 - o->y0 + 1) <= 16) mini++;
            }
        }
    }
    progress_counter_free(pc);
    if (verbose)
        diag(" %3d subboxes counted (mini=%d, same=%d) nC= %d\n", counted, mini, same / 2, job->numC);
    return 0;
}

char_box* split_box(ocr_job* job, char_box* b, int left_end_plus1, int right_start) {
    char_box* left = box_copy(b);
    if (!left) return nullptr;
    // Columns from left_end_plus1 up to right_start go to neither part: 12 and 15 end the left
    // part at 11 and drop 12 to 14. Each frame must be set before its cut_box call, which trims to
    // it.
    left->x1 = left_end_plus1 - 1;
    b->x0 = right_start;
    cut_box(left);
    cut_box(b);
    left->number = job->numC;
    if (list_ins(&job->boxes, b, left)) {
        diag("ERROR list_ins\n");
        box_free(left);
        return nullptr;
    }
    job->numC++;
    return left;
}
