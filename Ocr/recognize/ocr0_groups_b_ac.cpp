// Recognizer groups 18 (A, a, Ą) and 19 (G, C, c).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// A: two legs spreading from a narrow apex, joined by a bar, over rows 0 .. h-1 of the
// glyph (h < dy leaves out an ogonek below the base line). The certainty, 0 when not.
int a_upper_shape(const glyph_probe& g, int h) {
    const int dx = g.dx, W = dx - 1, H = h - 1;
    if (dx < g.floor_cols(kStemPartsFloor) || h < g.floor_rows(kStemPartsFloor)) return 0;
    // Apex: ink near the middle of the top row, light at both top corners.
    if (g.lg(0, 0) < dx / 4 || g.rg(W, 0) < dx / 4 || !g.ink_g(dx / 3, W - dx / 3, 0, 0)) return 0;
    // Feet at both bottom corners, two runs at the foot.
    if (g.lg(0, H) > dx / 6 || g.rg(W, H) > dx / 6) return 0;
    if (g.crg(0, H, W, H) < 2 || g.crg(0, H - h / 8, W, H - h / 8) != 2) return 0;
    // Both sides spread downwards.
    const int q1 = h / 4, q2 = h / 2, q3 = 3 * h / 4;
    if (!(g.lg(0, q1) > g.lg(0, q2) && g.lg(0, q2) > g.lg(0, q3))) return 0;
    if (!(g.rg(W, q1) > g.rg(W, q2) && g.rg(W, q2) > g.rg(W, q3))) return 0;
    // Bar: a row in the lower two thirds crossing once over most of the inner width, with
    // two legs below it.
    int bar = -1;
    for (int r = h / 3; r < H - h / 8 && bar < 0; r++)
        if (g.crg(0, r, W, r) == 1 && g.klg(g.lg(0, r), r) >= dx / 2) bar = r;
    if (bar < 0) return 0;
    if (g.crg(0, (bar + H) / 2 + 1, W, (bar + H) / 2 + 1) != 2) return 0;
    // Legs apart at mid-height: two runs.
    if (g.crg(0, q2 - h / 16, W, q2 - h / 16) != 2 && bar > q2) return 0;
    int v = 100;
    if (g.holes() == 0) soften(&v, 95);  // an open or filled top is unusual
    if (abs(g.lg(0, q2) - g.rg(W, q2)) > dx / 6 + 1) soften(&v, 96);
    if (!g.asc()) soften(&v, g.has_lines() ? 90 : 98);
    return v;
}

// First 'a': a closed bowl below a hook, with a stem on the right.
int a_hooked(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const int x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1, xm = x0 + dx / 2, ym = y0 + dy / 2;
    const pixel_map* page = g.P;
    if (g.below(kTwoStrokeFloor) || g.holes() > 2) return 0;
    if (!g.ink_p(x0, xm, y1 - dy / 3, y1 - dy / 3)) return 0;
    if (!g.ink_p(x1 - dx / 3, x1, y0 + dy / 3, y0 + dy / 3) || !g.ink_p(x1 - dx / 3, x1, y0 + dy / 4, y0 + dy / 4))
        return 0;
    if (!g.ink_p(xm, xm, y1 - dy / 3, y1) || !g.ink_p(xm, xm, y0, y0 + dy / 3)) return 0;
    if (!g.ink_p(x0 + dx / 3, x1 - dx / 3, y0, y0)) return 0;
    if (!g.ink_p(x0 + dx / 4, x1 - dx / 2, y1, y1) && !g.ink_p(x0 + dx / 4, x1 - dx / 3, y1 - 1, y1 - 1)) return 0;
    if (!g.ink_p(x0, x0, ym, y1) && !g.ink_p(x0 + dx / 8, x0 + dx / 8, ym, y1)) return 0;
    if (g.dg(3 * dx / 8, 0) > 3 * dy / 16) return 0;
    if (g.row_g(dy / 4) >= 3 && g.row_g(dy / 4 + 1) > 2) return 0;
    int three = 0;
    for (int c = dx / 4; c < dx - dx / 4; c++) {
        if (g.dg(c, 0) > dy / 2 || g.ug(c, H) > dy / 2) return 0;
        if (g.col_g(c) == 3) three++;
    }
    if (three < dx / 8 + 1) return 0;
    bool hook = false;
    for (int k = dy / 8 + 1; k < 3 * dy / 4 && !hook; k++)
        if (2 * g.lg(0, k) > g.lg(0, dy / 8) + g.lg(0, 3 * dy / 4) + 1) hook = true;
    if (!hook) return 0;
    bool stem = false;
    for (int c = 3 * dx / 4; c <= W && !stem; c++)
        if (g.kdg(c, dy / 4, dy / 2) > dy / 4) stem = true;
    if (!stem) return 0;
    int v = 96;
    if (g.holes() == 1) {
        if (num_hole(x0, x1, y0 + dy / 3, y1, page, g.cs, nullptr) != 1) return 0;
        v = 100;
    }
    if (num_hole(x0, x1, y0, y1 - dy / 3, page, g.cs, nullptr) > 0) {
        if (g.first_stroke(dy / 4) < dx / 4 + 1) return 0;
        int j = dy / 4;
        while (j < dy / 2 - 1 && g.row_g(j) == 2) j++;
        if (g.lg(0, dy / 4) + g.first_stroke(dy / 4) < g.lg(0, j - 1) + g.first_stroke(j - 1)) return 0;
    }
    if (g.mirror_symmetric()) return 0;
    if (!g.asc()) {
        if (g.desc()) soften(&v, 96);
        return v;
    }
    if (g.dg(dx / 4, 0) > dy / 4) return 0;
    soften(&v, 96);
    if (g.desc()) soften(&v, 96);
    return v;
}

