// Recognizer group 32: the digits, tested in the order 5 1 2 3 4 6 7 8 9 0.
#include <cstdlib>
#include <utility>

#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// Digits stand on the base line and reach cap height.
int digit_certainty(const glyph_context* g, int v) {
    if (has_lines(g) && !g->has_ascender) soften(&v, 90);
    if (g->has_descender) soften(&v, 96);
    return v;
}

// Some row in r0 .. r1 whose light run from the left (or right) edge is at most len.
bool left_reaches(const glyph_context* g, int r0, int r1, int len) {
    for (int r = r0; r <= r1; r++)
        if (lg(g, 0, r) <= len) return true;
    return false;
}
bool right_reaches(const glyph_context* g, int r0, int r1, int len) {
    for (int r = r0; r <= r1; r++)
        if (rg(g, g->dx - 1, r) <= len) return true;
    return false;
}

// Three strokes stacked in the middle column (or the one right of it): 2, 3, 5.
bool three_stacked(const glyph_context* g) { return col_g(g, g->dx / 2) == 3 || col_g(g, g->dx / 2 + 1) == 3; }

int five(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 6 || g->holes.count > 0 || !three_stacked(g)) return 0;
    if (!right_reaches(g, 0, dy / 10 + 1, dx / 5)) return 0;       // flat top bar to the right
    // Nothing hangs from the bar's right end (the upper end of an S curls down there), and
    // the bar starts at the stem, which may lean out a little.
    int bar = 0;
    while (bar <= dy / 6 && 3 * first_stroke(g, bar) < dx) bar++;
    if (bar > dy / 6) return 0;
    const int under_bar = bar + kdg(g, dx / 2, bar);
    if (under_bar >= dy / 3 || 2 * rg(g, W, under_bar) <= dx) return 0;
    if (lg(g, 0, dy / 4) + dx / 4 < lg(g, 0, bar)) return 0;
    if (lg(g, 0, dy / 4) > dx / 3 || rg(g, W, dy / 4) < dx / 2) return 0;  // left stem only
    if (rg(g, W, 2 * dy / 3) > dx / 5 || lg(g, 0, 2 * dy / 3) < dx / 2) return 0;  // bowl open left
    if (!left_reaches(g, 3 * dy / 4, H, dx / 4)) return 0;
    return digit_certainty(g, 100);
}

// A flag's tip hanging free left of the stem in the upper quarter.
bool flag_tip(const glyph_context* g, int stem_left) {
    int leftmost = g->dx;
    for (int r = 0; r <= g->dy / 4; r++) {
        const int l = lg(g, 0, r);
        if (r > 0 && row_g(g, r) == 2 && l + 1 < stem_left && l < leftmost && crg(g, stem_left, r, g->dx - 1, r) == 1)
            return true;
        if (l < leftmost) leftmost = l;
    }
    return false;
}

int one(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    if (dy <= 6 || g->holes.count > 0 || g->box->dots > 0) return 0;
    const int mid = 2 * dy / 3, left = lg(g, 0, mid), width = first_stroke(g, mid);
    for (int r = dy / 3; r <= H - dy / 5; r++)
        if (row_g(g, r) != 1 || abs(lg(g, 0, r) - left) > 1 || abs(first_stroke(g, r) - width) > 1) return 0;
    if (3 * width > dy || ink_g(g, left + width + 1, dx - 1, dy / 8, H - dy / 5)) return 0;
    // The flag: ink left of the stem that reaches well below the top.
    int depth = -1;
    for (int r = 0; r < dy / 2; r++)
        if (left >= 2 && ink_g(g, 0, left - 2, r, r)) depth = r;
    if (depth > dy / 2 - 1 || depth < 2) return 0;
    if (depth < dy / 8 + 1 && !flag_tip(g, left)) return 0;
    // The flag slants: its lower end reaches further left than its top (a bar does not).
    if (lg(g, 0, depth) + 1 >= lg(g, 0, 0)) return 0;
    if (ink_g(g, 0, left - 2, dy / 3, H - dy / 5)) return 0;
    return digit_certainty(g, 100);
}

