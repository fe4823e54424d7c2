// Recognizer groups 18 (A, a, Ą) and 19 (G, C, c).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// A: two legs spreading from a narrow apex, joined by a bar, over rows 0 .. h-1 of the
// glyph (h < dy leaves out an ogonek below the base line). The certainty, 0 when not.
int a_upper_shape(const glyph_context* g, int h) {
    const int dx = g->dx, W = dx - 1, H = h - 1;
    if (dx <= 3 || h <= 5) return 0;
    // Apex: ink near the middle of the top row, light at both top corners.
    if (lg(g, 0, 0) < dx / 4 || rg(g, W, 0) < dx / 4 || !ink_g(g, dx / 3, W - dx / 3, 0, 0)) return 0;
    // Feet at both bottom corners, two runs at the foot.
    if (lg(g, 0, H) > dx / 6 || rg(g, W, H) > dx / 6) return 0;
    if (crg(g, 0, H, W, H) < 2 || crg(g, 0, H - h / 8, W, H - h / 8) != 2) return 0;
    // Both sides spread downwards.
    const int q1 = h / 4, q2 = h / 2, q3 = 3 * h / 4;
    if (!(lg(g, 0, q1) > lg(g, 0, q2) && lg(g, 0, q2) > lg(g, 0, q3))) return 0;
    if (!(rg(g, W, q1) > rg(g, W, q2) && rg(g, W, q2) > rg(g, W, q3))) return 0;
    // Bar: a row in the lower two thirds crossing once over most of the inner width, with
    // two legs below it.
    int bar = -1;
    for (int r = h / 3; r < H - h / 8 && bar < 0; r++)
        if (crg(g, 0, r, W, r) == 1 && klg(g, lg(g, 0, r), r) >= dx / 2) bar = r;
    if (bar < 0) return 0;
    if (crg(g, 0, (bar + H) / 2 + 1, W, (bar + H) / 2 + 1) != 2) return 0;
    // Legs apart at mid-height: two runs.
    if (crg(g, 0, q2 - h / 16, W, q2 - h / 16) != 2 && bar > q2) return 0;
    int v = 100;
    if (g->holes.count == 0) soften(&v, 95);  // an open or filled top is unusual
    if (abs(lg(g, 0, q2) - rg(g, W, q2)) > dx / 6 + 1) soften(&v, 96);
    if (!tall(g)) soften(&v, has_lines(g) ? 90 : 98);
    return v;
}

