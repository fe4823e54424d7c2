// Recognizer groups 6 (u, U), 7 (micro sign) and 8 (v, V).
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Recognizes u and U by two arms around a valley that is closed at the foot, and v and V by a
// notch whose arms close in on a narrow foot. Each entry point builds a glyph_probe, runs its test
// and returns the c of the box. The helpers reject gross mismatches first; the tests then compare
// margins and stroke widths at chosen rows, lower the certainty for weak points and use asc() to
// choose between capital and small letter.
bool u_arms_and_valley(const glyph_probe& g, int* C) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    for (int y = g.y0 + dy / 4; y <= g.y1 - dy / 4 - 1; y++)
        if (g.row_p(y, g.x0, g.x1) < 2) return false;
    if (!g.ink_g(dx / 2, dx / 2, dy / 2, H) || !g.ink_g(dx / 2, W, dy / 2, dy / 2)) return false;

    // Follows the depth of the valley rightwards from column 3 * dx / 8 and stops once it gets
    // shallower, so k - 1 is the last column before that turn. Row gmax - 1 is the last light row
    // at the deepest point, and ink must stand on both sides of it.
    int gmax = 0, k = 3 * dx / 8;
    for (; k < dx - dx / 4; k++) {
        const int d = g.dg(k, 0);
        if (d < gmax && gmax > 1) break;
        if (d > gmax) gmax = d;
    }
    if (gmax < dy / 4) return false;
    if (!g.ink_g(0, k - 1, gmax - 1, gmax - 1) || !g.ink_g(k - 1, W, gmax - 1, gmax - 1)) return false;

    // b is a budget shared by both halves: dy = 32 gives 6, so five faulty rows pass and the sixth
    // rejects.
    int b = dy / 8 + 2;
    for (int r = dy / 8; r < dy - (H + 3) / 4; r++) {
        if (b == 0) return false;
        if (r < dy / 2 && g.row_g(r, dx / 2, W) > 1) b--;
        if (r > dy / 2 && g.row_g(r, 0, dx / 2 - dx / 8) != 1) {
            b--;
            soften(C, 95);
        }
    }
    if (b == 0) return false;
    b = dy / 16 + 1;
    for (int r = dy / 8; r < dy - dy / 4; r++) {
        if (b == 0) return false;
        if (r < dy / 2 && g.row_g(r, dx - dx / 2, W) != 1) b--;
    }
    return b != 0;
}

// The middle columns: open at the top, empty in the middle, closed at the foot.
bool u_middle(const glyph_probe& g, int* C) {
    const int dy = g.dy, xa = g.x0 + g.dx / 3, xb = g.x1 - g.dx / 3;
    bool all_top_ink = true;
    for (int x = xa; x <= xb; x++)
        if (!g.ink_p(x, x, g.y0, g.y0 + dy / 3)) all_top_ink = false;
    if (all_top_ink) return false;
    // With dx = 32, eight middle columns may hold ink; the ninth rejects.
    int b = g.dx / 4 + 1;
    for (int x = xa; x <= xb; x++)
        if (g.ink_p(x, x, g.y0 + dy / 3, g.y1 - dy / 3) && --b == 0) return false;
    for (int x = xa; x <= xb; x++) {
        if (!g.ink_p(x, x, g.y1 - dy / 2, g.y1)) return false;
        if (!g.ink_p(x, x, g.y1 - dy / 3, g.y1)) soften(C, 98);
    }
    return true;
}

void test_u(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kTwoStrokeFloor) || g.holes() > 1) return;
    int C = 100;
    if (!u_arms_and_valley(g, &C) || !u_middle(g, &C)) return;
    if (g.row_g(dy / 4, 0, dx / 2) == 2 && g.row_g(H - dy / 4, dx - dx / 2, W) == 1) return;
    if (g.lg(0, H - dy / 16) < g.lg(0, H - dy / 8)) return;
    if (dy >= kFineRows && g.rg(W, dy / 8) + dx / 32 + 1 < g.rg(W, dy / 16)) return;
    if (g.asc() && dy >= kEighthRows && !g.paper_g(0, W, H, H)) {
        const int E = dx / 16;
        if (g.rg(W, 3 * dy / 4) > E && g.lg(0, 3 * dy / 4) > E && g.rg(W, dy / 2) > E && g.lg(0, dy / 2) > E) return;
    }
    const int a = g.lg(0, H - dy / 8 - 1), c = g.rg(W, H - dy / 8 - 1);
    // A foot drawn in on both sides tapers like a v. With dx = 32, margins of 9 and 9 reject,
    // while 4 and 14 only lower the certainty.
    if (a > dx / 4 && c > dx / 4 && a + c >= dx / 2) return;
    if (a + c >= dx / 2) soften(&C, 97);

    if (g.row_g(dy / 2) != 2) soften(&C, 96);
    if (g.ug(dx / 2, H) > 0) soften(&C, 98);
    if (C == 100) C = 99;
    if (g.desc()) soften(&C, 98);
    if (g.box->dots) soften(&C, 99);
    g.offer(g.asc() ? 'U' : 'u', C);
}

}  // namespace

