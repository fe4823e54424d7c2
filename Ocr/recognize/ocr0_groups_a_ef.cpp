// Recognizer groups 1 (e, E) and 2 (f).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

struct e_state {
    int b = 0, yb = 0;
    bool narrow = false;
};

bool e_round_left(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    const int xm = x0 + dx / 2, ym = y0 + dy / 2;
    if (!(g.lp(x0, ym) <= dx / 3 && g.dp(xm, y0) <= dy / 3 && g.up(xm, y1) <= dy / 3)) return false;
    if (!(g.row_p(y0 + dy / 4, x0, x1) < 3 || g.row_p(y0 + dy / 4 + 1, x0, x1) <= 2)) return false;
    const int R0 = g.lp(x0, ym);
    if (!(R0 <= dx / 2 && g.lp(x0, y0) >= R0 && g.lp(x0, y1) >= R0)) return false;
    if (g.dp(xm, y0) > dx / 2) return false;
    const int f = std::min(g.dp(xm, y0), g.dp(x1 - dx / 3, y0));
    if (!(g.dp(x0, y0) >= f && g.dp(x1, y0) >= f)) return false;
    const int e = g.up(xm, y1);
    if (!(e <= dx / 2 && g.up(x0, y1) >= e && g.up(x1, y1) >= e)) return false;
    if (dx >= kQuarterCols &&
        !(2 * g.lp(x0, (y0 + y1) / 2) - g.lp(x0, (3 * y0 + y1) / 4) - g.lp(x0, (y0 + 3 * y1) / 4) < dx / 4))
        return false;
    bool two = false;
    for (int y = y0 + 1; y <= y0 + dy / 2 - 1 && !two; y++) two = g.row_p(y, x0, x1) == 2;
    if (!two) return false;
    if (g.holds(kEyeCountSize)) {
        int n = 0;
        for (int x = x0 + dx / 4; x <= x1 - dx / 4 && n <= dx / 4; x++) n += g.col_p(x, y0, y1) == 3;
        if (n < dx / 4 - 1 || n == 0) return false;
    }
    return true;
}

// The bar under the eye: the row where the opening on the right is widest.
bool e_bar(const glyph_probe& g, e_state* s, int* P0) {
    const int dx = g.dx, dy = g.dy, x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    const int ra = y0 + dy / 3, rb = y1 - dy / 6 - 1;
    s->b = 0, s->yb = ra;
    for (int r = ra; r <= rb; r++) {
        const int v = g.rp(x1, r, dy - 1);
        if (v >= s->b) s->b = v, s->yb = r;
    }
    if (s->b < dx / 2) {
        int S = dx;
        for (int r = ra; r <= rb; r++) {
            const int l = g.lp(x0, r, dy - 1);
            if (l > dx / 2) break;
            const int run = g.klp(x0 + l, r);
            if (run < S) S = run;
        }
        int o = dx + 1;
        for (int r = ra; r <= rb; r++) {
            const int run = g.krp(x1 - g.rp(x1, r, dy - 1), r);
            if (run < o) o = run, s->yb = r;
        }
        if (2 * S < 3 * o) return false;
        if (S < 3 * o) soften(P0, 99);
        if (S < 2 * o) soften(P0, 99);
        const int light = g.rp(x1, s->yb, dy - 1);
        const int dark = g.krp(x1 - light, s->yb);
        s->b = light + dark + g.rp(x1 - light - dark, s->yb, dx - 1);
        s->narrow = true;
    }
    if (!(s->b >= dx / 2 && x0 + dx / 6 < x1 - dx / 6)) return false;
    bool closed = false;
    for (int x = x0 + dx / 6; x <= x1 - dx / 6 - 1 && !closed; x++) closed = g.col_p(x, y0, s->yb) >= 2;
    if (!closed) return false;
    if (dy >= kWholeBarRows && !s->narrow && g.row_p(s->yb, x0, x1) != 1) return false;
    return g.row_p(s->yb, x0, x1 - dx / 3) == 1 || g.row_p(s->yb + 1, x0, x1 - dx / 3) == 1;
}

