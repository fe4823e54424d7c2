// Recognizer group 21: the round closed glyphs o, O and 0.
#include <cstdlib>

#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// Hard tests on the page: a ring with its hole in the middle, one run at each side.
bool ring_on_page(const glyph_context* g) {
    const int x0 = g->x0, x1 = g->x1, y0 = g->y0, y1 = g->y1, dx = g->dx, dy = g->dy;
    const int xm = x0 + dx / 2, ym = y0 + dy / 2;
    if (!ink_p(g, x0, xm, ym, ym) || !ink_p(g, x1 - dx / 2, x1, ym, ym)) return false;
    if (!ink_p(g, xm, xm, y1 - dy / 2, y1) || !ink_p(g, xm, xm, y0, ym)) return false;
    if (ink_p(g, xm, xm, ym, y1 - dy / 3)) return false;
    const hole_list::hole& h = g->holes.entries[0];
    if (h.y_min > dy / 3 || h.y_max < dy - 1 - dy / 3) return false;
    if (crp(g, xm, y0, xm, y1) != 2 && crp(g, xm + 1, y0, xm + 1, y1) != 2) return false;
    if (crp(g, x0 + dx / 3, y0, x1 - dx / 4, y0) != 1 && crp(g, x0 + dx / 3, y0 + 1, x1 - dx / 4, y0 + 1) != 1)
        return false;
    if (crp(g, x0 + dx / 4, y1, x1 - dx / 3, y1) != 1 && crp(g, x0 + dx / 4, y1 - 1, x1 - dx / 3, y1 - 1) != 1)
        return false;
    const int ya = y0 + dy / 3, yb = y1 - dy / 3;
    if (crp(g, x0, ya, x0, yb) != 1 && crp(g, x0 + 1, ya, x0 + 1, yb) != 1) return false;
    if (crp(g, x1, ya, x1, yb) != 1 && crp(g, x1 - 1, ya, x1 - 1, yb) != 1) return false;
    return true;
}

// Hard tests on the glyph: round on both sides, widest at mid-height.
bool round_on_glyph(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (lg(g, 0, 2) >= lg(g, 0, 0)) return false;
    for (int r = H - dy / 3; r < H; r++)
        if (rg(g, W, r + 1) < rg(g, W, r)) return false;
    const int h = dy / 16;
    if (dx / 8 + 2 * lg(g, 0, dy / 2) >= lg(g, 0, H - h) + lg(g, 0, h)) return false;
    if (rg(g, W, h + 1) >= lg(g, 0, h + 1) + dx / 4) return false;
    if (rg(g, W, h) > dx / 8 && lg(g, 0, h) < dx / 16) return false;
    if (rg(g, W, H - h) > dx / 8 && lg(g, 0, H - h) < dx / 16) return false;
    const int q = dx / 32, t = dy / 32;
    if (!ink_p(g, g->x1 - q, g->x1, g->y0, g->y0 + t) && !ink_p(g, g->x1 - q, g->x1, g->y1 - t, g->y1) &&
        (ink_g(g, 0, q, 0, t) || ink_p(g, g->x0, g->x0 + q, g->y1 - t, g->y1)))
        return false;
    return true;
}

int ring_certainty(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    int v = 100;
    // Thinnest bottom stroke: rows across it should meet the ring once, rows above twice.
    int s = dy, u = 0;
    for (int c = 0; c < dx; c++) {
        const int light = ug(g, c, H);
        const int t = light + kug(g, c, H - light);
        if (t <= s) s = t, u = c;
    }
    for (int r = H - s; r <= H - 1; r++)
        if (crg(g, u, r, W, r) >= 2) soften(&v, 99);
    for (int r = 0; r < H - s; r++)
        if (row_g(g, r) >= 3) soften(&v, 98);
    if (rg(g, W, H) < dx / 8) soften(&v, 98);
    if (rg(g, W, 0) < dx / 8) soften(&v, 98);
    if (rg(g, W, H - dy / 8) + dx / 16 + 1 < lg(g, 0, H - dy / 8)) soften(&v, 99);
    if (ug(g, W, H) + (dy + 3) / 8 + 1 < ug(g, 0, H)) soften(&v, 98);
    if (abs(dg(g, dx / 2, 0) - ug(g, dx / 2, H)) > dy / 8 || row_g(g, 0) > 1 || row_g(g, H) > 1) soften(&v, 98);
    if (g->has_descender) soften(&v, 99);
    return v;
}

}  // namespace

int recog_O_o_0(glyph_context* ctx) {
    if (ctx->dx <= 2 || ctx->dy <= 3 || ctx->holes.count != 1) return ctx->box->c;
    if (!ring_on_page(ctx) || !round_on_glyph(ctx)) return ctx->box->c;
    int v = ring_certainty(ctx);
    const char_box* b = ctx->box;
    if (ctx->has_ascender && 2 * ctx->y0 < b->m1 + b->m2) {
        if (v > 99) v = 99;
        offer(ctx, 'O', v);
        return offer(ctx, '0', v);
    }
    if (!ctx->has_ascender && ctx->y0 < b->m2) {
        offer(ctx, 'O', v * 98 / 100);
        offer(ctx, '0', v * 98 / 100);
    }
    offer(ctx, 'o', v);
    return offer(ctx, '0', v * 98 / 100);
}