int recog_U_u(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_u(g);
    return ctx->box->c;
}

namespace {

bool v_notch_and_arms(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    // Steps over ink at the top centre, such as serifs that meet, to the first light column and
    // measures the notch from there.
    const int o = dx / 2 + g.klg(dx / 2, 0);
    const int r = g.dg(o, 0, (dy + 1) / 2);
    if (!(o <= 3 * dx / 4 && r - 1 >= dy / 4)) return false;
    const int xo = g.x0 + o, yr = g.y0 + r - 1;
    if (!g.ink_p(g.x0, xo, yr, yr) || !g.ink_p(xo, g.x1, yr, yr)) return false;
    if (!g.ink_p(xo, xo, g.y1 - dy / 2, g.y1)) return false;
    if (g.ink_p(xo, xo, g.y0, g.y0 + dy / 3) && g.ink_p(xo + 1, xo + 1, g.y0, g.y0 + dy / 3)) return false;
    if (g.row_g(dy / 8, 0, dx / 2 + 1) != 1 && g.row_g(dy / 16, 0, dx / 2 + 1) != 1 &&
        g.row_g(dy / 8, dx / 2 + 1, W) != 1)
        return false;
    if (g.row_g(H - dy / 8) > 1 && g.row_g(H) > 1) return false;
    if (g.ink_g(0, dx / 8, H - dy / 6, H) || g.ink_g(W - dx / 8, W, H - dy / 6, H)) return false;
    return true;
}

void test_v(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kTwoStrokeFloor) || g.holes() > 1) return;
    if (!v_notch_and_arms(g)) return;
    const int D = H - dy / 3;
    if (dy >= kSlantRows && g.lg(0, dy / 6) >= g.lg(0, D)) return;
    if (g.lg(0, H - dy / 8) < g.lg(0, D) && g.rg(W, H - dy / 8) < g.rg(W, D)) return;
    if (dy >= kSlantRows && g.rg(W, dy / 6) >= g.rg(W, D)) return;
    int C = g.lg(0, D) >= g.lg(0, H - dy / 8) && g.rg(W, D) >= g.rg(W, H - dy / 8) ? 99 : 100;
    if (dx >= kWideFootCols && dx < 2 * g.first_stroke(H)) return;
    if (g.row_g(dy / 4, 0, dx / 2) == 2 && g.row_g(dy - dy / 4, dx - dx / 2, W) == 2) return;
    const int k0 = g.first_stroke(0) > g.first_stroke(1) ? g.first_stroke(0) : g.first_stroke(1), kq = g.first_stroke(dy / 4);
    const int L = k0 - kq, Q = dx / 32 + 2;
    // A glyph that starts above m2 fails only if its first stroke is wider than kq by more than Q
    // at both the top and the foot; dx = 32 gives Q = 3.
    if (!(g.y0 >= g.m2 || L <= Q || g.first_stroke(H) - kq <= Q)) return;
    // Where the arms have met, the stroke must be wider than one arm higher up, or it is a stem as
    // in a Y: with kq = 5, a width of 5 rejects, 6 lowers the certainty and 7 passes.
    if (g.y0 < g.m2 && L < Q && g.row_g(H - dy / 4) == 1) {
        const int kl = g.first_stroke(H - dy / 4);
        if (kl < kq + 1) return;
        if (kl == kq + 1) soften(&C, 99);
    }
    // Strokes that meet at mid-height and part again below cross like an x.
    if (g.row_g(dy / 2) == 1 && g.row_g(3 * dy / 4) > 1) return;
    soften(&C, 99);
    if (g.lg(0, H) < g.lg(0, H - dy / 4)) soften(&C, 96);
    if (g.desc()) soften(&C, 99);
    g.offer(g.asc() ? 'V' : 'v', C);
}

}  // namespace

int recog_V_v(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_v(g);
    return ctx->box->c;
}
