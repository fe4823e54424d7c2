// Recognizer groups 13 (g, G) and 15 (Y, y).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// The topmost and the bottommost of the listed holes (frame rows).
void upper_lower_holes(const hole_list& hl, const hole_list::hole** up, const hole_list::hole** low) {
    *up = *low = &hl.entries[0];
    for (int i = 1; i < hl.num_entries; i++) {
        if (hl.entries[i].y_min < (*up)->y_min) *up = &hl.entries[i];
        if (hl.entries[i].y_max > (*low)->y_max) *low = &hl.entries[i];
    }
}

// g: a bowl in the x-height part and, below it, either a hook ending on the left (one hole)
// or a closed loop (two holes).
void test_g(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kDescenderFloor) || g.holes() < 1 || g.holes() > 2) return;
    if (g.lines() && !g.desc()) return;
    if (g.asc()) return;
    const hole_list::hole *up, *low;
    upper_lower_holes(g.ctx->holes, &up, &low);
    if (!(up->y_min <= dy / 4 && up->y_max <= 2 * dy / 3 && up->x_min <= dx / 2)) return;
    int C = 100;
    if (g.holes() == 1) {
        bool open_left = false, wide_loop = false;
        for (int r = up->y_max + 1; r <= H - dy / 8; r++) open_left = open_left || g.lg(0, r) > dx / 3;
        // A two-storey g whose lower loop did not close: a loop as wide as the glyph.
        for (int r = up->y_max + 1 + (H - up->y_max) / 2; r < H; r++)
            wide_loop = wide_loop || (g.row_g(r) == 2 && g.lg(0, r) <= dx / 8 && g.rg(W, r) <= dx / 8);
        if (open_left) {
            // Single storey: a right stem from the top down past the bowl, then the hook,
            // which ends left of the stem (a q stands on its stem, perhaps with a serif).
            for (int r = dy / 8; r <= up->y_max; r++)
                if (g.rg(W, r) > dx / 4) return;
            int stem_left = 0;  // left edge of the right stem below the bowl, where it stands alone
            for (int r = up->y_max + 1; r <= (up->y_max + H) / 2; r++) {
                const int right_edge = W - g.rg(W, r);
                stem_left = std::max(stem_left, right_edge - g.krg(right_edge, r) + 1);
            }
            int hook_left = dx;
            for (int r = H - dy / 8; r <= H; r++) hook_left = std::min(hook_left, g.lg(0, r));
            if (hook_left + dx / 4 > stem_left) return;
        } else {
            if (!wide_loop) return;
            soften(&C, 97);
        }
        if (g.lg(0, H) >= dx / 2 || g.lg(0, H - 1) >= dx / 2) return;
        // The bowl's left side is round, not a stem (p, q are left to later groups).
        if (g.lg(0, 0) <= dx / 16 && g.lg(0, up->y_max) <= dx / 16) return;
        if (g.row_g(H - dy / 4) > 2) return;
    } else {
        if (!(low->y_min > up->y_max && low->y_min >= dy / 2 && low->y_max >= 3 * dy / 4 - 1)) return;
        // The lower loop is at least as wide as the bowl, and the left side is round.
        if (low->x_max - low->x_min + 1 < up->x_max - up->x_min + 1) return;
        if (g.lg(0, (up->y_min + up->y_max) / 2) > dx / 3) return;
        // The lower loop spans most of the glyph; the lower counter of an & is squeezed by
        // the stroke that runs down to its tail.
        if (2 * (low->x_max - low->x_min + 1) < dx) soften(&C, 95);
    }
    if (!g.lines()) soften(&C, 97);
    g.offer('g', C);
}

// G: round like a C, the lower right side closed, with a bar reaching in from the right.
void test_G(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kWideStackedFloor) || g.holes() != 0) return;
    if (g.lines() && (!g.asc() || g.desc())) return;
    if (g.lg(0, dy / 2) > dx / 8 || g.lg(0, 0) <= dx / 8 || g.lg(0, H) <= dx / 8) return;
    // A round back: its edge moves inwards above and below the middle (a sharp s is
    // just as round on the right, but stands on a straight stem).
    const int back = g.lg(0, dy / 2);
    if (g.lg(0, dy / 6) <= back || g.lg(0, H - dy / 6) <= back) return;
    if (g.dg(dx / 2, 0) > dy / 8 || g.ug(dx / 2, H) > dy / 8) return;
    // Round at the top right (not the flat bar of a 5) and closed all along the left.
    if (g.rg(W, 0) <= dx / 8 || g.rg(W, 1) <= dx / 16) return;
    for (int r = dy / 4; r <= 3 * dy / 4; r++)
        if (g.lg(0, r) > dx / 6 + 1) return;
    // Open in the upper right, closed in the lower right.
    if (g.rg(W, dy / 3) <= dx / 4 || g.rg(W, 3 * dy / 4) > dx / 8) return;
    // The bar: a row in the middle part where the stroke from the right reaches far inwards.
    // Its inner end stands free over the counter (a C's lower end runs on down to the left).
    int bar = -1;
    for (int r = dy / 3; r <= 2 * dy / 3 && bar < 0; r++) {
        const int right = g.rg(W, r), run = g.krg(W - right, r);
        if (!(right <= dx / 8 && run >= dx / 4 && g.row_g(r) == 2)) continue;
        const int inner = W - right - run + 2;  // just inside the bar's inner end
        if (g.dg(inner, r + g.kdg(inner, r)) >= dy / 8) bar = r;
    }
    if (bar < 0) return;
    const int col = W - dx / 4;
    if (g.col_g(col) != 3 && g.col_g(col - 1) != 3) return;
    g.offer('G', 100);
}

}  // namespace

