// Recognizer groups 22 (P, p) and 23 (Q, q): a bowl on a stem, and the ring with a tail.
#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// The bowl's hole sits in the upper part; below it only a stem on one side remains.
// side_left: the stem stands on the left (P, p), else on the right (q).
int bowl_on_stem(const glyph_context* g, bool side_left) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 5 || g->holes.count != 1) return 0;
    const hole_list::hole& h = g->holes.entries[0];
    if (h.y_min > dy / 4 + 1 || h.y_max >= 3 * dy / 4 || h.y_max - h.y_min < dy / 5) return 0;
    const int hm = (h.y_min + h.y_max) / 2;
    // The bowl closes on the far side, the stem stands on the near side.
    const int near = side_left ? lg(g, 0, hm) : rg(g, W, hm);
    const int far = side_left ? rg(g, W, hm) : lg(g, 0, hm);
    if (near > dx / 4 || far > dx / 5) return 0;
    int rows = 0;
    // Start below the bowl's lower stroke.
    const int below = h.y_max + 1 + kdg(g, (h.x_min + h.x_max) / 2, h.y_max + 1) + 1;
    for (int r = below; r <= H - dy / 8; r++, rows++) {
        if (row_g(g, r) != 1) return 0;
        const int edge = side_left ? lg(g, 0, r) : rg(g, W, r);
        const int open = side_left ? rg(g, W, r) : lg(g, 0, r);
        if (edge > dx / 4 || open < dx / 2) return 0;
    }
    if (rows < 1) return 0;
    // The stem stands on the foot on its side (the lower arc of an e swings back under it).
    if ((side_left ? lg(g, 0, H) : rg(g, W, H)) > dx / 4) return 0;
    return 100;
}

}  // namespace

int recog_P_p(glyph_context* ctx) {
    int v = bowl_on_stem(ctx, true);
    if (v == 0) return ctx->box->c;
    if (!has_lines(ctx)) {
        offer(ctx, 'P', 95);
        return offer(ctx, 'p', 94);
    }
    if (ctx->has_descender && !ctx->has_ascender) return offer(ctx, 'p', v);
    if (ctx->has_ascender && !ctx->has_descender) return offer(ctx, 'P', v);
    return ctx->box->c;
}

namespace {

// Q: a ring whose lower edge leans to the right where the tail leaves it.
int q_capital(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 4 || dy <= 5 || g->holes.count != 1) return 0;
    if (has_lines(g) && !g->has_ascender) return 0;
    const hole_list::hole& h = g->holes.entries[0];
    const int hm = (h.y_min + h.y_max) / 2;
    if (h.y_min > dy / 4 || h.y_max < dy / 2) return 0;
    if (lg(g, 0, hm) > dx / 8 + 1 || rg(g, W, hm) > dx / 8 + 1) return 0;
    if (lg(g, 0, 0) <= lg(g, 0, hm) || rg(g, W, 0) <= rg(g, W, hm)) return 0;
    // Round below as well: the left edge moves in again by the hole's bottom (the
    // crossbar of a 4 reaches out furthest there).
    if (lg(g, 0, h.y_max) <= lg(g, 0, hm)) return 0;
    if (dg(g, dx / 2, 0) > dy / 8) return 0;
    // The tail: the bottom row's ink lies right of the middle, away from the left edge.
    const int left = lg(g, 0, H), right = rg(g, W, H);
    if (left < dx / 2 || left <= right + dx / 8) return 0;
    int v = 100;
    if (g->has_descender) soften(&v, 98);
    if (!has_lines(g)) soften(&v, 98);
    return v;
}

}  // namespace

int recog_Q_q(glyph_context* ctx) {
    offer(ctx, 'Q', q_capital(ctx));
    int v = bowl_on_stem(ctx, false);
    if (v == 0) return ctx->box->c;
    if (!has_lines(ctx)) soften(&v, 95);
    else if (!ctx->has_descender || ctx->has_ascender) return ctx->box->c;
    return offer(ctx, 'q', v);
}