bool e_eye_and_margins(const glyph_probe& g, const e_state& s, int* P0) {
    const int dx = g.dx, dy = g.dy, x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    const hole_list& holes = g.ctx->holes;
    if (g.holes() == 0 || holes.entries[0].y_max >= s.yb - y0) {
        if (g.asc()) return false;
        int n = 0;
        for (int x = x0 + dx / 8; x <= x1 - 2; x++) n += g.ink_p(x, x, y0 + dy / 4, s.yb);
        if (n < dx / 2) return false;
    }
    for (int i = 0; i < holes.num_entries; i++)
        if (holes.entries[i].y_min > s.yb - y0) return false;
    if (g.holes() == 1 && holes.entries[0].x_min >= dx / 2) soften(P0, 95);
    int V = -1, yv = y0 + dy / 4;
    for (int r = y0 + dy / 4; r <= y1 - dy / 4 - 1; r++) {
        const int v = g.lp(x0, r);
        if (v >= V) V = v, yv = r;
    }
    if (yv > y0 + dy / 4 && yv < y1 - dy / 4 - 1 && V > dx / 2) return false;
    if (V > dx / 4) soften(P0, 99);
    const int xm = x0 + dx / 2;
    if (g.crp(xm, y1 - dy / 4, x1, y1) == 0 && g.crp(xm, y1 - dy / 4, x1 - 1, y1) == 0 &&
        g.crp(xm, y1 - dy / 4, x1, y1 - 1) == 0) {
        if (g.desc()) return false;
        soften(P0, 99);
    }
    if (g.asc() && g.rp(x1, y1 - dy / 3, dx) <= dx / 8) {
        const int mid = g.lp(x0, y0 + dy / 2, dx);
        if (mid >= g.lp(x0, y0 + dy / 4, dx) && mid >= g.lp(x0, y0 + dy / 8, dx)) return false;
        if (mid >= g.lp(x0, y1 - dy / 4, dx) && mid >= g.lp(x0, y1 - dy / 8, dx)) return false;
    }
    return !(g.lg(0, dy - 2) < g.lg(0, dy - 1 - dy / 8) && dy > kFineRows);
}

// Offers 'e'; true when it was offered with 100.
bool test_e(const glyph_probe& g) {
    if (g.below(kTwoStrokeFloor) || g.holes() > 2) return false;
    int P0 = g.holes() == 1 ? 100 : 97;
    e_state s;
    if (!e_round_left(g) || !e_bar(g, &s, &P0) || !e_eye_and_margins(g, s, &P0)) return false;
    if (g.m2 == 0) {
        soften(&P0, 99);
    } else {
        if (g.desc()) soften(&P0, 99);
        if (g.asc()) soften(&P0, 99);
    }
    g.offer('e', P0);
    return P0 >= 100;
}

