// Gluing: holes back into their characters, and broken pieces (dots, bars, split strokes)
// onto the character they belong to.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "Ocr/clean/clean.h"
#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"
#include "Ocr/progress.h"

namespace {

bool same_frame(const char_box* a, const char_box* b) {
    return a->x0 == b->x0 && a->x1 == b->x1 && a->y0 == b->y0 && a->y1 == b->y1;
}

bool inside(const char_box* a, const char_box* b) {
    return a->x0 >= b->x0 && a->x1 <= b->x1 && a->y0 >= b->y0 && a->y1 <= b->y1;
}

int first_area(const char_box* b) {
    return b->num_frames > 0 ? b->frame_area[0] : 0;
}

void glue(ocr_job* job, char_box* target, char_box* other) {
    merge_boxes(target, other);
    list_remove(&job->boxes, other);
    box_free(other);
}

bool is_dark(const pixel_map* p, int x, int y, int cs) {
    return pixel_at(p, x, y) < cs;
}

// Two flat bars of about one width, one right above the other: the halves of an =, wherever
// the line's rows put them.
bool bars_of_equals(const char_box* f, const char_box* k) {
    const int fw = f->x1 - f->x0 + 1, kw = k->x1 - k->x0 + 1;
    const int fh = f->y1 - f->y0 + 1, kh = k->y1 - k->y0 + 1;
    if (3 * fh > fw || 3 * kh > kw || 4 * abs(fw - kw) > fw) return false;
    const int overlap = (f->x1 < k->x1 ? f->x1 : k->x1) - (f->x0 > k->x0 ? f->x0 : k->x0) + 1;
    const int gap = f->y0 > k->y1 ? f->y0 - k->y1 : k->y0 - f->y1;
    return 4 * overlap >= 3 * fw && gap > 0 && gap < fw;
}

// The fragment test of a small piece F (dot, bar half) against its partner K.
bool fragment_belongs(const ocr_job* job, const char_box* f, const char_box* k) {
    const int x0 = f->x0, x1 = f->x1, y0 = f->y0, y1 = f->y1;
    const int w = x1 - x0, h = y1 - y0;
    if (bars_of_equals(f, k)) return true;
    const int m1 = f->m1, m2 = f->m2, m3 = f->m3, m4 = f->m4, avX = job->avX;
    if (m2 >= y1 && k->y1 >= m2 && 2 * y1 < k->y0 + k->y1 && k->x1 + avX / 2 >= x0 && x1 >= k->x0 - avX / 2 &&
        (y1 < k->y0 || x0 < k->x1) && 2 * (k->y1 - k->y0) >= 3 * (y1 - k->y0) &&
        k->x1 - k->x0 + 1 <= 8 * w + 8 && k->y1 - k->y0 + 1 <= 10 * h + 10)
        return true;
    if (!(2 * k->x1 >= x1 + x0 && x1 >= k->x0)) return false;
    if (k->x1 - k->x0 + 2 >= w && 2 * y0 >= m2 + m3 && 4 * y1 >= m2 + 3 * m3 && 4 * h < m4 - m1 &&
        !(8 * k->y1 >= 7 * k->m3 + k->m2 && k->m4 - k->m1 > 15))
        return true;
    return k->x1 - k->x0 + 4 >= w && k->x0 + 3 * k->x1 >= 4 * x0 &&
           (m2 == 0 || k->m2 == 0 ||
            (y1 < m3 && k->m2 + k->m3 < 2 * k->y1 && 4 * k->y0 >= k->m3 + 3 * k->m2 && 2 * y0 < m2 + m3));
}

// Broken "n" or "h": F is the right part; its left stem is missing below a quarter height.
bool looks_like_n_remainder(const char_box* f, const pixel_map* p, int cs) {
    const int x0 = f->x0, x1 = f->x1, y0 = f->y0, y1 = f->y1, h = y1 - y0;
    if (abs(y0 - f->m2) > h / 8 || abs(y1 - f->m3) > h / 8) return false;
    if (count_crossings(x0, x1, (y0 + y1) / 2, (y0 + y1) / 2, p, cs) != 1) return false;
    if (count_crossings(x0, x1, (y0 + 3 * y1) / 4, (y0 + 3 * y1) / 4, p, cs) != 1) return false;
    const int xq = (x1 + 3 * x0) / 4, t = (y1 + 3 * y0) / 4;
    if (area_colours(xq, xq, t, y1, p, cs, 1) & 1) return false;
    if (area_colours(x0, xq, t, (y0 + 3 * y1) / 4, p, cs, 1) & 1) return false;
    return (area_colours(x0, x0, y0, t, p, cs, 1) & 1) != 0;
}

// Does ink run out of the piece's lower left corner to the lower left (a broken "w" or "K")?
bool touches_lower_left(const char_box* f, const pixel_map* p, int cs) {
    return is_dark(p, f->x0, f->y1, cs) && (area_colours(f->x0 - 2, f->x0 - 1, f->y1, f->y1 + 2, p, cs, 1) & 1);
}

bool has_hole(const char_box* b) { return b->num_frames >= 2 && b->frame_area[1] < 0; }

// Where a box's first hole lies: -1 upper left, +1 lower right, 0 elsewhere.
int hole_corner(const char_box* b) {
    const int from = frame_start(b, 1), to = b->frame_end[1];
    if (to <= from) return 0;
    long sx = 0, sy = 0;
    for (int i = from; i < to; i++) {
        sx += b->outline[i][0];
        sy += b->outline[i][1];
    }
    const long n = to - from;  // outline points are page coordinates
    const bool upper = 2 * sy < n * (b->y0 + b->y1), left = 2 * sx < n * (b->x0 + b->x1);
    return upper && left ? -1 : !upper && !left ? 1 : 0;
}

// The rings of a % that stand apart from its slash: a small ring on each side of the slash's
// middle row, the upper one left of its middle and the lower one right of it, both within its
// rows and its columns. A slash that holds one ring already takes the other one only.
// Returns how many were glued onto their slash.
int glue_percent_rings(ocr_job* job) {
    int glued = 0;
    for_each_data(&job->boxes, char_box, s) {
        if (s->c == PICTURE || s->line <= 0 || s->num_frames > 2 || s->num_boxes > 1) continue;
        const int h = s->y1 - s->y0 + 1, w = s->x1 - s->x0 + 1;
        const int least_rows = grown_floor(kThinTallFloor.rows, line_x_height(s->m2, s->m3));
        if (h < least_rows || 3 * h < 2 * (s->m3 - s->m1) || 4 * w < h) continue;
        const int own_ring = has_hole(s) ? hole_corner(s) : 0;
        if (has_hole(s) && own_ring == 0) continue;
        char_box *upper = nullptr, *lower = nullptr;
        for_each_data(&job->boxes, char_box, r) {
            if (r == s || r->line != s->line || !has_hole(r) || r->num_boxes > 1) continue;
            if (3 * (r->y1 - r->y0 + 1) > 2 * h || r->y0 < s->y0 - 2 || r->y1 > s->y1 + 2) continue;
            if (r->x1 < s->x0 || r->x0 > s->x1) continue;
            const bool above = r->y0 + r->y1 < s->y0 + s->y1, left = r->x0 + r->x1 < s->x0 + s->x1;
            if (above && left) upper = r;
            else if (!above && !left) lower = r;
        }
        if (own_ring < 0) upper = nullptr;
        if (own_ring > 0) lower = nullptr;
        if ((own_ring >= 0 && !upper) || (own_ring <= 0 && !lower)) continue;
        for (char_box* ring : {upper, lower})
            if (ring) {
                glue(job, s, ring);
                job->numC--;
            }
        glued++;
    }
    return glued;
}

}  // namespace

