// Line detection: the four reference rows of every text line and the line of every box.
#include "Ocr/layout/detect.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"

namespace {

inline int height_of(const char_box* b) { return b->y1 - b->y0 + 1; }

bool in_window(const char_box* b, int x0, int y0, int dx, int dy) {
    return b->x0 >= x0 && b->x1 < x0 + dx && b->y0 >= y0 && b->y1 < y0 + dy;
}

bool is_free_glyph(const char_box* b) { return b->c != PICTURE && b->line < 1; }

// Typical character height in the window: boxes with exactly one hole first, else all.
int typical_height(ocr_job* job, int x0, int y0, int dx, int dy, int* count) {
    long sum = 0;
    int n = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (!in_window(b, x0, y0, dx, dy) || b->c == PICTURE) continue;
        if ((b->num_frames == 2 || b->num_frames == 3) && b->frame_area[0] > 0 && b->frame_area[1] < 0) {
            sum += height_of(b);
            n++;
        }
    }
    if (n == 0)
        for_each_data(&job->boxes, char_box, b) {
            if (!in_window(b, x0, y0, dx, dy) || b->c == PICTURE || height_of(b) <= 3) continue;
            sum += height_of(b);
            n++;
        }
    *count = n;
    return n ? (int)(sum / n) : 0;
}

}  // namespace

int detect_text_lines(ocr_job* job, int mode) {
    pixel_map* page = &job->page;
    if (job->options.verbose) diag("# detect.c detect_text_lines (vvv=16 for more info)\n");
    if (mode & MODE_ZONING) zone(job, 0, 0, page->width, page->height, 0);
    else columns(job, 0, 0, page->width, page->height, 0);
    if (job->options.verbose) diag("\n");
    return 0;
}

namespace {

// A box of the window as line detection sees it; the glyphs are kept sorted by top row.
struct glyph {
    int index;  // position in the box list
    int x0, x1, y0, y1;
    int num_boxes;
};

struct window_glyphs {
    std::vector<glyph> by_top;
    // Glyphs whose top row lies in [from, to], in list order.
    std::vector<const glyph*> in_list_order(int from, int to) const {
        std::vector<const glyph*> v;
        for (auto it = first_from(from); it != by_top.end() && it->y0 <= to; ++it) v.push_back(&*it);
        std::sort(v.begin(), v.end(), [](const glyph* a, const glyph* b) { return a->index < b->index; });
        return v;
    }
    std::vector<glyph>::const_iterator first_from(int top) const {
        return std::lower_bound(by_top.begin(), by_top.end(), top, [](const glyph& g, int t) { return g.y0 < t; });
    }
};

}  // namespace

