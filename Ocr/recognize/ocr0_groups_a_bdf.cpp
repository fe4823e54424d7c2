// Recognizer groups 3 (B, b), 4 (D, d) and 5 (F).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// The left side is one straight stem from row `from` to row `to`: its margin stays small
// and nearly constant.
bool straight_left_stem(const glyph_probe& g, int from, int to, int max_margin) {
    int lo = g.dx, hi = 0;
    for (int r = from; r <= to; r++) {
        const int l = g.lg(0, r);
        lo = std::min(lo, l), hi = std::max(hi, l);
    }
    return hi <= max_margin && hi - lo <= g.dx / 16 + 1;
}

// Ink in the top-left and bottom-left corner squares: the stem's ends (or their serifs)
// fill the corners that a round glyph (O, 0, 8) leaves empty.
bool square_left_corners(const glyph_probe& g) {
    const int cx = g.dx / 8, cy = g.dy / 16;
    return g.ink_g(0, cx, 0, cy) && g.ink_g(0, cx, g.H - cy, g.H);
}

// Frame-relative hole centre row.
int hole_mid_y(const hole_list::hole& h) { return (h.y_min + h.y_max) / 2; }

// B: a straight stem on the left, two holes one above the other, a waist on the right.
void test_B(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kStackedFloor) || g.holes() < 2) return;
    const hole_list& hl = g.ctx->holes;
    hole_list::hole upper = hl.entries[0], lower = hl.entries[1];
    if (hole_mid_y(upper) > hole_mid_y(lower)) std::swap(upper, lower);
    if (!(upper.y_max < lower.y_min && upper.y_min <= dy / 3 && lower.y_max >= 2 * dy / 3)) return;
    // Serifs may stick out left of the stem at the top and the foot.
    if (!straight_left_stem(g, dy / 8, H - dy / 8, dx / 4)) return;
    if (g.lg(0, 0) > dx / 4 || g.lg(0, H) > dx / 4 || !square_left_corners(g)) return;
    const int waist = (upper.y_max + lower.y_min) / 2;
    if (g.rg(W, waist) <= std::min(g.rg(W, hole_mid_y(upper)), g.rg(W, hole_mid_y(lower)))) return;
    if (g.col_g(dx / 2) != 3) return;
    int C = 100;
    if (g.holes() > 2) soften(&C, 90);
    if (!g.asc() && g.lines()) soften(&C, 96);
    if (g.desc()) soften(&C, 97);
    g.offer('B', C);
}

// b: an ascender stem on the left and a bowl with one hole at its foot on the right.
void test_b(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kNarrowPartFloor) || g.holes() < 1) return;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (!(h.y_min >= dy / 4 && h.y_max >= 3 * dy / 4 - 1 && h.x_min >= 1)) return;
    if (g.holes() > 1 && dx < kTwoHolesCols) return;
    // Above the bowl only the stem, at the left side.
    int stem_rows = 0;
    for (int r = 0; r < h.y_min && g.row_g(r) == 1 && g.rg(W, r) >= dx / 2; r++) {
        if (2 * g.first_stroke(r) > dx) return;
        if (r > dy / 16 && g.lg(0, r) > dx / 4) return;  // a serif may stick out left of the stem
        stem_rows++;
    }
    if (stem_rows < dy / 8 + 1) return;
    if (!straight_left_stem(g, dy / 8, H - dy / 8, dx / 4)) return;
    // The bowl closes on the right.
    if (g.rg(W, hole_mid_y(h)) > dx / 8 + 1) return;
    if (g.rg(W, H) <= dx / 16 && g.rg(W, 0) < dx / 2) return;
    int C = 100;
    if (g.holes() > 1) soften(&C, 95);
    if (g.lines() && !g.asc()) soften(&C, 90);
    if (g.desc()) soften(&C, 96);
    g.offer('b', C);
}

}  // namespace

int recog_B_b(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_B(g);
    test_b(g);
    return ctx->box->c;
}

namespace {

// D: a straight stem on the left, one large hole, the right side round.
void test_D(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kStemPartsFloor) || g.holes() != 1) return;
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (!(h.y_min <= dy / 4 && h.y_max >= 3 * dy / 4 && h.x_min <= dx / 2)) return;  // bold stems are wide
    if (!straight_left_stem(g, dy / 8, H - dy / 8, dx / 4)) return;
    if (g.lg(0, 0) > dx / 4 || g.lg(0, H) > dx / 4 || !square_left_corners(g)) return;
    if (g.dg(dx / 4, 0) != 0 || g.ug(dx / 4, H) != 0) return;
    if (g.rg(W, 0) <= dx / 8 || g.rg(W, H) <= dx / 8 || g.rg(W, dy / 2) > dx / 8) return;
    // The right side bulges: widest in the middle.
    if (g.rg(W, dy / 2) >= g.rg(W, dy / 8) && g.rg(W, dy / 8) > 0) return;
    int C = 100;
    if (!g.asc() && g.lines()) soften(&C, 95);
    if (g.desc()) soften(&C, 97);
    g.offer('D', C);
}