// Second 'a': the round form, a bowl with the stem on its right.
int a_round(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const int x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1, xm = x0 + dx / 2, ym = y0 + dy / 2;
    const pixel_map* page = g.P;
    if (g.below(kCornerFloor) || g.holes() > 2) return 0;
    // Entry gate: an outline as round on the right as on the left in every row is an o;
    // the stem of an a is straight.
    bool mirrored_sides = true;
    for (int r = 0; r < dy && mirrored_sides; r++) mirrored_sides = abs(g.lg(0, r) - g.rg(W, r)) <= kEdgeJitter;
    if (mirrored_sides) return 0;
    if (!g.ink_p(x0, xm, ym, ym) || !g.ink_p(x1 - dx / 2, x1, ym, ym)) return 0;
    if (!g.ink_p(xm, xm, y1 - dy / 2, y1) || !g.ink_p(xm, xm, y0, ym)) return 0;
    if (!g.ink_p(x0 + dx / 3, x0 + dx / 3, y0, ym)) return 0;
    const int q = g.dg(dx / 2, 0);
    if (q > dy / 4) return 0;
    const int r0 = g.kdg(dx / 2, q);
    if (q + r0 > dy / 2 || g.dg(dx / 2, q + r0) < dy / 4) return 0;
    if (pixel_at(page, x0, y1) < g.cs || g.crp(xm, y0, xm, y1) != 2) return 0;
    if (g.crp(x0 + dx / 3, y0, x1 - dx / 3, y0) != 1 && g.crp(x0 + dx / 3, y0 + 1, x1 - dx / 3, y0 + 1) != 1)
        return 0;
    const int r = g.ug(dx / 2, H);
    if (r > dy / 3) return 0;
    const int x = g.kug(dx / 2, H - r);
    int v;
    if (g.crp(xm - 1, y1, x1, y1) > 1 || g.crp(xm - 1, y1 - r, x1, y1 - r) > 1 ||
        g.crp(xm - 1, y1 - r - x, x1, y1 - r - x) > 1)
        v = 100;
    else if (g.lg(0, H - dy / 16) < 4 * g.rg(W, H - dy / 16))
        return 0;
    else
        v = 98;
    if (g.crp(x0, ym, x1, ym) <= 1 || g.crp(x0, y0 + dy / 3, x1, y0 + dy / 3) <= 1) return 0;
    if (g.crp(x0, y0 + dy / 3, x0, y1 - dy / 4) != 1 && g.crp(x0 + 1, y0 + dy / 3, x0 + 1, y1 - dy / 4) != 1) return 0;
    if (g.holes() != 1 && num_hole(x0, x1 - 2, y0, y1, page, g.cs, nullptr) != 1) return 0;
    if (num_hole(x0, x1, y0 + dy / 3, y1 - 1, page, g.cs, nullptr) != 0 || g.lg(0, 2) >= g.lg(0, 0)) return 0;
    if (g.rg(W, H) > dx / 4 && g.rg(W, H - 1) > (dx + 4) / 8) soften(&v, 97);
    if (abs(g.rg(W, H - dy / 4) - g.rg(W, dy / 4)) > dx / 4) return 0;
    for (int c = dx / 4; c < dx - dx / 4; c++)
        if (g.dg(c, 0) > dy / 2 || g.ug(c, H) > dy / 2) return 0;
    if (g.ug(dx / 2, H) > dy / 4) return 0;
    if (g.crp(x0, y1, x1, y1) == 1 && g.crp(x0, y0, x1, y0) == 1 && g.dg(W, 0) > dy / 4 && g.ug(W, H) > dy / 4)
        return 0;
    if (g.asc()) soften(&v, 98);
    if (g.desc()) soften(&v, 98);
    return v;
}

}  // namespace