int detect_lines1(ocr_job* job, int x0, int y0, int dx, int dy) {
    pixel_map* page = &job->page;
    line_table& lt = job->lines;
    const int verbose = job->options.verbose, cs = job->options.cs;
    const bool v16 = verbose & 16;
    auto C = [&lt](int x) { return lt.dx ? x * lt.dy / lt.dx : 0; };
    if (lt.entries == 0) {
        lt.m1[0] = lt.m2[0] = lt.m3[0] = lt.m4[0] = 0;
        lt.x0[0] = page->width;
        lt.x1[0] = 0;
        lt.wt[0] = 0;
        lt.pitch[0] = job->options.space_width;
        lt.mono[0] = 0;
        lt.entries = 1;
    }
    if (dy < kLeastLineRows) return 0;
    int chars = 0;
    const int my = typical_height(job, x0, y0, dx, dy, &chars);
    if (chars == 0 || my < kLeastLineRows) return 0;
    if (v16) diag("\n# detect_lines1(%d %d %d %d) vvv&16 chars=%d my=%d\n#  ", x0, y0, dx, dy, chars, my);
    // Boxes get their lines only later, so the free glyphs of the window stay the same here.
    window_glyphs glyphs;
    {
        int index = 0;
        for_each_data(&job->boxes, char_box, b) {
            if (is_free_glyph(b) && in_window(b, x0, y0, dx, dy))
                glyphs.by_top.push_back({index, b->x0, b->x1, b->y0, b->y1, b->num_boxes});
            index++;
        }
        std::stable_sort(glyphs.by_top.begin(), glyphs.by_top.end(),
                         [](const glyph& a, const glyph& b) { return a.y0 < b.y0; });
    }
    const int c_min = std::min(C(x0), C(x0 + dx - 1)), c_max = std::max(C(x0), C(x0 + dx - 1));
    int g = y0, L3 = y0, L4 = y0;
    for (;;) {
        if (v16) diag("searching new line %d\n#  ", lt.entries);
        // a. the topmost free box of text size starts the line
        const glyph* T = nullptr;
        int m1 = 0;
        for (auto it = glyphs.first_from(g + c_min); it != glyphs.by_top.end(); ++it) {
            const glyph& b = *it;
            if (T && b.y0 - c_max > m1) break;  // no later box can start higher
            const int h = b.y1 - b.y0 + 1, c = C(b.x0);
            if (b.num_boxes > 1 || b.y0 < g + c || 2 * my >= 3 * h || h >= 3 * my || h < kLineStartRows)
                continue;
            if (!T || b.y0 - c < m1 || (b.y0 - c == m1 && b.index < T->index)) {
                T = &b;
                m1 = b.y0 - c;
            }
        }
        if (!T || m1 >= y0 + dy) break;
        if (v16) diag(" most upper box at new line xy= %4d %4d %+4d %+4d\n#  ", T->x0, T->y0, T->x1 - T->x0, T->y1 - T->y0);
        // b. first estimate of the rows, in list order
        int m2 = m1, m4 = m1, m3 = m1 + 2 * my, K = m1 + my;
        const int q = my / 4;
        int lx0 = INT_MAX, lx1 = INT_MIN, count = 0;
        const std::vector<const glyph*> band = glyphs.in_list_order(g + c_min, m1 + 9 * my / 8 + my + c_max);
        auto of_text_size = [&](const glyph* b) {
            const int c = C(b->x0), H = b->y1 - b->y0 + 1;
            return b->y0 >= g + c && 2 * my < 3 * H && H < 3 * my && H > 3 && b->y0 >= m1 &&
                   b->y0 <= c + 9 * my / 8 + m1 && b->y1 <= 3 * my + c + m1 && b->y1 >= c + my / 2 + m1 &&
                   2 * T->y1 >= b->y0 + b->y1;
        };
        // Most glyphs end on the base line or below it (descenders, brackets). One that ends
        // well above the upper quarter of the bottoms is raised (*, ^, a quote) and must not
        // pull the lower rows up.
        int base_bottom = INT_MAX;
        {
            std::vector<int> bottoms;
            for (const glyph* b : band)
                if (of_text_size(b)) bottoms.push_back(b->y1 - C(b->x0));
            if (bottoms.size() >= 3) {
                std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 4, bottoms.end());
                base_bottom = bottoms[bottoms.size() / 4];
            }
        }
        auto raised = [&](const glyph* b) { return base_bottom != INT_MAX && b->y1 - C(b->x0) < base_bottom - q; };
        // The base line lies no higher than that quarter: a > or = ending a few pixels above it
        // is no base line candidate either.
        auto above_base = [&](int bottom) { return base_bottom != INT_MAX && bottom < base_bottom - 1; };
        for (const glyph* b : band) {
            const int c = C(b->x0), bx0 = b->x0, bx1 = b->x1, by0 = b->y0, by1 = b->y1;
            if (by0 >= g + c && by0 >= g && by1 - by0 + 1 < my && by1 < c + q + m1 && by0 < K + c) K = by0 - c;
            if (!of_text_size(b) || raised(b)) continue;
            if (by0 - c > m2) {
                m2 = by0 - c;
                if (v16) diag(" set m2= %d yy= %d\n#  ", m2, by0);
            }
            if (by1 - c > m4 && (my > 6 || by1 < my + m3)) m4 = by1 - c;
            if (by1 < m3 + c && !above_base(by1 - c) &&
                ((m2 + m4 + c < 2 * by1 && m1 < m2) || c + 3 * m4 + m1 < 4 * by1)) {
                const bool clear_below = area_colours(bx0, bx1, by1 + 1, by1 + my / 2, page, cs, 1) == 0;
                const bool ink_further = area_colours(bx0, bx1, by1 + my / 2, by1 + my / 2, page, cs, 1) == 1;
                const int ym = (by0 + by1) / 2;
                if (clear_below || ink_further || count_crossings(bx0, bx1, ym, ym, page, cs) > 2) m3 = by1 - c;
            }
            if (2 * (c + m3) < by1 + by0 && by1 < m4 + c - q - 1 && by1 >= (m2 + m4) / 2 && m1 < m2 &&
                !above_base(by1 - c))
                m3 = by1 - c;
            if (bx0 < lx0) lx0 = bx0;
            if (bx1 > lx1) lx1 = bx1;
            count++;
        }
        if (v16)
            diag(" step 1 y=%4d m= %4d %+3d %+3d %+3d my=%2d chars=%3d\n#  ", g, m1, m2 - m1, m3 - m1, m4 - m1, my, count);
        if (m1 == m3) break;
        // c. every row becomes the mean of the boxes that vote for it
        long sum[4] = {}, votes[4] = {};
        std::vector<int> base_votes;  // the base line is their median: a $ or a / ending a little
                                      // below it must not move it
        for (auto it = glyphs.first_from(m1 - q + c_min); it != glyphs.by_top.end() && it->y0 <= m2 + q + c_max; ++it) {
            const glyph& b = *it;
            const int c = C(b.x0);
            if (b.y0 < g + c || my >= 2 * (b.y1 - b.y0) || b.y1 - b.y0 >= 4 * my) continue;
            const int t = b.y0 - c, bt = b.y1 - c;
            if (t < m1 - q || t > m2 + q || bt < m3 - q || bt > m4 + q) continue;
            // A glyph ending a third of the way down to the descender row already descends
            // (a bracket, a slash): it must not pull the base line down.
            const int lower = 3 * (bt - m3) > m4 - m3 ? 3 : 2;
            const int upper = abs(t - m2) < abs(t - m1) ? 1 : 0;
            sum[lower] += bt;
            votes[lower]++;
            if (lower == 2) base_votes.push_back(bt);
            sum[upper] += t;
            votes[upper]++;
            if (b.x0 < lx0) lx0 = b.x0;
            if (b.x1 > lx1) lx1 = b.x1;
        }
        if (votes[0]) m1 = (int)((sum[0] + votes[0] / 2) / votes[0]);
        if (votes[1]) m2 = (int)((sum[1] + votes[1] / 2) / votes[1]);
        if (votes[2]) {
            std::nth_element(base_votes.begin(), base_votes.begin() + base_votes.size() / 2, base_votes.end());
            m3 = base_votes[base_votes.size() / 2];
        }
        if (votes[3]) m4 = (int)((sum[3] + votes[3] - 1) / votes[3]);
        for (auto it = glyphs.first_from(m1 - 1 + c_min); it != glyphs.by_top.end() && it->y0 <= m4 + 1 + c_max; ++it) {
            const int c = C(it->x0);
            if (it->y0 - c < m1 - 1 || it->y1 - c > m4 + 1) continue;
            if (it->x0 < lx0) lx0 = it->x0;
            if (it->x1 > lx1) lx1 = it->x1;
        }
        if (v16) diag(" step 2 y=%4d m= %4d %+3d %+3d %+3d\n#  ", g, m1, m2 - m1, m3 - m1, m4 - m1);
        // d. nothing but one row: search below it
        if (m1 == m4) {
            g = (g > (m4 + m3) / 2 ? g : (m4 + m3) / 2) + 1;
            continue;
        }
        // e. rows that cannot be told apart are weighted down and guessed
        int wt = 100, trouble = 0;
        if (5 * (m2 - m1) + 5 < m3 - m2 || m2 - m1 < 2) trouble |= 1;
        // Round glyphs and a % overshoot the base line by a pixel or three: a descender row
        // that close is no descender row, and one such glyph must not make it one.
        if (4 * (m4 - m3) < m3 - m2 || m4 - m3 < 1) trouble |= 2;
        if (trouble & 1) wt = 75;
        if (trouble & 2) wt = wt * 75 / 100;
        if (verbose && trouble) {
            diag(" trouble on line %d, wt*100= %d\n", lt.entries, wt);
            diag("#   m= %4d %+3d %+3d %+3d\n", m1, m2 - m1, m3 - m1, m4 - m1);
            diag("#   i=  %3ld %3ld %3ld %3ld (counts)\n", votes[0], votes[1], votes[2], votes[3]);
            if (trouble == 3) diag("#   all boxes of same high!\n#  ");
            else if (trouble == 1) diag("#   all boxes of same upper bound!\n#  ");
            else diag("#   all boxes of same lower bound!\n#  ");
        }
        if (trouble == 3) {
            if (my < m4 - m1) {
                trouble = 0;
                m2 = m1 + my / 8 + 1;
                m4 = m3 + my / 8 + 1;
            } else if (0 < K && K < m1 && L4 < K) {
                m1 = K;
                trouble = 2;
            } else {
                m2 = m1 + (m3 - m1) / 4 + 1;
            }
        } else if (trouble == 1) {
            const int I = m2 - (m3 - m2) / 4;
            if (L3 < I) m1 = m1 - L4 < m4 - m1 ? (m2 + L4) / 2 : I;
        }
        if (trouble) {
            if (m2 < m1 + 2) m2 = m1 + 2;
            if (trouble & 2) m4 = (m4 - m1) / 4 + m3 + 1;
            if (v16) diag(" m= %4d %+2d %+2d %+2d  my= %4d\n#  ", m1, m2 - m1, m3 - m1, m4 - m1, my);
        }
        // f. store; a line of less than five rows is overwritten by the next one
        if (lt.entries >= MAXlines) {
            diag("Warning: lines>MAXlines\n");
            break;
        }
        const int i = lt.entries;
        lt.m1[i] = m1;
        lt.m2[i] = m2;
        lt.m3[i] = m3;
        lt.m4[i] = m4;
        lt.x0[i] = lx0 == INT_MAX ? x0 : lx0;
        lt.x1[i] = lx1 == INT_MIN ? x0 : lx1;
        lt.wt[i] = wt;
        lt.pitch[i] = job->options.space_width;
        lt.mono[i] = 0;
        if (v16) diag(" m= %4d %+3d %+3d %+3d w= %d (line=%d)\n#  ", m1, m2 - m1, m3 - m1, m4 - m1, wt, i);
        if (m4 - m1 > 4) lt.entries++;
        // g. go on below this line
        g = (g > (m3 + m4) / 2 ? g : (m3 + m4) / 2) + 1;
        if (m3 > L3) L3 = m3;
        if (m4 > L4) L4 = m4;
    }
    if (verbose) diag(" num_lines= %d", lt.entries - 1);
    return 0;
}