int recog_g_G(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_g(g);
    test_G(g);
    return ctx->box->c;
}

namespace {

// First row from the top where the two arms have met (one run), -1 when none.
int arms_meet(const glyph_probe& g) {
    int r = 0;
    while (r <= g.H && g.row_g(r) != 2) r++;
    while (r <= g.H && g.row_g(r) == 2) r++;
    return r <= g.H && g.row_g(r) == 1 ? r : -1;
}

// Two arms at the top that run together; the V between them is deep.
bool y_arms(const glyph_probe& g, int meet) {
    const int dx = g.dx, dy = g.dy, W = g.W;
    if (g.row_g(dy / 8) != 2 || g.dg(dx / 2, 0) < dy / 4) return false;
    // The gap between the arms narrows downwards.
    const int a = (dy / 8 + meet) / 2;
    auto gap = [&](int r) { return dx - g.lg(0, r) - g.rg(W, r) - g.first_stroke(r) - g.krg(W - g.rg(W, r), r); };
    return gap(dy / 8) > gap(a) && g.lg(0, dy / 8) < g.lg(0, a);
}

void test_Y(const glyph_probe& g, int meet) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.lines() && (!g.asc() || g.desc())) return;
    // The arms meet about half-way down, over an upright stem (a V comes to its point low).
    if (!(meet >= dy / 4 && meet <= 9 * dy / 16)) return;
    if (abs(g.lg(0, meet + dy / 6) - g.lg(0, H - dy / 8)) > dx / 16 + 1) return;
    int centre = -1, widest = 0;
    for (int r = meet + dy / 6; r <= H - dy / 8; r++) {
        const int a = g.lg(0, r), b = g.rg(W, r);
        if (g.row_g(r) != 1 || a <= dx / 4 || b <= dx / 4 || abs(a - b) > dx / 8 + 1) return;
        const int c = (a + W - b) / 2;
        if (centre < 0) centre = c;
        if (abs(c - centre) > dx / 16 + 1) return;
        widest = std::max(widest, g.first_stroke(r));
    }
    if (centre < 0 || 5 * widest > 2 * dx) return;
    // A stem, not a point: as wide at the foot as below the fork.
    if (g.first_stroke(H - dy / 8) + 1 < g.first_stroke((meet + H) / 2)) return;
    g.offer('Y', 100);
}

void test_y(const glyph_probe& g, int meet) {
    const int dy = g.dy, W = g.W, H = g.H;
    if (g.lines() && (g.asc() || !g.desc())) return;
    if (!(meet >= dy / 3 && meet <= 3 * dy / 4)) return;
    // Below the fork one tail that ends at the lower left; a ball or serif at its end may
    // cross twice, but only in the left half.
    for (int r = meet; r <= (meet + H) / 2; r++)
        if (g.row_g(r) != 1) return;
    for (int r = (meet + H) / 2 + 1; r <= H; r++) {
        const int right = g.rg(W, r);
        if (right < g.dx / 4 || (g.row_g(r) != 1 && g.lg(0, r) >= g.dx / 4)) return;
    }
    if (!(g.lg(0, H) < g.rg(W, H) && g.lg(0, meet) > g.lg(0, H))) return;
    // The tail slants to the left: its centre moves left downwards.
    const int c1 = g.lg(0, meet) + g.first_stroke(meet) / 2, c2 = g.lg(0, H - dy / 8) + g.first_stroke(H - dy / 8) / 2;
    if (c2 >= c1) return;
    int C = 100;
    if (!g.lines()) soften(&C, 97);
    g.offer('y', C);
}

}  // namespace

int recog_Y_y(glyph_context* ctx) {
    const glyph_probe g(ctx);
    if (g.below(kNarrowPartFloor) || g.holes() != 0) return ctx->box->c;
    const int meet = arms_meet(g);
    if (meet < 0 || !y_arms(g, meet)) return ctx->box->c;
    test_Y(g, meet);
    test_y(g, meet);
    return ctx->box->c;
}
