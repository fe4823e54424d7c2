// Recognizer group 21: the round closed glyphs o, O and 0.
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Hard tests on the page: a ring with its hole in the middle, one run at each side.
bool ring_on_page(const glyph_probe& g) {
    // Takes page coordinates, while the hole's y_min and y_max count from the glyph's top, so they
    // are compared with dy directly and never with y0.
    const int x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1, dx = g.dx, dy = g.dy;
    const int xm = x0 + dx / 2, ym = y0 + dy / 2;
    if (!g.ink_p(x0, xm, ym, ym) || !g.ink_p(x1 - dx / 2, x1, ym, ym)) return false;
    if (!g.ink_p(xm, xm, y1 - dy / 2, y1) || !g.ink_p(xm, xm, y0, ym)) return false;
    // The inside must be light from the centre down to a third above the foot: with dy = 30, rows
    // 15 to 19 of the middle column.
    if (g.ink_p(xm, xm, ym, y1 - dy / 3)) return false;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (h.y_min > dy / 3 || h.y_max < dy - 1 - dy / 3) return false;
    // Two runs are the top and bottom strokes. The neighbouring column gets a second try, so one
    // ragged column does not reject a good ring.
    if (g.crp(xm, y0, xm, y1) != 2 && g.crp(xm + 1, y0, xm + 1, y1) != 2) return false;
    if (g.crp(x0 + dx / 3, y0, x1 - dx / 4, y0) != 1 && g.crp(x0 + dx / 3, y0 + 1, x1 - dx / 4, y0 + 1) != 1)
        return false;
    if (g.crp(x0 + dx / 4, y1, x1 - dx / 3, y1) != 1 && g.crp(x0 + dx / 4, y1 - 1, x1 - dx / 3, y1 - 1) != 1)
        return false;
    const int ya = y0 + dy / 3, yb = y1 - dy / 3;
    if (g.crp(x0, ya, x0, yb) != 1 && g.crp(x0 + 1, ya, x0 + 1, yb) != 1) return false;
    if (g.crp(x1, ya, x1, yb) != 1 && g.crp(x1 - 1, ya, x1 - 1, yb) != 1) return false;
    return true;
}

// Hard tests on the glyph: round on both sides, widest at mid-height.
bool round_on_glyph(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.lg(0, 2) >= g.lg(0, 0)) return false;
    for (int r = H - dy / 3; r < H; r++)
        if (g.rg(W, r + 1) < g.rg(W, r)) return false;
    const int h = dy / 16;
    // With dx = 24 and a left side touching the edge at mid-height, the gaps near top and foot
    // must add up to at least 4, which a straight back fails.
    if (dx / 8 + 2 * g.lg(0, dy / 2) >= g.lg(0, H - h) + g.lg(0, h)) return false;
    if (g.rg(W, h + 1) >= g.lg(0, h + 1) + dx / 4) return false;
    // Rounded on the right but nearly square on the left is the outline of a D.
    if (g.rg(W, h) > dx / 8 && g.lg(0, h) < dx / 16) return false;
    if (g.rg(W, H - h) > dx / 8 && g.lg(0, H - h) < dx / 16) return false;
    const int q = dx / 32, t = dy / 32;
    if (!g.ink_p(g.x1 - q, g.x1, g.y0, g.y0 + t) && !g.ink_p(g.x1 - q, g.x1, g.y1 - t, g.y1) &&
        (g.ink_g(0, q, 0, t) || g.ink_p(g.x0, g.x0 + q, g.y1 - t, g.y1)))
        return false;
    return true;
}

int ring_certainty(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    int v = 100;
    // Thinnest bottom stroke: rows across it should meet the ring once, rows above twice.
    int s = dy, u = 0;
    for (int c = 0; c < dx; c++) {
        const int light = g.ug(c, H);
        // Rows from the foot up to the top of the bottom stroke in this column, so row H - s is
        // the first one above the stroke at column u. Ties go to the rightmost column.
        const int t = light + g.kug(c, H - light);
        if (t <= s) s = t, u = c;
    }
    for (int r = H - s; r <= H - 1; r++)
        if (g.crg(u, r, W, r) >= 2) soften(&v, 99);
    // Every offending row softens again, so a long mark inside costs more than a speck.
    for (int r = 0; r < H - s; r++)
        if (g.row_g(r) >= 3) soften(&v, 98);
    if (g.rg(W, H) < dx / 8) soften(&v, 98);
    if (g.rg(W, 0) < dx / 8) soften(&v, 98);
    if (g.rg(W, H - dy / 8) + dx / 16 + 1 < g.lg(0, H - dy / 8)) soften(&v, 99);
    if (g.ug(W, H) + (dy + 3) / 8 + 1 < g.ug(0, H)) soften(&v, 98);
    if (abs(g.dg(dx / 2, 0) - g.ug(dx / 2, H)) > dy / 8 || g.row_g(0) > 1 || g.row_g(H) > 1) soften(&v, 98);
    if (g.desc()) soften(&v, 99);
    return v;
}

}  // namespace

int recog_O_o_0(glyph_context* context) {
    const glyph_probe g(context);
    // Exactly one hole is required here because ring_on_page reads entries[0] unchecked.
    if (g.below(kTwoStrokeFloor) || g.holes() != 1) return g.box->c;
    if (!ring_on_page(g) || !round_on_glyph(g)) return g.box->c;
    int v = ring_certainty(g);
    const char_box* b = g.box;
    // Shape cannot part O from 0 at this height, so both get the same certainty, at most 99.
    if (g.asc() && 2 * g.y0 < b->m1 + b->m2) {
        if (v > 99) v = 99;
        g.offer('O', v);
        return g.offer('0', v);
    }
    // A top just above the x-height leaves the case open: O and 0 are offered slightly lower (100
    // becomes 98), then o follows at full value.
    if (!g.asc() && g.y0 < b->m2) {
        g.offer('O', v * 98 / 100);
        g.offer('0', v * 98 / 100);
    }
    g.offer('o', v);
    return g.offer('0', v * 98 / 100);
}
