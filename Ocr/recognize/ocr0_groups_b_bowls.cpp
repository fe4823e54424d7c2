// Recognizer groups 22 (P, p) and 23 (Q, q): a bowl on a stem, and the ring with a tail.
#include "Ocr/recognize/ocr0_util.h"

namespace {

// The bowl's hole sits in the upper part; below it only a stem on one side remains.
// side_left: the stem stands on the left (P, p), else on the right (q).
int bowl_on_stem(const glyph_probe& g, bool side_left) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStemPartsFloor) || g.holes() != 1) return 0;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (h.y_min > dy / 4 + 1 || h.y_max >= 3 * dy / 4 || h.y_max - h.y_min < dy / 5) return 0;
    const int hm = (h.y_min + h.y_max) / 2;
    // The bowl closes on the far side, the stem stands on the near side.
    const int near = side_left ? g.lg(0, hm) : g.rg(W, hm);
    const int far = side_left ? g.rg(W, hm) : g.lg(0, hm);
    if (near > dx / 4 || far > dx / 5) return 0;
    int rows = 0;
    // Start below the bowl's lower stroke.
    const int below = h.y_max + 1 + g.kdg((h.x_min + h.x_max) / 2, h.y_max + 1) + 1;
    for (int r = below; r <= H - dy / 8; r++, rows++) {
        if (g.row_g(r) != 1) return 0;
        const int edge = side_left ? g.lg(0, r) : g.rg(W, r);
        const int open = side_left ? g.rg(W, r) : g.lg(0, r);
        if (edge > dx / 4 || open < dx / 2) return 0;
    }
    if (rows < 1) return 0;
    // The stem stands on the foot on its side (the lower arc of an e swings back under it).
    if ((side_left ? g.lg(0, H) : g.rg(W, H)) > dx / 4) return 0;
    return 100;
}

}  // namespace

int recog_P_p(glyph_context* context) {
    const glyph_probe g(context);
    int v = bowl_on_stem(g, true);
    if (v == 0) return g.box->c;
    if (!g.has_lines()) {
        g.offer('P', 95);
        return g.offer('p', 94);
    }
    if (g.desc() && !g.asc()) return g.offer('p', v);
    if (g.asc() && !g.desc()) return g.offer('P', v);
    return g.box->c;
}

namespace {

// Q: a ring whose lower edge leans to the right where the tail leaves it.
int q_capital(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kWideStemsFloor) || g.holes() != 1) return 0;
    if (g.has_lines() && !g.asc()) return 0;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    const int hm = (h.y_min + h.y_max) / 2;
    if (h.y_min > dy / 4 || h.y_max < dy / 2) return 0;
    if (g.lg(0, hm) > dx / 8 + 1 || g.rg(W, hm) > dx / 8 + 1) return 0;
    if (g.lg(0, 0) <= g.lg(0, hm) || g.rg(W, 0) <= g.rg(W, hm)) return 0;
    // Round below as well: the left edge moves in again by the hole's bottom (the
    // crossbar of a 4 reaches out furthest there).
    if (g.lg(0, h.y_max) <= g.lg(0, hm)) return 0;
    if (g.dg(dx / 2, 0) > dy / 8) return 0;
    // The tail: the bottom row's ink lies right of the middle, away from the left edge.
    const int left = g.lg(0, H), right = g.rg(W, H);
    if (left < dx / 2 || left <= right + dx / 8) return 0;
    int v = 100;
    if (g.desc()) soften(&v, 98);
    if (!g.has_lines()) soften(&v, 98);
    return v;
}

}  // namespace

int recog_Q_q(glyph_context* context) {
    const glyph_probe g(context);
    g.offer('Q', q_capital(g));
    int v = bowl_on_stem(g, false);
    if (v == 0) return g.box->c;
    if (!g.has_lines()) soften(&v, 95);
    else if (!g.desc() || g.asc()) return g.box->c;
    return g.offer('q', v);
}