int recog_A_a(glyph_context* context) {
    const glyph_probe g(context);
    const char_box* b = g.box;
    if (!g.below(kStemPartsFloor) && g.holes() <= 1 && !g.desc()) g.offer('A', a_upper_shape(g, g.dy));
    g.offer('a', a_hooked(g));
    g.offer('a', a_round(g));
    // Ą: an A standing on the base line with a hook hanging below it on the right. The A
    // ends with its left foot, near the base line; below it only the hook.
    if (g.desc() && b->m3 > g.y0 && b->m3 < g.y1 && g.holes() <= 1) {
        int foot = b->m3 - g.y0 + g.dy / 8;
        if (foot > g.dy - 1) foot = g.dy - 1;
        while (foot > g.dy / 2 && g.lg(0, foot) > g.dx / 6) foot--;
        if (foot > g.dy / 2 && foot < g.dy - 2 && !g.ink_g(0, g.dx / 2 - 1, foot + 1, g.dy - 1)) {
            int v = a_upper_shape(g, foot + 1);
            soften(&v, 98);
            g.offer(0x0104, v);
        }
    }
    return g.box->c;
}

namespace {

// Inner corner of a hooked end: a light pixel with dark right, upper and upper-right
// neighbours, in columns c0 .. c1 and rows r0 .. r1 of the glyph.
bool inner_corner(const glyph_probe& g, int c0, int c1, int r0, int r1) {
    for (int c = c0; c <= c1; c++)
        for (int r = r0 > 1 ? r0 : 1; r <= r1; r++)
            if (!g.dark_g(c, r) && g.dark_g(c + 1, r) && g.dark_g(c + 1, r - 1) && g.dark_g(c, r - 1)) return true;
    return false;
}

// G: a C whose lower arm turns into a right stem below a gap in the upper right.
int g_capital(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kWideTallFloor) || g.holes() > 0) return 0;
    if (g.has_lines() && !g.asc()) return 0;
    const int mid = g.lg(0, dy / 2);
    if (mid > dx / 8 + 1 || g.lg(0, 0) <= mid || g.lg(0, H) <= mid) return 0;
    if (g.lg(0, dy / 6) <= mid || g.lg(0, H - dy / 6) <= mid) return 0;  // a round back, no stem
    if (g.dg(dx / 2, 0) > dy / 8 || g.ug(dx / 2, H) > dy / 8) return 0;
    // The opening in the upper right half.
    int gap = -1;
    for (int r = dy / 5; r <= dy / 2 && gap < 0; r++) {
        const int inner = g.lg(0, r) + g.first_stroke(r);
        if (inner < dx / 2 && !g.ink_g(inner, W, r, r)) gap = r;
    }
    if (gap < 0) return 0;
    // A right stem below it: ink near the right edge in the lower rows, two runs there.
    for (int r = 5 * dy / 8; r <= 7 * dy / 8; r++)
        if (g.rg(W, r) > dx / 6) return 0;
    if (g.row_g(5 * dy / 8) != 2) return 0;
    // Its top is the bar or the stem's end, below the opening.
    int top = gap;
    while (top < H && g.rg(W, top) > dx / 6) top++;
    if (top > 3 * dy / 4) return 0;
    int v = 100;
    // The stem starts with a bar or a flat serif reaching inwards; the lower arm of a C
    // can come just as close to the right edge, but ends in a tip as narrow as the stroke.
    int top_width = 0;
    for (int r = top; r <= top + 2 && r <= H; r++) top_width = std::max(top_width, g.krg(W - g.rg(W, r), r));
    if (4 * top_width < dx) soften(&v, 95);
    if (g.lg(0, 2) >= g.lg(0, 0)) soften(&v, 96);
    if (!g.has_lines()) soften(&v, 98);
    if (g.desc()) soften(&v, 96);
    return v;
}