int two(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 6 || g->holes.count > 0 || 3 * dx < dy) return 0;
    int base = -1;
    for (int r = H; r >= H - dy / 6 && base < 0; r--)
        if (lg(g, 0, r) <= dx / 6 && lg(g, 0, r) + first_stroke(g, r) >= W - dx / 6) base = r;
    if (base < 0) return 0;
    if (dg(g, dx / 2, 0) > dy / 8 || lg(g, 0, 0) < dx / 8) return 0;
    if (rg(g, W, 0) <= dx / 8 && rg(g, W, 1) <= dx / 8) return 0;  // a square top-right corner: Z
    if (!right_reaches(g, dy / 8, dy / 3, dx / 6)) return 0;
    if (lg(g, 0, dy / 2) < dx / 3 || rg(g, W, 2 * dy / 3) < dx / 3 || lg(g, 0, 2 * dy / 5) < dx / 4) return 0;
    if (row_g(g, 3 * dy / 5) != 1) return 0;
    return digit_certainty(g, 100);
}

int three(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 6 || g->holes.count > 0 || !three_stacked(g)) return 0;
    if (rg(g, W, dy / 4) > dx / 5 || rg(g, W, 3 * dy / 4) > dx / 5) return 0;
    if (lg(g, 0, dy / 2) < dx / 4 || lg(g, 0, dy / 3) < dx / 2 || lg(g, 0, 2 * dy / 3) < dx / 2) return 0;
    if (!left_reaches(g, 0, dy / 4, dx / 4) || !left_reaches(g, 3 * dy / 4, H, dx / 4)) return 0;
    return digit_certainty(g, 100);
}

int four(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 6 || g->holes.count > 1) return 0;
    int bar = -1;
    for (int r = dy / 2; r <= 5 * dy / 6 && bar < 0; r++)
        if (row_g(g, r) == 1 && lg(g, 0, r) <= dx / 6 && rg(g, W, r) <= dx / 5) bar = r;
    if (bar < 0) return 0;
    const int below = bar + kdg(g, 0 + lg(g, 0, bar), bar);
    int rows = 0;
    for (int r = below + 1; r <= H - dy / 10; r++, rows++)
        if (row_g(g, r) != 1 || lg(g, 0, r) < dx / 4) return 0;
    if (rows < 1 || lg(g, 0, 0) < dx / 3) return 0;
    if (lg(g, 0, dy / 4) <= lg(g, 0, bar - 2)) return 0;  // the diagonal runs down to the left
    if (rg(g, W, dy / 6) > rg(g, W, bar - 2) + dx / 16 + 1) return 0;  // upright stem, not the leg of an A
    return digit_certainty(g, g->holes.count == 1 ? 100 : 98);
}

int six(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1;
    if (dx <= 3 || dy <= 6 || g->holes.count != 1) return 0;
    const hole_list::hole& h = g->holes.entries[0];
    if (h.y_min < dy / 3 || h.y_max < 2 * dy / 3) return 0;
    if (rg(g, W, dy / 3) < dx / 3 || lg(g, 0, dy / 2) > dx / 6 || lg(g, 0, 0) < dx / 4) return 0;
    if (!ink_g(g, dx / 3, W, 0, dy / 8) || rg(g, W, 3 * dy / 4) > dx / 6) return 0;
    if (row_g(g, dy - 1) != 1) return 0;  // a round foot, no tail as in &
    const int quarter = (h.y_max - h.y_min) / 4;
    for (int r = h.y_min + quarter; r <= h.y_max - quarter; r++)
        if (row_g(g, r) > 2) return 0;  // nothing crosses the bowl
    return digit_certainty(g, 100);
}

int seven(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 2 || dy <= 4 || g->holes.count > 1) return 0;
    if (dg(g, dx / 2, 0) > dy / 8 || row_g(g, 3 * dy / 4) != 1) return 0;
    int bar = 0, end = -1;
    for (int r = 0; r < dy / 2 && end < 0; r++) {
        const int a = lg(g, 0, r);
        if (bar > 0 && a > dx / 4) end = r;
        else if (klg(g, a, r) > bar) bar = klg(g, a, r);
    }
    if (bar < dx / 4 || end < 0) return 0;
    if (bar < 2 * first_stroke(g, dy / 2)) return 0;
    int widest = -1;
    for (int r = end + dy / 16; r <= H; r++) {
        if (row_g(g, r) != 1 || rg(g, W, r) < widest - 1) return 0;
        if (rg(g, W, r) > widest) widest = rg(g, W, r);
    }
    if (widest < dx / 3) return 0;
    const int top = dg(g, W, 0), c = top + dy / 16 + kdg(g, W, top);
    if (c < dy / 2) {
        if (c < rg(g, W, c)) return 0;
    } else if (!(lg(g, 0, c) <= dx / 4 || lg(g, 0, c) > rg(g, W, c) + dx / 16)) {
        return 0;
    }
    int v = dx / 8 + rg(g, W, 3 * dy / 8) < lg(g, 0, 3 * dy / 8) ? 100 : 98;
    if (row_g(g, dy / 4) == 1 && lg(g, 0, dy / 4) < dx / 2) soften(&v, 96);
    const char_box* b = g->box;
    if (b->m3 != 0) {
        if (dy < b->m3 - b->m2) soften(&v, 99);
        if (2 * dy < b->m3 - b->m2) soften(&v, 96);
    }
    if (3 * dx < dy) soften(&v, 99);
    if (g->has_descender) soften(&v, 99);
    if (!g->has_ascender) soften(&v, 99);
    return v;
}