// First 'a': a closed bowl below a hook, with a stem on the right.
int a_hooked(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    const int x0 = g->x0, x1 = g->x1, y0 = g->y0, y1 = g->y1, xm = x0 + dx / 2, ym = y0 + dy / 2;
    const pixel_map* page = g->page;
    if (dx <= 2 || dy <= 3 || g->holes.count > 2) return 0;
    if (!ink_p(g, x0, xm, y1 - dy / 3, y1 - dy / 3)) return 0;
    if (!ink_p(g, x1 - dx / 3, x1, y0 + dy / 3, y0 + dy / 3) || !ink_p(g, x1 - dx / 3, x1, y0 + dy / 4, y0 + dy / 4))
        return 0;
    if (!ink_p(g, xm, xm, y1 - dy / 3, y1) || !ink_p(g, xm, xm, y0, y0 + dy / 3)) return 0;
    if (!ink_p(g, x0 + dx / 3, x1 - dx / 3, y0, y0)) return 0;
    if (!ink_p(g, x0 + dx / 4, x1 - dx / 2, y1, y1) && !ink_p(g, x0 + dx / 4, x1 - dx / 3, y1 - 1, y1 - 1)) return 0;
    if (!ink_p(g, x0, x0, ym, y1) && !ink_p(g, x0 + dx / 8, x0 + dx / 8, ym, y1)) return 0;
    if (dg(g, 3 * dx / 8, 0) > 3 * dy / 16) return 0;
    if (row_g(g, dy / 4) >= 3 && row_g(g, dy / 4 + 1) > 2) return 0;
    int three = 0;
    for (int c = dx / 4; c < dx - dx / 4; c++) {
        if (dg(g, c, 0) > dy / 2 || ug(g, c, H) > dy / 2) return 0;
        if (col_g(g, c) == 3) three++;
    }
    if (three < dx / 8 + 1) return 0;
    bool hook = false;
    for (int k = dy / 8 + 1; k < 3 * dy / 4 && !hook; k++)
        if (2 * lg(g, 0, k) > lg(g, 0, dy / 8) + lg(g, 0, 3 * dy / 4) + 1) hook = true;
    if (!hook) return 0;
    bool stem = false;
    for (int c = 3 * dx / 4; c <= W && !stem; c++)
        if (kdg(g, c, dy / 4, dy / 2) > dy / 4) stem = true;
    if (!stem) return 0;
    int v = 96;
    if (g->holes.count == 1) {
        if (num_hole(x0, x1, y0 + dy / 3, y1, page, g->cs, nullptr) != 1) return 0;
        v = 100;
    }
    if (num_hole(x0, x1, y0, y1 - dy / 3, page, g->cs, nullptr) > 0) {
        if (first_stroke(g, dy / 4) < dx / 4 + 1) return 0;
        int j = dy / 4;
        while (j < dy / 2 - 1 && row_g(g, j) == 2) j++;
        if (lg(g, 0, dy / 4) + first_stroke(g, dy / 4) < lg(g, 0, j - 1) + first_stroke(g, j - 1)) return 0;
    }
    if (mirror_symmetric(g)) return 0;
    if (!g->has_ascender) {
        if (g->has_descender) soften(&v, 96);
        return v;
    }
    if (dg(g, dx / 4, 0) > dy / 4) return 0;
    soften(&v, 96);
    if (g->has_descender) soften(&v, 96);
    return v;
}

// Second 'a': the round form, a bowl with the stem on its right.
int a_round(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    const int x0 = g->x0, x1 = g->x1, y0 = g->y0, y1 = g->y1, xm = x0 + dx / 2, ym = y0 + dy / 2;
    const pixel_map* page = g->page;
    if (dx <= 2 || dx == 3 || dy <= 3 || g->holes.count > 2) return 0;
    // Entry gate: an outline as round on the right as on the left in every row is an o;
    // the stem of an a is straight.
    bool mirrored_sides = true;
    for (int r = 0; r < dy && mirrored_sides; r++) mirrored_sides = abs(lg(g, 0, r) - rg(g, W, r)) <= 1;
    if (mirrored_sides) return 0;
    if (!ink_p(g, x0, xm, ym, ym) || !ink_p(g, x1 - dx / 2, x1, ym, ym)) return 0;
    if (!ink_p(g, xm, xm, y1 - dy / 2, y1) || !ink_p(g, xm, xm, y0, ym)) return 0;
    if (!ink_p(g, x0 + dx / 3, x0 + dx / 3, y0, ym)) return 0;
    const int q = dg(g, dx / 2, 0);
    if (q > dy / 4) return 0;
    const int r0 = kdg(g, dx / 2, q);
    if (q + r0 > dy / 2 || dg(g, dx / 2, q + r0) < dy / 4) return 0;
    if (pixel_at(page, x0, y1) < g->cs || crp(g, xm, y0, xm, y1) != 2) return 0;
    if (crp(g, x0 + dx / 3, y0, x1 - dx / 3, y0) != 1 && crp(g, x0 + dx / 3, y0 + 1, x1 - dx / 3, y0 + 1) != 1)
        return 0;
    const int r = ug(g, dx / 2, H);
    if (r > dy / 3) return 0;
    const int x = kug(g, dx / 2, H - r);
    int v;
    if (crp(g, xm - 1, y1, x1, y1) > 1 || crp(g, xm - 1, y1 - r, x1, y1 - r) > 1 ||
        crp(g, xm - 1, y1 - r - x, x1, y1 - r - x) > 1)
        v = 100;
    else if (lg(g, 0, H - dy / 16) < 4 * rg(g, W, H - dy / 16))
        return 0;
    else
        v = 98;
    if (crp(g, x0, ym, x1, ym) <= 1 || crp(g, x0, y0 + dy / 3, x1, y0 + dy / 3) <= 1) return 0;
    if (crp(g, x0, y0 + dy / 3, x0, y1 - dy / 4) != 1 && crp(g, x0 + 1, y0 + dy / 3, x0 + 1, y1 - dy / 4) != 1) return 0;
    if (g->holes.count != 1 && num_hole(x0, x1 - 2, y0, y1, page, g->cs, nullptr) != 1) return 0;
    if (num_hole(x0, x1, y0 + dy / 3, y1 - 1, page, g->cs, nullptr) != 0 || lg(g, 0, 2) >= lg(g, 0, 0)) return 0;
    if (rg(g, W, H) > dx / 4 && rg(g, W, H - 1) > (dx + 4) / 8) soften(&v, 97);
    if (abs(rg(g, W, H - dy / 4) - rg(g, W, dy / 4)) > dx / 4) return 0;
    for (int c = dx / 4; c < dx - dx / 4; c++)
        if (dg(g, c, 0) > dy / 2 || ug(g, c, H) > dy / 2) return 0;
    if (ug(g, dx / 2, H) > dy / 4) return 0;
    if (crp(g, x0, y1, x1, y1) == 1 && crp(g, x0, y0, x1, y0) == 1 && dg(g, W, 0) > dy / 4 && ug(g, W, H) > dy / 4)
        return 0;
    if (g->has_ascender) soften(&v, 98);
    if (g->has_descender) soften(&v, 98);
    return v;
}

}  // namespace

