// Recognizer groups 9 (r, R) and 10 (m).
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// The lower half must be one stem left of the middle, and the upper right an unbroken arm. test_r
// calls this after checking the right margin at half height.
bool r_stem_and_arm(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    for (int k = dy / 2; k < dy - (dy + 20) / 32; k++) {
        const int a = g.lg(0, k), b = g.rg(W, k);
        // The single-stroke rule ends a quarter above the foot, so a serif may split the lowest
        // rows. With dy 32 it covers rows 16 to 23, while the margins are checked down to row 30.
        if (k < dy - 2 * dy / 8 && g.row_g(k) != 1) return false;
        if (a > 3 * dx / 8 || b < a || (W + a - b) / 2 >= dx / 2) return false;
    }
    // One column without ink in the top quarter breaks the arm; the last eighth on the right is
    // exempt, so the arm may end a little short.
    for (int c = dx / 2; c <= dx - dx / 8 - 1; c++)
        if (!g.ink_g(c, c, 0, (dy + 2) / 4)) return false;
    const bool open_foot = g.rg(W, H - dy / 4) <= 5 * dx / 8 || !g.ink_g(W - dx / 8, W, H - dy / 4, H);
    const bool no_foot_bowl =
        g.lg(0, 5 * dy / 8) > dx / 8 || g.rg(W, 5 * dy / 8) < 5 * dy / 8 || g.ug(dx / 2, H) > dy / 8;
    return open_foot && no_foot_bowl;
}

void test_r(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kArmFloor)) return;
    if (g.holes() > 0) {
        const auto& h = g.ctx->holes.entries[0];
        if (!(h.y_max <= dy / 2 && h.x_max <= dx / 2)) return;
    }
    if (!(2 * dy >= g.m3 - g.m1 && g.rg(W, dy / 2) > dx / 8)) return;
    const int F = g.rg(W, dy / 2);
    int C = F > dx / 2 ? 100 : 99;
    // Column W - F / 2 is the middle of the open space right of the stem, where the arm's ink
    // should begin near the top.
    if (g.dg(W - F / 2, 0) > dy / 8) soften(&C, 99);
    if (dx >= kArmReachCols && F <= dx / 8 + 2) return;
    if (!r_stem_and_arm(g)) return;
    if (g.rg(W, 3 * dy / 8) + dx / 8 < g.lg(0, 3 * dy / 8)) {
        if (g.lg(0, dy / 8) < dx / 8) return;
        soften(&C, 98);
    }
    if (!(g.lg(0, dy / 3) <= 3 * dx / 4)) return;
    if (!(g.lg(0, dy / 4) <= 3 * dx / 8 || !g.ink_g(0, dx / 8, 0, dy / 4))) return;
    if (!(g.row_g(dy / 2) == 1 || g.row_g(dy / 2 + 1) == 1)) return;
    // One row with two strokes is tolerated as noise; a second one dy / 32 + 1 rows further down
    // means a real second leg.
    for (int l = 3 * dy / 4; l <= H - 1; l++)
        if (g.row_g(l) == 2 && g.row_g(l + dy / 32 + 1) == 2) return;
    if (g.ug(W - dx / 4, H) < dy / 4) soften(&C, 98);
    if (g.col_g(W, 0, 3 * dy / 4) > 1) soften(&C, 95);
    if (!(g.col_g(dx / 2) < 3 || g.col_g(dx / 2 + 1) <= 2)) return;
    if (g.box->dots) soften(&C, 98);
    if (g.asc()) soften(&C, 96);
    if (g.desc()) soften(&C, 97);
    g.offer('r', C);
}

// R: a stem on the left, a bowl with one hole in the upper part, a leg to the lower right.
void test_R(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kStemPartsFloor) || g.holes() != 1) return;
    const auto& h = g.ctx->holes.entries[0];
    if (!(h.y_min <= dy / 3 && h.y_max <= 2 * dy / 3 && h.y_max >= dy / 4)) return;
    // Flat top-left, the stem reaching the top row (a broken ring of an @ is round there).
    if (g.lg(0, 1) > dx / 8 || g.dg(dx / 2, 0) > dy / 8) return;
    for (int r = dy / 4; r <= 3 * dy / 4; r++)
        if (g.lg(0, r) > dx / 4) return;  // the stem holds the left side
    // Below the bowl: stem and leg apart, the leg reaching the right side near the foot.
    const int below = h.y_max + 1 + (H - h.y_max) / 3;
    int two = 0;
    for (int r = below; r <= H - dy / 8; r++) two += g.row_g(r) == 2;
    // At least half of these rows need two strokes. With dy 32, H 31 and y_max 15 they are rows 21
    // to 27, so four of the seven must have them.
    if (two * 2 < H - dy / 8 - below + 1) return;
    if (g.rg(W, H - dy / 8) > dx / 4 || (g.row_g(H) != 2 && g.row_g(H - 1) != 2)) return;
    // The leg leaves the bowl and goes down to the right: the right margin shrinks downwards.
    const int mid = (h.y_max + H) / 2;
    if (g.rg(W, mid) + 1 < g.rg(W, H - dy / 16)) return;
    // Not an open bowl (k, K): the bowl's right side is closed next to the hole.
    if (!g.ink_g(h.x_max + 1, W, (h.y_min + h.y_max) / 2, (h.y_min + h.y_max) / 2)) return;
    int C = 100;
    if (!g.asc() && g.lines()) soften(&C, 96);
    if (g.desc()) soften(&C, 97);
    g.offer('R', C);
}

}  // namespace