int add_line_infos(ocr_job* job) {
    line_table& lt = job->lines;
    const int verbose = job->options.verbose;
    if (verbose) diag("# add line infos to boxes ...");
    int kept = 0, cleared = 0;
    for_each_data(&job->boxes, char_box, b) {
        for (int i = 1; i < lt.entries; i++) {
            if (lt.m1[i] == lt.m4[i] || b->x0 < lt.x0[i] || b->x1 > lt.x1[i] + job->avX) continue;
            const int c = lt.dx ? ((b->x0 + b->x1) / 2) * lt.dy / lt.dx : 0;
            if (b->m2 == 0 || abs(b->y0 - (lt.m2[i] + c)) < abs(b->y0 - b->m2)) {
                b->line = i;
                b->m1 = lt.m1[i] + c;
                b->m2 = lt.m2[i] + c;
                b->m3 = lt.m3[i] + c;
                b->m4 = lt.m4[i] + c;
            }
        }
        if (b->line == 0) continue;
        if (b->y1 + 2 >= b->m1 && b->y0 >= b->m1 - (b->m3 - b->m1) / 2 && b->m4 >= b->y0 - 2 && 2 * b->m3 - b->m1 >= b->y1) {
            kept++;
        } else {
            b->line = 0;
            b->m1 = b->m2 = b->m3 = b->m4 = 0;
            cleared++;
        }
    }
    if (verbose & 1) diag(" done, num_line_chars=%d rest=%d\n", kept, cleared);
    else if (verbose) diag("\n");
    return 0;
}