int recog_A_a(glyph_context* ctx) {
    const char_box* b = ctx->box;
    if (ctx->dx > 3 && ctx->dy > 5 && ctx->holes.count <= 1 && !ctx->has_descender)
        offer(ctx, 'A', a_upper_shape(ctx, ctx->dy));
    offer(ctx, 'a', a_hooked(ctx));
    offer(ctx, 'a', a_round(ctx));
    // Ą: an A standing on the base line with a hook hanging below it on the right. The A
    // ends with its left foot, near the base line; below it only the hook.
    if (ctx->has_descender && b->m3 > ctx->y0 && b->m3 < ctx->y1 && ctx->holes.count <= 1) {
        int foot = b->m3 - ctx->y0 + ctx->dy / 8;
        if (foot > ctx->dy - 1) foot = ctx->dy - 1;
        while (foot > ctx->dy / 2 && lg(ctx, 0, foot) > ctx->dx / 6) foot--;
        if (foot > ctx->dy / 2 && foot < ctx->dy - 2 && !ink_g(ctx, 0, ctx->dx / 2 - 1, foot + 1, ctx->dy - 1)) {
            int v = a_upper_shape(ctx, foot + 1);
            soften(&v, 98);
            offer(ctx, 0x0104, v);
        }
    }
    return ctx->box->c;
}