int glue_holes_inside_chars(ocr_job* job) {
    const bool verbose = job->options.verbose != 0;
    const bool detail = (job->options.verbose & 7) == 7;
    count_subboxes(job);
    progress_counter* pc = progress_counter_new("glue_holes_inside_chars", job->boxes.n);
    if (verbose) diag("# glue holes to chars nC= %d\n# ...", job->numC);
    int holes = 0, same = 0, done = 0;
    // Holes and twins start within the glyph's rows; glued boxes leave empty slots.
    box_order order(&job->boxes);
    std::vector<size_t> candidates;
    for (size_t at = 0; at < order.items.size(); at++) {
        char_box* p = order.items[at];
        progress_step(done++, pc);
        if (!p || p->c == PICTURE || p->num_subboxes > 7) continue;
        size_t begin, end;
        order.span_of(p->y0, p->y1, &begin, &end);
        order.starting_in(begin, end, p->x0, p->x1, &candidates);
        for (size_t i : candidates) {
            char_box* h = order.items[i];
            if (!h || h == p || h->c == PICTURE) continue;
            const bool identical = same_frame(h, p);
            if (!identical && !(h->num_subboxes <= 1 && inside(h, p))) continue;
            if (detail)
                diag(" glue hole (%4d %4d %+3d %+3d %+4d) (%4d %4d %+3d %+3d %+4d) %d\n# ...", p->x0, p->y0,
                     p->x1 - p->x0, p->y1 - p->y0, first_area(p), h->x0, h->y0, h->x1 - h->x0, h->y1 - h->y0,
                     first_area(h), identical ? 1 : 0);
            if (identical)
                same++;
            else
                holes++;
            glue(job, p, h);
            order.items[i] = nullptr;
            job->numC--;
        }
    }
    progress_counter_free(pc);
    if (verbose) diag(" glued: %3d holes, %3d same, nC= %d\n", holes, same, job->numC);
    return 0;
}

