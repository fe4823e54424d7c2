// Recognizer group 32: the digits, tested in the order 5 1 2 3 4 6 7 8 9 0.
#include <cstdlib>
#include <utility>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Digits stand on the base line and reach cap height.
int digit_certainty(const glyph_probe& g, int v) {
    if (g.has_lines() && !g.asc()) soften(&v, 90);
    if (g.desc()) soften(&v, 96);
    return v;
}

// Some row in r0 .. r1 whose light run from the left (or right) edge is at most len.
bool left_reaches(const glyph_probe& g, int r0, int r1, int len) {
    for (int r = r0; r <= r1; r++)
        if (g.lg(0, r) <= len) return true;
    return false;
}
bool right_reaches(const glyph_probe& g, int r0, int r1, int len) {
    for (int r = r0; r <= r1; r++)
        if (g.rg(g.dx - 1, r) <= len) return true;
    return false;
}

// Three strokes stacked in the middle column (or the one right of it): 2, 3, 5.
bool three_stacked(const glyph_probe& g) { return g.col_g(g.dx / 2) == 3 || g.col_g(g.dx / 2 + 1) == 3; }

int five(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStackedFloor) || g.holes() > 0 || !three_stacked(g)) return 0;
    if (!right_reaches(g, 0, dy / 10 + 1, dx / 5)) return 0;       // flat top bar to the right
    // Nothing hangs from the bar's right end (the upper end of an S curls down there), and
    // the bar starts at the stem, which may lean out a little.
    int bar = 0;
    while (bar <= dy / 6 && 3 * g.first_stroke(bar) < dx) bar++;
    if (bar > dy / 6) return 0;
    const int under_bar = bar + g.kdg(dx / 2, bar);
    if (under_bar >= dy / 3 || 2 * g.rg(W, under_bar) <= dx) return 0;
    if (g.lg(0, dy / 4) + dx / 4 < g.lg(0, bar)) return 0;
    if (g.lg(0, dy / 4) > dx / 3 || g.rg(W, dy / 4) < dx / 2) return 0;  // left stem only
    if (g.rg(W, 2 * dy / 3) > dx / 5 || g.lg(0, 2 * dy / 3) < dx / 2) return 0;  // bowl open left
    if (!left_reaches(g, 3 * dy / 4, H, dx / 4)) return 0;
    return digit_certainty(g, 100);
}

// A flag's tip hanging free left of the stem in the upper quarter.
bool flag_tip(const glyph_probe& g, int stem_left) {
    int leftmost = g.dx;
    for (int r = 0; r <= g.dy / 4; r++) {
        const int l = g.lg(0, r);
        if (r > 0 && g.row_g(r) == 2 && l + 1 < stem_left && l < leftmost && g.crg(stem_left, r, g.dx - 1, r) == 1)
            return true;
        if (l < leftmost) leftmost = l;
    }
    return false;
}

int one(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.too_short(kStackedFloor) || g.holes() > 0 || g.box->dots > 0) return 0;
    const int mid = 2 * dy / 3, left = g.lg(0, mid), width = g.first_stroke(mid);
    for (int r = dy / 3; r <= H - dy / 5; r++)
        if (g.row_g(r) != 1 || abs(g.lg(0, r) - left) > kEdgeJitter || abs(g.first_stroke(r) - width) > kEdgeJitter) return 0;
    if (3 * width > dy || g.ink_g(left + width + 1, dx - 1, dy / 8, H - dy / 5)) return 0;
    // The flag: ink left of the stem that reaches well below the top.
    int depth = -1;
    for (int r = 0; r < dy / 2; r++)
        if (left >= 2 && g.ink_g(0, left - 2, r, r)) depth = r;
    if (depth > dy / 2 - 1 || depth < 2) return 0;
    if (depth < dy / 8 + 1 && !flag_tip(g, left)) return 0;
    // The flag slants: its lower end reaches further left than its top (a bar does not).
    if (g.lg(0, depth) + 1 >= g.lg(0, 0)) return 0;
    if (g.ink_g(0, left - 2, dy / 3, H - dy / 5)) return 0;
    return digit_certainty(g, 100);
}