namespace {

// Inner corner of a hooked end: a light pixel with dark right, upper and upper-right
// neighbours, in columns c0 .. c1 and rows r0 .. r1 of the glyph.
bool inner_corner(const glyph_context* g, int c0, int c1, int r0, int r1) {
    for (int c = c0; c <= c1; c++)
        for (int r = r0 > 1 ? r0 : 1; r <= r1; r++)
            if (!dark_g(g, c, r) && dark_g(g, c + 1, r) && dark_g(g, c + 1, r - 1) && dark_g(g, c, r - 1)) return true;
    return false;
}

// G: a C whose lower arm turns into a right stem below a gap in the upper right.
int g_capital(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 4 || dy <= 7 || g->holes.count > 0) return 0;
    if (has_lines(g) && !tall(g)) return 0;
    const int mid = lg(g, 0, dy / 2);
    if (mid > dx / 8 + 1 || lg(g, 0, 0) <= mid || lg(g, 0, H) <= mid) return 0;
    if (lg(g, 0, dy / 6) <= mid || lg(g, 0, H - dy / 6) <= mid) return 0;  // a round back, no stem
    if (dg(g, dx / 2, 0) > dy / 8 || ug(g, dx / 2, H) > dy / 8) return 0;
    // The opening in the upper right half.
    int gap = -1;
    for (int r = dy / 5; r <= dy / 2 && gap < 0; r++) {
        const int inner = lg(g, 0, r) + first_stroke(g, r);
        if (inner < dx / 2 && !ink_g(g, inner, W, r, r)) gap = r;
    }
    if (gap < 0) return 0;
    // A right stem below it: ink near the right edge in the lower rows, two runs there.
    for (int r = 5 * dy / 8; r <= 7 * dy / 8; r++)
        if (rg(g, W, r) > dx / 6) return 0;
    if (row_g(g, 5 * dy / 8) != 2) return 0;
    // Its top is the bar or the stem's end, below the opening.
    int top = gap;
    while (top < H && rg(g, W, top) > dx / 6) top++;
    if (top > 3 * dy / 4) return 0;
    int v = 100;
    // The stem starts with a bar or a flat serif reaching inwards; the lower arm of a C
    // can come just as close to the right edge, but ends in a tip as narrow as the stroke.
    int top_width = 0;
    for (int r = top; r <= top + 2 && r <= H; r++) top_width = std::max(top_width, krg(g, W - rg(g, W, r), r));
    if (4 * top_width < dx) soften(&v, 95);
    if (lg(g, 0, 2) >= lg(g, 0, 0)) soften(&v, 96);
    if (!has_lines(g)) soften(&v, 98);
    if (g->has_descender) soften(&v, 96);
    return v;
}