namespace {

// The boxes of each line, in list order and by their centres: the glue tests pair boxes of one
// line only, and a page of specks has thousands of boxes on a line (every box against every
// other, or a vector shifted for every glue, took seconds).
class line_boxes {
public:
    explicit line_boxes(ocr_list* boxes) {
        int order = 0;
        for_each_data(boxes, char_box, b) {
            std::vector<char_box*>& line = lines_[b->line];
            const place at{line.size(), {b->x0 + b->x1, order++, b}};
            line.push_back(b);
            by_centre_[b->line].insert(at.key);
            places_[b] = at;
        }
    }
    // The boxes of a line in list order; a box glued into another leaves a null in its place.
    std::vector<char_box*>& of(int line) { return lines_[line]; }

    // The box of f's line whose centre is nearest to f's (the first in list order of those as
    // near) among those that pass; null when none does.
    template <class Pass>
    char_box* nearest(const char_box* f, Pass pass) {
        const std::set<entry>& v = by_centre_[f->line];
        const int centre = f->x0 + f->x1;
        auto right = v.lower_bound(entry{centre, INT_MIN, nullptr});
        auto left = right;  // std::prev(left) is the next one on the left
        const entry* best = nullptr;
        int best_distance = 0;
        while (left != v.begin() || right != v.end()) {
            const bool take_left = right == v.end() ||
                                   (left != v.begin() && centre - std::prev(left)->centre <= right->centre - centre);
            const entry& e = take_left ? *--left : *right++;
            const int distance = abs(e.centre - centre);
            if (best && distance > best_distance) break;
            if (e.box == f || !pass(e.box)) continue;
            if (!best || distance < best_distance || e.order < best->order) best = &e, best_distance = distance;
        }
        return best ? best->box : nullptr;
    }

    // Glues other into target, both of one line; other leaves the page's boxes and this index.
    void glue_into(ocr_job* job, char_box* target, char_box* other) {
        std::set<entry>& v = by_centre_[other->line];
        const place gone = places_[other];
        lines_[other->line][gone.index] = nullptr;
        v.erase(gone.key);
        places_.erase(other);
        place& own = places_[target];
        v.erase(own.key);
        glue(job, target, other);
        own.key.centre = target->x0 + target->x1;
        v.insert(own.key);
    }

private:
    struct entry {
        int centre, order;
        char_box* box;
        bool operator<(const entry& o) const { return centre != o.centre ? centre < o.centre : order < o.order; }
    };
    struct place {
        size_t index;  // in the line's list
        entry key;     // in the line's centres
    };
    std::map<int, std::vector<char_box*>> lines_;
    std::map<int, std::set<entry>> by_centre_;
    std::unordered_map<const char_box*, place> places_;
};

}  // namespace