int two(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStackedFloor) || g.holes() > 0 || 3 * dx < dy) return 0;
    int base = -1;
    for (int r = H; r >= H - dy / 6 && base < 0; r--)
        if (g.lg(0, r) <= dx / 6 && g.lg(0, r) + g.first_stroke(r) >= W - dx / 6) base = r;
    if (base < 0) return 0;
    if (g.dg(dx / 2, 0) > dy / 8 || g.lg(0, 0) < dx / 8) return 0;
    if (g.rg(W, 0) <= dx / 8 && g.rg(W, 1) <= dx / 8) return 0;  // a square top-right corner: Z
    if (!right_reaches(g, dy / 8, dy / 3, dx / 6)) return 0;
    if (g.lg(0, dy / 2) < dx / 3 || g.rg(W, 2 * dy / 3) < dx / 3 || g.lg(0, 2 * dy / 5) < dx / 4) return 0;
    if (g.row_g(3 * dy / 5) != 1) return 0;
    return digit_certainty(g, 100);
}

int three(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStackedFloor) || g.holes() > 0 || !three_stacked(g)) return 0;
    if (g.rg(W, dy / 4) > dx / 5 || g.rg(W, 3 * dy / 4) > dx / 5) return 0;
    if (g.lg(0, dy / 2) < dx / 4 || g.lg(0, dy / 3) < dx / 2 || g.lg(0, 2 * dy / 3) < dx / 2) return 0;
    if (!left_reaches(g, 0, dy / 4, dx / 4) || !left_reaches(g, 3 * dy / 4, H, dx / 4)) return 0;
    return digit_certainty(g, 100);
}

int four(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStackedFloor) || g.holes() > 1) return 0;
    int bar = -1;
    for (int r = dy / 2; r <= 5 * dy / 6 && bar < 0; r++)
        if (g.row_g(r) == 1 && g.lg(0, r) <= dx / 6 && g.rg(W, r) <= dx / 5) bar = r;
    if (bar < 0) return 0;
    const int below = bar + g.kdg(0 + g.lg(0, bar), bar);
    int rows = 0;
    for (int r = below + 1; r <= H - dy / 10; r++, rows++)
        if (g.row_g(r) != 1 || g.lg(0, r) < dx / 4) return 0;
    if (rows < 1 || g.lg(0, 0) < dx / 3) return 0;
    if (g.lg(0, dy / 4) <= g.lg(0, bar - 2)) return 0;  // the diagonal runs down to the left
    if (g.rg(W, dy / 6) > g.rg(W, bar - 2) + dx / 16 + 1) return 0;  // upright stem, not the leg of an A
    return digit_certainty(g, g.holes() == 1 ? 100 : 98);
}

int six(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1;
    if (g.below(kStackedFloor) || g.holes() != 1) return 0;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (h.y_min < dy / 3 || h.y_max < 2 * dy / 3) return 0;
    if (g.rg(W, dy / 3) < dx / 3 || g.lg(0, dy / 2) > dx / 6 || g.lg(0, 0) < dx / 4) return 0;
    if (!g.ink_g(dx / 3, W, 0, dy / 8) || g.rg(W, 3 * dy / 4) > dx / 6) return 0;
    if (g.row_g(dy - 1) != 1) return 0;  // a round foot, no tail as in &
    const int quarter = (h.y_max - h.y_min) / 4;
    for (int r = h.y_min + quarter; r <= h.y_max - quarter; r++)
        if (g.row_g(r) > 2) return 0;  // nothing crosses the bowl
    return digit_certainty(g, 100);
}

