// Recognizer groups 16 (Z, z), 17 (W, w) and 7 (micro sign).
#include <algorithm>
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Z: a bar at the top and at the foot, joined by one diagonal from upper right to lower left.
void test_z(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kTwoStrokeFloor) || g.holes() != 0) return;
    auto bar = [&](int r) { return g.row_g(r) == 1 && g.lg(0, r) <= dx / 8 + 1 && g.rg(W, r) <= dx / 8 + 1; };
    if (!(bar(0) || bar(1)) || !(bar(H) || bar(H - 1))) return;
    // Straight bars: already the outermost rows span most of the width (a 2 is round on top).
    auto span = [&](int r) { return dx - g.lg(0, r) - g.rg(W, r); };
    if (4 * span(0) < 3 * dx || 4 * span(H) < 3 * dx) return;
    // Square corners: ink in all four corners (a 2 is round at the top left).
    const int cx = dx / 8, cy = dy / 8;
    if (!g.ink_g(0, cx, 0, cy) || !g.ink_g(W - cx, W, 0, cy) || !g.ink_g(0, cx, H - cy, H) ||
        !g.ink_g(W - cx, W, H - cy, H))
        return;
    const int a = dy / 4 + 1, b = H - dy / 4 - 1;
    if (a >= b) return;
    // The diagonal, seen between the outer eighths (serifs may hang from the bars there).
    const int xa = dx / 8 + 1, xb = W - dx / 8 - 1;
    auto left_edge = [&](int r) { return xa + g.lg(xa, r); };
    for (int r = a; r <= b; r++)
        if (g.row_g(r, xa, xb) != 1 || 2 * g.klg(left_edge(r), r) > dx) return;
    const int ca = left_edge(a) + g.klg(left_edge(a), a) / 2;
    const int cb = left_edge(b) + g.klg(left_edge(b), b) / 2;
    if (ca - cb < dx / 4) return;
    // The diagonal never turns back to the right, and never runs straight down for long
    // (a 2 has an upright stretch on the right).
    int prev = dx, upright_from = a;
    for (int r = a; r <= b; r++) {
        const int c = left_edge(r);
        if (c > prev + 1) return;
        if (abs(c - left_edge(upright_from)) > 1) upright_from = r;
        if (r - upright_from > dy / 5 + 1) return;
        prev = c;
    }
    int C = 100;
    if (!g.lines()) soften(&C, 97);
    if (g.desc()) soften(&C, 96);
    g.offer(g.asc() ? 'Z' : 'z', C);
}

}  // namespace

int recog_Z_z(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_z(g);
    return ctx->box->c;
}

namespace {

// W: two V shapes side by side: two deep valleys from the top, two points at the foot with
// a gap between them, three or four strokes across the middle.
void test_w(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kZigzagFloor) || g.holes() > 1 || 4 * dx < 3 * dy) return;
    const int mid = g.row_g(dy / 2);
    if (mid < 3 || mid > 4) return;
    if (g.row_g(0) < 2 || g.row_g(0) > 4) return;
    if (g.row_g(H) != 2 && g.row_g(H - 1) != 2) return;
    // Valleys open from the top on both sides of the middle (measured below any serifs).
    int left_valley = 0, right_valley = 0;
    for (int c = dx / 8; c <= dx / 2 - dx / 16; c++) left_valley = std::max(left_valley, g.dg(c, dy / 8));
    for (int c = dx / 2 + dx / 16; c <= W - dx / 8; c++) right_valley = std::max(right_valley, g.dg(c, dy / 8));
    if (left_valley < 3 * dy / 8 || right_valley < 3 * dy / 8) return;
    // The middle: a peak rising from the foot gap.
    if (g.ug(dx / 2, H) < dy / 4 && g.ug(dx / 2 + 1, H) < dy / 4 && g.ug(dx / 2 - 1, H) < dy / 4) return;
    if (g.dg(dx / 2, 0) > 2 * dy / 3) return;
    // The outer arms slant inwards.
    if (!(g.lg(0, H) > g.lg(0, 0) + dx / 16 && g.rg(W, H) > g.rg(W, 0) + dx / 16)) return;
    if (g.ink_g(0, dx / 16, H - dy / 6, H) || g.ink_g(W - dx / 16, W, H - dy / 6, H)) return;
    int C = 100;
    if (g.holes()) soften(&C, 95);
    if (g.desc()) soften(&C, 97);
    g.offer(g.asc() ? 'W' : 'w', C);
}

}  // namespace

int recog_W_w(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_w(g);
    return ctx->box->c;
}

namespace {

// Micro sign: a u whose left stem goes on down into the descender.
void test_micro(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kDescenderFloor) || g.holes() > 1) return;
    if (!g.lines() || !g.desc() || g.asc()) return;
    const int base = g.m3 - g.y0;  // base line, frame rows
    if (base < dy / 2 || base >= H) return;
    for (int r = base / 8; r < base - base / 4; r++)
        if (g.row_g(r) != 2) return;
    if (g.dg(dx / 2, 0) < base / 2) return;
    for (int r = base + 2; r <= H; r++)
        if (g.row_g(r) != 1 || g.lg(0, r) > dx / 8 + 1 || g.rg(W, r) < dx / 2) return;
    g.offer(0x00B5, 100);
}

}  // namespace

int recog_micro(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_micro(g);
    return ctx->box->c;
}