int eight(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy;
    if (dx <= 3 || dy <= 6 || g->holes.count != 2) return 0;
    const hole_list::hole* a = &g->holes.entries[0];
    const hole_list::hole* b = &g->holes.entries[1];
    if (a->y_min > b->y_min) std::swap(a, b);
    // Not a $: the top is an arc, not the stub of a bar.
    if (4 * first_stroke(g, 0) < dx && 4 * first_stroke(g, dy - 1) < dx) return 0;
    if (stroke_top_to_bottom(g)) return 0;
    if (a->y_max >= b->y_min || a->x_max < dx / 3 || b->x_max < dx / 3 || a->x_min > 2 * dx / 3 || b->x_min > 2 * dx / 3)
        return 0;
    // A round foot in the middle, no tail as in &.
    if (row_g(g, dy - 1) != 1 || abs(lg(g, 0, dy - 1) - rg(g, dx - 1, dy - 1)) > dx / 4) return 0;
    // A waist between the loops on the left side: not the straight back of B.
    const int waist = (a->y_max + b->y_min) / 2;
    if (lg(g, 0, waist) <= lg(g, 0, (b->y_min + b->y_max) / 2) + dx / 16) return 0;
    return digit_certainty(g, 100);
}

int nine(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 6 || g->holes.count != 1 || (has_lines(g) && g->has_descender)) return 0;
    const hole_list::hole& h = g->holes.entries[0];
    if (h.y_min > dy / 3 || h.y_max > 2 * dy / 3) return 0;
    if (lg(g, 0, 2 * dy / 3) < dx / 3 || rg(g, W, dy / 2) > dx / 6 || lg(g, 0, h.y_min + (h.y_max - h.y_min) / 2) > dx / 6)
        return 0;
    if (!ink_g(g, 0, dx / 2, H - dy / 8, H) || rg(g, W, 0) < dx / 8) return 0;
    return digit_certainty(g, 100);
}

int zero(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 2 || dy <= 5 || g->holes.count < 1 || g->holes.count > 2) return 0;
    if (has_lines(g) && !g->has_ascender) return 0;
    if (5 * dx >= 4 * dy) return 0;
    if (lg(g, 0, dy / 2) > dx / 6 || rg(g, W, dy / 2) > dx / 6) return 0;
    if (dg(g, dx / 2, 0) > dy / 8 || ug(g, dx / 2, H) > dy / 8) return 0;
    if (lg(g, 0, 0) < dx / 6 || rg(g, W, 0) < dx / 6 || lg(g, 0, H) < dx / 6 || rg(g, W, H) < dx / 6) return 0;
    const hole_list::hole& h = g->holes.entries[0];
    if (h.y_min > dy / 4 || h.y_max < 3 * dy / 4) return 0;
    // Narrower than an O, or marked inside with a dot or a stroke (mono fonts).
    const bool marked = col_g(g, dx / 2) >= 3 && col_g(g, dx / 2 - 1) >= 3;
    return digit_certainty(g, 10 * dx < 7 * dy || marked ? 100 : 96);
}

}  // namespace

int recog_digits(glyph_context* ctx) {
    offer(ctx, '5', five(ctx));
    offer(ctx, '1', one(ctx));
    offer(ctx, '2', two(ctx));
    offer(ctx, '3', three(ctx));
    offer(ctx, '4', four(ctx));
    offer(ctx, '6', six(ctx));
    offer(ctx, '7', seven(ctx));
    offer(ctx, '8', eight(ctx));
    offer(ctx, '9', nine(ctx));
    return offer(ctx, '0', zero(ctx));
}