int seven(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kBarOnStemFloor) || g.holes() > 1) return 0;
    if (g.dg(dx / 2, 0) > dy / 8 || g.row_g(3 * dy / 4) != 1) return 0;
    int bar = 0, end = -1;
    for (int r = 0; r < dy / 2 && end < 0; r++) {
        const int a = g.lg(0, r);
        if (bar > 0 && a > dx / 4) end = r;
        else if (g.klg(a, r) > bar) bar = g.klg(a, r);
    }
    if (bar < dx / 4 || end < 0) return 0;
    if (bar < 2 * g.first_stroke(dy / 2)) return 0;
    int widest = -1;
    for (int r = end + dy / 16; r <= H; r++) {
        if (g.row_g(r) != 1 || g.rg(W, r) < widest - 1) return 0;
        if (g.rg(W, r) > widest) widest = g.rg(W, r);
    }
    if (widest < dx / 3) return 0;
    const int top = g.dg(W, 0), c = top + dy / 16 + g.kdg(W, top);
    if (c < dy / 2) {
        if (c < g.rg(W, c)) return 0;
    } else if (!(g.lg(0, c) <= dx / 4 || g.lg(0, c) > g.rg(W, c) + dx / 16)) {
        return 0;
    }
    int v = dx / 8 + g.rg(W, 3 * dy / 8) < g.lg(0, 3 * dy / 8) ? 100 : 98;
    if (g.row_g(dy / 4) == 1 && g.lg(0, dy / 4) < dx / 2) soften(&v, 96);
    const char_box* b = g.box;
    if (b->m3 != 0) {
        if (dy < b->m3 - b->m2) soften(&v, 99);
        if (2 * dy < b->m3 - b->m2) soften(&v, 96);
    }
    if (3 * dx < dy) soften(&v, 99);
    if (g.desc()) soften(&v, 99);
    if (!g.asc()) soften(&v, 99);
    return v;
}

int eight(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    if (g.below(kStackedFloor) || g.holes() != 2) return 0;
    const hole_list::hole* a = &g.ctx->holes.entries[0];
    const hole_list::hole* b = &g.ctx->holes.entries[1];
    if (a->y_min > b->y_min) std::swap(a, b);
    // Not a $: the top is an arc, not the stub of a bar.
    if (4 * g.first_stroke(0) < dx && 4 * g.first_stroke(dy - 1) < dx) return 0;
    if (g.stroke_top_to_bottom()) return 0;
    if (a->y_max >= b->y_min || a->x_max < dx / 3 || b->x_max < dx / 3 || a->x_min > 2 * dx / 3 || b->x_min > 2 * dx / 3)
        return 0;
    // A round foot in the middle, no tail as in &.
    if (g.row_g(dy - 1) != 1 || abs(g.lg(0, dy - 1) - g.rg(dx - 1, dy - 1)) > dx / 4) return 0;
    // A waist between the loops on the left side: not the straight back of B.
    const int waist = (a->y_max + b->y_min) / 2;
    if (g.lg(0, waist) <= g.lg(0, (b->y_min + b->y_max) / 2) + dx / 16) return 0;
    return digit_certainty(g, 100);
}

int nine(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStackedFloor) || g.holes() != 1 || (g.has_lines() && g.desc())) return 0;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (h.y_min > dy / 3 || h.y_max > 2 * dy / 3) return 0;
    if (g.lg(0, 2 * dy / 3) < dx / 3 || g.rg(W, dy / 2) > dx / 6 || g.lg(0, h.y_min + (h.y_max - h.y_min) / 2) > dx / 6)
        return 0;
    if (!g.ink_g(0, dx / 2, H - dy / 8, H) || g.rg(W, 0) < dx / 8) return 0;
    return digit_certainty(g, 100);
}

int zero(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kNarrowPartFloor) || g.holes() < 1 || g.holes() > 2) return 0;
    if (g.has_lines() && !g.asc()) return 0;
    if (5 * dx >= 4 * dy) return 0;
    if (g.lg(0, dy / 2) > dx / 6 || g.rg(W, dy / 2) > dx / 6) return 0;
    if (g.dg(dx / 2, 0) > dy / 8 || g.ug(dx / 2, H) > dy / 8) return 0;
    if (g.lg(0, 0) < dx / 6 || g.rg(W, 0) < dx / 6 || g.lg(0, H) < dx / 6 || g.rg(W, H) < dx / 6) return 0;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (h.y_min > dy / 4 || h.y_max < 3 * dy / 4) return 0;
    // Narrower than an O, or marked inside with a dot or a stroke (mono fonts).
    const bool marked = g.col_g(dx / 2) >= 3 && g.col_g(dx / 2 - 1) >= 3;
    return digit_certainty(g, 10 * dx < 7 * dy || marked ? 100 : 96);
}

}  // namespace

int recog_digits(glyph_context* context) {
    static const shape_test kDigits[] = {{'5', five},  {'1', one},   {'2', two},   {'3', three}, {'4', four},
                                         {'6', six},   {'7', seven}, {'8', eight}, {'9', nine},  {'0', zero}};
    return offer_each(glyph_probe(context), kDigits);
}