// c and C: a round back with an opening on the right. The certainty; -1 when the shape
// fails, -2 when it turns out to be a G (k(r) below is first_stroke(r)).
int c_open_shape(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    const int x0 = g->x0, x1 = g->x1, y0 = g->y0, y1 = g->y1, xm = x0 + dx / 2;
    if (dx <= 2 || dy <= 2 || g->holes.count > 1) return -1;
    if (!ink_p(g, x0, x0 + dx / 3, y0 + dy / 2, y0 + dy / 2)) return -1;
    if (!ink_p(g, xm, xm, y1 - dy / 3, y1) || !ink_p(g, xm, xm, y0, y0 + dy / 3)) return -1;
    if (crp(g, x0, (y0 + y1) / 2, (x0 + x1) / 2, (y0 + y1) / 2) > 1) return -1;
    int i = -1;
    for (int r = y0 + dy / 4; r < y0 + 3 * dy / 4 && i < 0; r++)
        if (!ink_p(g, xm, x1, r, r)) i = r;
    if (i < 0) return -1;
    const int k2 = first_stroke(g, dy / 2);
    if (k2 > dx / 2) return -1;
    if (dp(g, xm, i, dy) + i - 1 < y0 + 5 * dy / 8 - k2 / 2) return -1;
    const int ta = i - up(g, xm, i) + 1, tb = i - up(g, x0 + 5 * dx / 8, i) + 1;
    const int t = ta < tb ? ta : tb;
    if (y0 + dy / 4 + k2 / 2 < t) return -1;
    int j = i;
    while (j < y1 - dy / 8 && !ink_p(g, xm, x1, j, j)) j++;
    if (j - i < dy / 6) return -1;
    if (crp(g, x1 - dx / 4, j - 1, x1 - dx / 4, y0) == 0) return -1;
    if (lp(g, x0, y0 + 3 * dy / 4, dx) > dx / 16 && crp(g, xm, t, x1, y1) == 0 && crp(g, xm, y1 - dy / 4, x1, y1) == 0 &&
        crp(g, x1, y1 - dy / 4, x1, y1) == 0)
        return -1;
    int v = inner_corner(g, dx / 2, W - 1, dy / 2, dy - dy / 8 - 2) ? 95 : 100;
    const int left = lg(g, 0, dy / 2);
    for (int r = 0; r < dy; r++)
        if (lg(g, 0, r) < left - dx / 32 - 1) return -1;
    if (!g->has_ascender) {
        const int o = left + k2, p = ug(g, o, dy / 2);
        const int rq = dy / 2 - p - 1, q = klg(g, o, rq), rr = lg(g, o + q, rq);
        if ((crg(g, o, 1, o, dy / 2) > 1 || crg(g, o + 1, 1, o + 1, dy / 2) > 1) &&
            (crg(g, o + q + rr - 1, 1, o + q + rr - 1, dy / 2) > 1 || crg(g, o + q + rr, 1, o + q + rr, dy / 2) > 1))
            return -1;
    }
    if (g->has_ascender && dy > 16 && 3 * dx < dy && 2 * lg(g, 0, dy / 2) >= lg(g, 0, dy - dy / 16 - 1) &&
        row_g(g, dy / 4) < 2)
        return -1;
    if (!has_light(g->page, x0, x0, y0, y1, g->cs) && !has_light(g->page, x0, x1, y0, y0, g->cs) &&
        !has_light(g->page, x0, x1, y1, y1, g->cs) && !ink_p(g, x1, x1, y0 + 1, y1 - 1))
        return -1;
    if (g->has_ascender && dy > 7 && (rg(g, W, dy / 2) < dx / 2 || rg(g, W, dy / 2) < 3)) {
        const int q = lg(g, 0, dy / 2) + dx / 8;
        if (q < lg(g, 0, 7 * dy / 8) && q < lg(g, 0, dy / 8) && rg(g, W, dy - dy / 16 - 1) < rg(g, W, dy - dy / 8 - 1) &&
            rg(g, W, dy / 16) < rg(g, W, dy / 8))
            return -1;
    }
    if (g->has_ascender) {
        if (dy > 15 && dx > 7 && j - y0 - 1 < 9 * dy / 16 && i - y0 <= dy / 4 && dg(g, 5 * dx / 8, j - y0 - 1) > 2 * dy / 8)
            return -2;  // a G after all
        if (!inner_corner(g, dx / 2, W - 1, 1, dy / 4 - 1)) soften(&v, 98);
        if (2 * dx < dy) soften(&v, 99);
    }
    if (rg(g, W, dy / 2) < 6 * dx / 8) soften(&v, 98);
    const int top = dg(g, dx / 2, 0);
    if (!(rg(g, W, dy / 16) < dx / 2 || top <= dy / 8 || top < 3 || top >= dy / 2)) return -1;
    if (dy >= 3 * dx && dy > 12) soften(&v, 99);
    if (ug(g, W, H) == 0 && ug(g, dx / 2, H) > dy / 8) soften(&v, 95);
    if (dg(g, W, 0) == 0 && top > dy / 8) soften(&v, 95);
    const int low = lg(g, 0, dy - dy / 8 - 1);
    if (low >= 3 * dx / 4) soften(&v, 98);
    if (low >= (dx + 1) / 2) soften(&v, 98);
    if (lg(g, 0, dy / 8) >= dx / 2) soften(&v, 98);
    if (g->has_descender) soften(&v, 98);
    return v;
}

}  // namespace

int recog_G_C_c(glyph_context* ctx) {
    offer(ctx, 'G', g_capital(ctx));
    const int v = c_open_shape(ctx);
    if (v == -2) return offer(ctx, 'G', 90);
    if (v > 0) offer(ctx, ctx->has_ascender ? 'C' : 'c', v);
    return ctx->box->c;
}