bool d_page_shape(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    const int xm = x0 + dx / 2, xq = x0 + dx / 4;
    if (!g.ink_p(x0, xm, y1 - dy / 6, y1 - dy / 9)) return false;
    if (!g.ink_p(x0, xm, y1 - dy / 3, y1 - dy / 3) || !g.ink_p(xm, x1, y1 - dy / 3, y1 - dy / 3)) return false;
    if (!g.ink_p(x1 - dx / 4, x1, y0 + dy / 8, y0 + dy / 8)) return false;
    if (!g.ink_p(xm, xm, y1 - dy / 4, y1)) return false;
    if (dy > kSerifBandRows && g.ink_p(x0, xq, y0, y0 + dy / 5)) return false;
    if (g.ink_p(x0, xq, y0, y0 + dy / 6)) return false;
    return g.ink_p(x0, xq, y1 - dy / 8, y1) && g.ink_p(xm - 1, xm, y1 - dy / 8, y1);
}

void test_d(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.too_short(kTwoStrokeFloor) || g.holes() < 1) return;
    if (!d_page_shape(g)) return;
    if (g.rg(W, 3 * dy / 4) + 1 < g.rg(W, dy / 4)) return;
    int found = 0;
    for (int c = 0; c <= W && found < dx / 8 + 1; c++) found += g.col_g(c) == 2;
    if (found < dx / 8) return;
    int C = found == dx / 8 ? 99 : 100;
    int budget = dy / 6 + 1, r = dy / 4;
    for (; r <= H && budget > 0; r++) {
        const int n = g.row_g(r);
        if (n == 2) budget--;
        if (n > 3) budget++;
    }
    if (r > H && budget > 0) soften(&C, 98);
    int stem = 0;
    for (int y = 0; y < dy / 2; y++) stem += g.row_g(y) == 1 && g.row_g(y, dx / 2, W) == 1;
    if (stem < dy / 8 + 1) return;
    if (g.holes() > 1) {
        if (dx < kTwoHolesCols) return;
        soften(&C, 95);
    }
    const hole_list::hole& h = g.ctx->holes.entries[0];
    if (!(h.y_min >= dy / 4 && h.y_max >= dy - dy / 4 - 1)) return;
    if (g.row_g(H - dy / 4) != 2) {
        if (dy >= kFineRows) return;
        soften(&C, 96);
    }
    if (!g.asc()) soften(&C, 98);
    if (g.desc()) soften(&C, 99);
    g.offer('d', C);
}

}  // namespace

int recog_D_d(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_D(g);
    test_d(g);
    return ctx->box->c;
}

namespace {

// F: a straight stem on the left, a top arm and a middle arm, nothing at the foot's right.
void test_F(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kStemPartsFloor) || g.holes() != 0) return;
    int stem_end = dx;  // where the first stroke from the left ends soonest
    for (int r = dy / 4; r < 3 * dy / 4; r++) stem_end = std::min(stem_end, g.lg(0, r) + g.first_stroke(r));
    if (stem_end > dx / 2) return;
    if (!straight_left_stem(g, dy / 8, H - dy / 8, dx / 4)) return;
    const int probe_col = stem_end + (W - stem_end) / 2;  // right of a serif at the foot
    if (g.col_g(probe_col) != 2) return;
    if (std::min(g.rg(W, 0), g.rg(W, 1)) > dx / 4) return;
    // The gap under the top arm opens to the right (a serif may hang from the arm's end).
    const int top_arm = g.kdg(probe_col, 0), gap = g.dg(probe_col, top_arm);
    if (g.lg(probe_col, top_arm + gap / 2) < W - probe_col - dx / 8) return;
    int mid_arm = dx;
    for (int r = dy / 3; r <= 2 * dy / 3; r++) mid_arm = std::min(mid_arm, g.rg(W, r));
    if (mid_arm > dx / 2) return;
    // The foot: nothing reaches far to the right.
    for (int r = 3 * dy / 4; r <= H; r++)
        if (g.rg(W, r) < dx / 3) return;
    int C = 100;
    if (!g.asc() && g.lines()) soften(&C, 96);
    if (g.desc()) soften(&C, 97);
    g.offer('F', C);
}

}  // namespace

int recog_F(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_F(g);
    return ctx->box->c;
}