// c and C: a round back with an opening on the right. The certainty; -1 when the shape
// fails, -2 when it turns out to be a G (k(r) below is first_stroke(r)).
int c_open_shape(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const int x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1, xm = x0 + dx / 2;
    if (g.below(kSpeckFloor) || g.holes() > 1) return -1;
    if (!g.ink_p(x0, x0 + dx / 3, y0 + dy / 2, y0 + dy / 2)) return -1;
    if (!g.ink_p(xm, xm, y1 - dy / 3, y1) || !g.ink_p(xm, xm, y0, y0 + dy / 3)) return -1;
    if (g.crp(x0, (y0 + y1) / 2, (x0 + x1) / 2, (y0 + y1) / 2) > 1) return -1;
    int i = -1;
    for (int r = y0 + dy / 4; r < y0 + 3 * dy / 4 && i < 0; r++)
        if (!g.ink_p(xm, x1, r, r)) i = r;
    if (i < 0) return -1;
    const int k2 = g.first_stroke(dy / 2);
    if (k2 > dx / 2) return -1;
    if (g.dp(xm, i, dy) + i - 1 < y0 + 5 * dy / 8 - k2 / 2) return -1;
    const int ta = i - g.up(xm, i) + 1, tb = i - g.up(x0 + 5 * dx / 8, i) + 1;
    const int t = ta < tb ? ta : tb;
    if (y0 + dy / 4 + k2 / 2 < t) return -1;
    int j = i;
    while (j < y1 - dy / 8 && !g.ink_p(xm, x1, j, j)) j++;
    if (j - i < dy / 6) return -1;
    if (g.crp(x1 - dx / 4, j - 1, x1 - dx / 4, y0) == 0) return -1;
    if (g.lp(x0, y0 + 3 * dy / 4, dx) > dx / 16 && g.crp(xm, t, x1, y1) == 0 && g.crp(xm, y1 - dy / 4, x1, y1) == 0 &&
        g.crp(x1, y1 - dy / 4, x1, y1) == 0)
        return -1;
    int v = inner_corner(g, dx / 2, W - 1, dy / 2, dy - dy / 8 - 2) ? 95 : 100;
    const int left = g.lg(0, dy / 2);
    for (int r = 0; r < dy; r++)
        if (g.lg(0, r) < left - dx / 32 - 1) return -1;
    if (!g.asc()) {
        const int o = left + k2, p = g.ug(o, dy / 2);
        const int rq = dy / 2 - p - 1, q = g.klg(o, rq), rr = g.lg(o + q, rq);
        if ((g.crg(o, 1, o, dy / 2) > 1 || g.crg(o + 1, 1, o + 1, dy / 2) > 1) &&
            (g.crg(o + q + rr - 1, 1, o + q + rr - 1, dy / 2) > 1 || g.crg(o + q + rr, 1, o + q + rr, dy / 2) > 1))
            return -1;
    }
    if (g.asc() && dy > kFineRows && 3 * dx < dy && 2 * g.lg(0, dy / 2) >= g.lg(0, dy - dy / 16 - 1) &&
        g.row_g(dy / 4) < 2)
        return -1;
    if (!g.paper_p(x0, x0, y0, y1) && !g.paper_p(x0, x1, y0, y0) && !g.paper_p(x0, x1, y1, y1) &&
        !g.ink_p(x1, x1, y0 + 1, y1 - 1))
        return -1;
    if (g.asc() && dy >= kEighthRows && (g.rg(W, dy / 2) < dx / 2 || g.rg(W, dy / 2) < 3)) {
        const int q = g.lg(0, dy / 2) + dx / 8;
        if (q < g.lg(0, 7 * dy / 8) && q < g.lg(0, dy / 8) && g.rg(W, dy - dy / 16 - 1) < g.rg(W, dy - dy / 8 - 1) &&
            g.rg(W, dy / 16) < g.rg(W, dy / 8))
            return -1;
    }
    if (g.asc()) {
        if (dy >= kFineRows && dx >= kNarrowCols && j - y0 - 1 < 9 * dy / 16 && i - y0 <= dy / 4 && g.dg(5 * dx / 8, j - y0 - 1) > 2 * dy / 8)
            return -2;  // a G after all
        if (!inner_corner(g, dx / 2, W - 1, 1, dy / 4 - 1)) soften(&v, 98);
        if (2 * dx < dy) soften(&v, 99);
    }
    if (g.rg(W, dy / 2) < 6 * dx / 8) soften(&v, 98);
    const int top = g.dg(dx / 2, 0);
    if (!(g.rg(W, dy / 16) < dx / 2 || top <= dy / 8 || top < 3 || top >= dy / 2)) return -1;
    if (dy >= 3 * dx && dy >= kBarRows) soften(&v, 99);
    if (g.ug(W, H) == 0 && g.ug(dx / 2, H) > dy / 8) soften(&v, 95);
    if (g.dg(W, 0) == 0 && top > dy / 8) soften(&v, 95);
    const int low = g.lg(0, dy - dy / 8 - 1);
    if (low >= 3 * dx / 4) soften(&v, 98);
    if (low >= (dx + 1) / 2) soften(&v, 98);
    if (g.lg(0, dy / 8) >= dx / 2) soften(&v, 98);
    if (g.desc()) soften(&v, 98);
    return v;
}

}  // namespace

int recog_G_C_c(glyph_context* context) {
    const glyph_probe g(context);
    g.offer('G', g_capital(g));
    const int v = c_open_shape(g);
    if (v == -2) return g.offer('G', 90);
    if (v > 0) g.offer(g.asc() ? 'C' : 'c', v);
    return g.box->c;
}
