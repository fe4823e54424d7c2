// Recognizer group 11 (T, t).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// T: a bar across the top and one centred stem below it; returns true when offered with 100.
bool test_T(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kBarOnStemFloor) || g.holes() != 0) return false;
    int bar = -1;
    // The first row in the top sixth with a single stroke that comes within dx/8 of both edges
    // counts as the bar.
    for (int r = 0; r <= dy / 6 && bar < 0; r++)
        if (g.row_g(r) == 1 && g.lg(0, r) <= dx / 8 && g.rg(W, r) <= dx / 8) bar = r;
    if (bar < 0) return false;
    int centre_top = -1, centre_low = -1, widest = 0;
    // These rows must show only the stem; serifs within the last eighth fall below the range. With
    // dx = 24, margins of 9 and 11 pass, while 12 and 7 differ by 5 and exceed the allowed 4.
    for (int r = dy / 3; r <= H - dy / 8; r++) {
        if (g.row_g(r) != 1) return false;
        const int a = g.lg(0, r), b = g.rg(W, r);
        if (a <= dx / 4 || b <= dx / 4 || abs(a - b) > dx / 8 + 1) return false;
        widest = std::max(widest, g.first_stroke(r));
        const int centre = (a + W - b) / 2;
        if (centre_top < 0) centre_top = centre;
        centre_low = centre;
    }
    if (centre_top < 0 || abs(centre_top - centre_low) > dx / 8 + 1 || 3 * widest > dx) return false;
    // The bar's ends hang free over light columns down to the foot.
    if (g.ug(dx / 8, H) < dy / 2 || g.ug(W - dx / 8, H) < dy / 2) return false;
    // The foot is clearly narrower than the bar (not an I with serifs).
    if (dx - g.lg(0, H) - g.rg(W, H) + dx / 8 > dx - g.lg(0, bar) - g.rg(W, bar)) return false;
    int C = 100;
    if (!g.asc() && g.lines()) soften(&C, 96);
    if (g.desc()) soften(&C, 97);
    g.offer('T', C);
    return C >= 100;
}

// The longest first stroke and its row; the strict comparison in the scan keeps the upper row on a
// tie.
struct t_bar {
    int b = 0, n = 0;
};

// Records the longest first stroke while moving down, and stops where the rows no longer look like
// one stem with a bar. Getting to mid-height is what counts: with dy = 32 the scan starts at row 7
// and ends before row 20, and a stop before row 16 rejects.
bool t_bar_scan(const glyph_probe& g, t_bar* bar) {
    const int dy = g.dy;
    int i = std::max(1, 3 * dy / 16 + dy / 32);
    for (; i < 5 * dy / 8; i++) {
        const int k = g.first_stroke(i);
        if (k > bar->b) bar->b = k, bar->n = i;
        if (g.row_g(i) > 2 && g.row_g(i + 1) > 2) break;
        if (g.row_g(i) != 1 && (g.row_g(i + dy / 8) != 1 || dy < kBarRows)) break;
    }
    return i >= dy / 2;
}

bool t_stem_top(const glyph_probe& g, const t_bar& bar) {
    const int dx = g.dx, dy = g.dy, W = g.W;
    for (int d = 0; d < dy / 4; d++) {
        if (g.row_g(d) == 2 && g.row_g(d + 1) == 2) return false;
        if (g.rg(W, d) > g.rg(W, d > 0 ? d - 1 : 0) + 1) return false;
    }
    bool sticks_out = false;
    // Some row above the bar must have a wider right margin than the bar, or nothing sticks out
    // from the stem.
    for (int d = dy / 8; d < bar.n; d++) sticks_out = sticks_out || g.rg(W, d) > g.rg(W, bar.n);
    if (!sticks_out) return false;
    const int I = std::min({g.first_stroke(dy / 2), g.first_stroke(dy / 4), g.first_stroke(3 * dy / 4)});
    if (2 * bar.b < 3 * I) return false;
    if (g.rg(W, bar.n) >= g.rg(W, dy / 2) - dx / 8 && g.rg(W, bar.n) - dx / 8 >= g.rg(W, bar.n / 2)) return false;
    // Two light pixels right under two dark ones above the bar mean an overhang, such as a hook at
    // the top.
    for (int j = 1; j < bar.n; j++)
        for (int c = 0; c <= dx - 3; c++)
            if (!g.dark_g(c, j) && !g.dark_g(c + 1, j) && g.dark_g(c, j - 1) && g.dark_g(c + 1, j - 1)) return false;
    return true;
}