// Both tests run even after a full-score 'r', because test_r reports nothing back.
int recog_r_R(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_r(g);
    test_R(g);
    return ctx->box->c;
}

namespace {

// B and D are widths, the rest are columns from the frame's left edge. Gap 1 covers A to A + B -
// 1, gap 2 covers C to E - 1, and stem 3 starts at E.
struct m_row {
    int a, A, B, C, D, E;  // margin, end of stem 1, gap 1, end of stem 2, gap 2, end of gap 2
};

m_row measure_m_row(const glyph_probe& g, int y) {
    m_row m;
    m.a = g.lg(0, y);
    m.A = m.a + g.klg(m.a, y);
    m.B = g.lg(m.A, y);
    m.C = m.A + m.B + g.klg(m.A + m.B, y);
    m.D = g.lg(m.C, y);
    m.E = m.C + m.D;
    return m;
}

// Height of the tallest blank space standing on the foot within the columns, both ends included;
// an empty range gives 0.
int largest_foot_gap(const glyph_probe& g, int from, int to) {
    int best = 0;
    for (int c = from; c <= to; c++)
        if (g.ug(c, g.H) > best) best = g.ug(c, g.H);
    return best;
}

// Climbs from near the foot to the top of the band where three legs stand apart, measures stems
// and gaps there, then checks that the gaps open at the foot and are arched over.
void test_m(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kArchesFloor) || g.holes() > 1) return;
    int C = g.holes() ? 96 : 100;
    if (!(3 * g.rg(W, dy / 2) <= dx) || g.row_g(dy / 2) == 1) return;
    int m = g.row_g(dy / 2);
    if (m != 3) m = g.row_g(dy / 2 + 1);
    if (m > 3) soften(&C, 99);
    if (m > 4) {
        const int y = dy / 2, a = g.lg(0, y), s1 = a + g.klg(a, y), g1 = g.lg(s1, y);
        const int s2 = s1 + g1 + g.klg(s1 + g1, y), g2 = g.lg(s2, y);
        if (!(a <= dx / 4 && s1 <= dx / 2 && s1 + g1 <= 3 * dx / 4 && s2 <= 3 * dx / 4 && 2 * g2 >= g1)) return;
    }
    int y = H - dy / 8;
    while (y > dy / 2 && g.row_g(y) <= 2) y--;
    if (y > dy / 2 && g.row_g(y) > 3) return;
    while (y > dy / 2 && g.row_g(y) == 3) y--;
    if (y > dy / 2 && g.row_g(y) > 5) return;
    // r is the row where the climb stopped, w the highest row of the band. If rows 20 to 27 have
    // three strokes and row 19 does not, r is 19 and w is 20.
    const int r = y, w = y + 1;
    const m_row s = measure_m_row(g, w);
    if (!(s.a <= dx / 4 && s.A <= dx / 2 && s.A + s.B <= 3 * dx / 4 && s.C <= 3 * dx / 4 && 5 * dx / 8 <= s.E &&
          s.E < dx))
        return;
    // Gaps of 7 and 13 differ by 6: within 20 / 4 + 2 = 7, so they pass, but over 20 / 8 + 2 = 4,
    // so the score drops. Gaps of 6 and 14 are refused.
    if (abs(s.B - s.D) > (s.B + s.D) / 4 + 2) return;
    if (abs(s.B - s.D) > (s.B + s.D) / 8 + 2) soften(&C, 98);
    const int gap1 = largest_foot_gap(g, s.A, s.A + s.B - 1);
    // The first gap must also rise from the foot nearly to row r; the second needs only a quarter
    // of the height.
    if (gap1 < dy / 4 || gap1 < H - dy / 16 - r - 2) return;
    if (largest_foot_gap(g, s.C, s.E - 1) < dy / 4) return;
    if (w <= dy / 2)
        for (int c = s.A; c < s.E; c++)
            if (g.dg(c, 0) >= dy / 2) return;
    // When the second gap is clearly narrower, the arch over the right half of the first must not
    // thin abruptly: after a thickness of 6, 3 passes and 2 is refused.
    if (s.D + dx / 16 < s.B) {
        int biggest = 0;
        for (int c = (s.A + s.A + s.B) / 2; c < s.A + s.B; c++) {
            const int run = g.kdg(c, g.dg(c, 0));
            if (2 * run < biggest) return;
            if (run > biggest) biggest = run;
        }
    }
    if (g.desc()) soften(&C, 99);
    if (g.asc()) soften(&C, 99);
    if (g.rg(W, dy / 16) < 2 && g.rg(W, dy / 4) > 3) return;
    const int d = g.rg(W, dy / 2);
    if (d > 2 && g.dg(dx - d / 2 - 1, 0) < dy / 2) return;
    // Ink must cover the second gap's middle within the upper half, or the gap is open at the top.
    if (g.dg((s.C + s.E) / 2, 0) > dy / 2) return;
    if (g.lg(0, 7 * dy / 8) < g.lg(1, dy / 4)) g.offer('m', C * 98 / 100);
    if (w <= dy / 2) {
        const int from = g.lg(0, dy / 4) + g.first_stroke(dy / 4);
        for (int c = from; c < s.E; c++) {
            const int top = g.dg(c, 0);
            if (top >= dy / 4) soften(&C, 99);
            if (top > (dy + 2) / 4) soften(&C, 95);
            if (3 * top > dy) return;
        }
    }
    if (g.box->dots) soften(&C, 99);
    g.offer('m', C);
}

}  // namespace

int recog_m(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_m(g);
    return ctx->box->c;
}