// E: a straight stem on the left with three arms to the right, the middle one inside.
void test_E(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kStemPartsFloor) || g.holes() > 1) return;
    // The stem's right edge: where the first stroke from the left ends soonest (arms and
    // serifs only lengthen it).
    int lo = dx, hi = 0, stem_end = dx;
    for (int r = dy / 8; r <= H - dy / 8; r++) {
        const int l = g.lg(0, r);
        if (l < lo) lo = l;
        if (l > hi) hi = l;
        if (r > dy / 4 && r < 3 * dy / 4) stem_end = std::min(stem_end, l + g.first_stroke(r));
    }
    if (hi > dx / 4 || hi - lo > dx / 8 + 1 || stem_end > dx / 2) return;
    // The stem meets the top arm at the top-left corner (the hook of an f bends over it).
    if (std::min(g.lg(0, 0), g.lg(0, 1)) > hi + dx / 8) return;
    const int probe_col = stem_end + (W - stem_end) / 3;
    if (g.col_g(probe_col) != 3) return;
    // Top and bottom arms reach the right side, the gaps between them open to the right.
    if (std::min(g.rg(W, 0), g.rg(W, 1)) > dx / 4 || std::min(g.rg(W, H), g.rg(W, H - 1)) > dx / 4) return;
    // The gaps between the arms open to the right (serifs at the arms' ends may stand up).
    int y = g.kdg(probe_col, 0);
    for (int gap = 0; gap < 2; gap++) {
        const int h = g.dg(probe_col, y);
        if (g.lg(probe_col, y + h / 2) < W - probe_col - dx / 8) return;
        y += h;
        y += g.kdg(probe_col, y);
    }
    int mid_arm = dx;
    for (int r = dy / 3; r <= 2 * dy / 3; r++) mid_arm = std::min(mid_arm, g.rg(W, r));
    if (mid_arm > dx / 2) return;
    int C = 100;
    if (g.holes()) soften(&C, 95);
    if (!g.asc() && g.lines()) soften(&C, 96);
    if (g.desc()) soften(&C, 97);
    g.offer('E', C);
}

}  // namespace

int recog_e_E(glyph_context* ctx) {
    const glyph_probe g(ctx);
    if (test_e(g)) return ctx->box->c;
    test_E(g);
    return ctx->box->c;
}

namespace {

// f: a narrow stem, a hook to the upper right and a cross bar at the x-height that sticks
// out on both sides of the stem.
void test_f(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kNarrowPartFloor) || g.holes() > 1) return;
    if (g.lines() && !g.asc()) return;
    // The hook: the top is right of the left side and reaches over to the right.
    if (g.lg(0, 0) <= dx / 4 || std::min(g.rg(W, 0), g.rg(W, 1)) > dx / 3) return;
    // Bar: the widest row of the upper half, spanning most of the width.
    int bar = -1, bar_w = 0;
    for (int r = dy / 6; r <= dy / 2; r++) {
        const int w = dx - g.lg(0, r) - g.rg(W, r);
        if (g.row_g(r) == 1 && w > bar_w) bar_w = w, bar = r;
    }
    if (bar < 0 || 3 * bar_w < 2 * dx || g.lg(0, bar) > dx / 5) return;
    if (g.lines() && abs(g.y0 + bar - g.m2) > (g.m3 - g.m2) / 4 + 1) return;
    // Below the bar one narrow stem down to the foot, left of the hook's end.
    int stem_l = dx, stem_r = 0;
    int below = bar;
    while (below < H && 2 * (dx - g.lg(0, below) - g.rg(W, below)) > dx) below++;
    if (below > 2 * dy / 3) return;
    for (int r = below + dy / 32; r <= H - dy / 8; r++) {
        if (g.row_g(r) != 1) return;
        const int l = g.lg(0, r), w = g.first_stroke(r);
        if (2 * w > dx || l == 0) return;
        if (2 * r >= below + H) stem_l = std::min(stem_l, l), stem_r = std::max(stem_r, l + w);  // clear of the bar
    }
    if (stem_r == 0 || stem_r - stem_l > dx / 2) return;
    // Between hook and bar the right side is open (below a ball terminal, if any).
    bool open_right = false;
    for (int r = bar / 3; r < bar && !open_right; r++) open_right = g.rg(W, r) >= dx / 4;
    if (!open_right) return;
    // The stem goes up into a hook that ends right of the stem (a t ends at its stem).
    if (W - std::min(g.rg(W, 0), g.rg(W, 1)) - stem_r < std::max(1, dx / 5)) return;
    int C = 100;
    if (g.holes()) soften(&C, 90);
    if (g.desc()) soften(&C, 98);
    g.offer('f', C);
}

}  // namespace

int recog_f(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_f(g);
    return ctx->box->c;
}