// A plus sign: the widest row spans the glyph at mid-height and the stem ends above and
// below it stand centred. A t has its bar at the x-height and its foot curls to the right.
bool plus_shape(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    int bar = 0;
    for (int r = 1; r <= H; r++)
        if (g.first_stroke(r) > g.first_stroke(bar)) bar = r;
    // With dy = 24 and H = 23 the widest row must lie between rows 10 and 13.
    if (abs(2 * bar - H) > dy / 6 || g.lg(0, bar) > dx / 8 || g.rg(W, bar) > dx / 8) return false;
    for (int r : {0, H})
        if (g.row_g(r) != 1 || abs(g.lg(0, r) - g.rg(W, r)) > dx / 8 + 1) return false;
    return true;
}

void test_t(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.too_narrow(kArmFloor) || dy < (g.m3 - g.m2) - 1 || g.holes() > 1) return;
    if (plus_shape(g)) return;
    // With m3 - m2 = 20, a height of 19 to 21 starts at 96 and 22 or more at 100; anything shorter
    // was rejected above.
    int C = (g.m3 - g.m2) + 1 < dy ? 100 : 96;
    for (int r : {0, H})
        if (g.row_g(r) != 1) {
            if (dy < kSplitEndRows) return;
            soften(&C, 98);
        }
    t_bar bar;
    if (!t_bar_scan(g, &bar)) return;
    const int b = bar.b, n = bar.n;
    if (dy >= kBarRows && b > 4 && b > dx / 2 && n <= (dy + 4) / 8 && g.kug(W - b / 4, n) + 1 >= g.kug(W - 3 * b / 4, n) &&
        g.kug(0, dy / 2) > dx / 8)
        return;
    if (b < dx / 2) soften(&C, 95);
    if (b >= dx && 9 * dx >= 8 * dy) soften(&C, 99);
    if (!t_stem_top(g, bar)) return;
    if (g.row_g(H - 1) == 2 && g.row_g(H) == 2) return;
    // A foot that does not curl right, below a top that reaches right, is the reverse of what a t
    // shows.
    if (dy >= kFineRows && g.lg(0, 3 * dy / 4) >= g.lg(0, H - 1) && g.rg(W, H - 1) >= g.rg(W, 3 * dy / 4) &&
        g.rg(W, 1) + dx / 16 < g.rg(W, 3 * dy / 16)) {
        if (g.lg(0, 3 * dy / 16) + dx / 16 < g.lg(0, 1) || g.rg(W, 0) == 0 || g.rg(W, 1) == 0) soften(&C, 96);
    }
    if (dx < kNarrowCols && dy >= kBarRows) {
        const int M = g.rg(W, 3 * dy / 16);
        if (M > 0 && g.dg(dx - M, 0) < 3 * dy / 16 && g.lg(0, 3 * dy / 4) + 1 >= g.lg(0, H - 1) &&
            g.rg(W, H - 1) >= g.rg(W, 3 * dy / 4))
            return;
    }
    const int r23 = 2 * dy / 3;
    if (dx >= kNarrowCols && g.row_g(r23) > 1 && g.row_g(r23, 0, dx / 2) >= 1 && g.row_g(r23, dx / 2, W) >= 1 && g.holes() &&
        g.ctx->holes.entries[0].y_min > dy / 4)
        return;
    // More than one stroke at three quarters of the height is accepted only if the foot closes
    // beneath them near the centre column.
    if (g.row_g(3 * dy / 4) > 1 && g.row_g(3 * dy / 4 - 1) > 1) {
        if (g.ug(dx / 2, H) > dy / 4 || g.ug(dx / 2 + 1, H) > dy / 4) return;
        soften(&C, 99);
    }
    const int M = g.rg(W, dy / 2);
    if (M < g.rg(W, dy / 8) && g.dg(dx - M, 0) >= dy / 2) soften(&C, 90);
    if (g.lg(0, dy / 4) - std::min(g.lg(0, 0), g.lg(0, 1)) > 1) return;
    // The deductions for a low top add up: with m1 = 10 and m2 = 30, a top at 26 meets one of the
    // two y0 conditions and a top at 30 meets both. When m2 is 0 there is nothing to compare with,
    // so one fixed deduction stands in.
    if (g.m2 != 0) {
        if (!g.asc()) soften(&C, 99);
        if (g.y0 >= g.m2 - (g.m2 - g.m1) / 4) soften(&C, 99);
        if (g.y0 >= g.m2) soften(&C, 99);
    } else {
        soften(&C, 99);
    }
    if (g.holes()) soften(&C, 95);
    if (g.desc()) soften(&C, 99);
    if (g.box->dots) soften(&C, 90);
    g.offer('t', C);
}

}  // namespace

int recog_T_t(glyph_context* ctx) {
    const glyph_probe g(ctx);
    // A T with full certainty ends the search; a weaker or failed one still lets test_t make its
    // own offer.
    if (test_T(g)) return ctx->box->c;
    test_t(g);
    return ctx->box->c;
}