int glue_broken_chars(ocr_job* job) {
    const bool verbose = job->options.verbose != 0;
    const bool detail = (job->options.verbose & 7) != 0;
    const int cs = job->options.cs;
    count_subboxes(job);
    progress_counter* pc = progress_counter_new("glue_broken_chars", job->boxes.n);
    if (verbose) diag("# glue broken chars nC= %d\n# ...", job->numC);
    int fragments = 0, found = 0, rest = 0, done = 0;
    line_boxes lines(&job->boxes);
    for_each_data(&job->boxes, char_box, f) {
        progress_step(done++, pc);
        if (f->c == PICTURE || f->num_subboxes > 7 || !f->image) continue;
        const int m1 = f->m1, m2 = f->m2, m3 = f->m3, m4 = f->m4;
        if (!(m4 <= 0 || m4 >= f->y0) || !(m1 <= 0 || f->y0 >= m2 + m1 - m3)) continue;
        const pixel_map* page = f->image;
        const int h = f->y1 - f->y0;
        // 1. Fragments of "=;:", dots and accents: glue onto the nearest box of the line.
        if (2 * h < m4 - m1 && (m2 + m3 >= 2 * f->y1 || 2 * f->y0 >= m2 + m3)) {
            found++;
            // Centre to centre: the other bar of an = lies right under its fellow, while the
            // letter before it may end nearer to the bar's left end.
            char_box* k = f->line < 0 ? nullptr : lines.nearest(f, [&](const char_box* o) {
                return o->c != PICTURE && !(o->x1 - o->x0 < f->x1 - f->x0 && o->y1 - o->y0 < h);
            });
            if (k && fragment_belongs(job, f, k)) {
                if (detail)
                    diag(" glue objects (%3d %3d %+3d %+3d) (%3d %3d %+3d %+3d) =;:\n# ...", f->x0, f->y0,
                         f->x1 - f->x0, f->y1 - f->y0, k->x0, k->y0, k->x1 - k->x0, k->y1 - k->y0);
                lines.glue_into(job, f, k);
                job->numC--;
                fragments++;
                continue;
            }
        }
        // 2. Broken "w" or "K": a piece that touches its left neighbour at the bottom corner.
        if (2 * f->y1 < m2 + m3 && 2 * h < m2 + m3) {
            std::vector<char_box*>& line = lines.of(f->line);
            // Asked of the piece alone first: a page of specks has thousands of boxes on a line.
            bool touching = touches_lower_left(f, page, cs);
            for (size_t i = 0; touching && i < line.size(); i++) {
                char_box* m = line[i];
                if (!m || m == f || m->c == PICTURE || m->x1 != f->x0 - 1) continue;
                put_pixel_bits(f->image, f->x0, f->y1 + 1, 63, 0);
                if (detail)
                    diag(" glue objects (%3d %3d %+3d %+3d) (%3d %3d %+3d %+3d) w'K'\n# ...", f->x0, f->y0,
                         f->x1 - f->x0, f->y1 - f->y0, m->x0, m->y0, m->x1 - m->x0, m->y1 - m->y0);
                lines.glue_into(job, f, m);
                job->numC--;
                rest++;
                touching = touches_lower_left(f, page, cs);
            }
        }
        // 3. Broken "n" or "h": the left stem came apart from the arch.
        if (looks_like_n_remainder(f, page, cs)) {
            std::vector<char_box*>& line = lines.of(f->line);
            for (size_t i = 0; i < line.size(); i++) {
                char_box* o = line[i];
                if (!o || o == f || o->c == PICTURE) continue;
                if (!(f->x0 - 3 < o->x1 && o->x1 < f->x0 + 2) || abs(o->y1 - m3) >= 2) continue;
                if (detail)
                    diag(" glue objects (%3d %3d %+3d %+3d) (%3d %3d %+3d %+3d) nh\n# ...", f->x0, f->y0,
                         f->x1 - f->x0, f->y1 - f->y0, o->x0, o->y0, o->x1 - o->x0, o->y1 - o->y0);
                const int v = run_length(page, f->x0, f->y0, h + 1, cs, 0, RUN_DOWN);
                if (h < 2 * v) continue;
                put_pixel_bits(f->image, f->x0 - 1, f->y0 + v, 63, 0);
                put_pixel_bits(f->image, f->x0 - 1, f->y0 + v + 1, 63, 0);
                lines.glue_into(job, f, o);
                job->numC--;
                rest++;
            }
        }
    }
    rest += glue_percent_rings(job);
    progress_counter_free(pc);
    if (verbose)
        diag(" glued: %3d fragments (found %3d), %3d rest, nC= %d\n", fragments, found, rest, job->numC);
    return 0;
}
