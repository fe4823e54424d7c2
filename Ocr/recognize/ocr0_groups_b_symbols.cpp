// Recognizer group 34: ß + $ & ? ! * @ §, tested in that order.
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// First row at or below r0 (and above r1) that holds no ink; -1 when none.
int empty_row(const glyph_probe& g, int r0, int r1) {
    for (int r = r0; r < r1; r++)
        if (!g.ink_g(0, g.dx - 1, r, r)) return r;
    return -1;
}

int sharp_s(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kTallBodyFloor) || g.holes() > 1 || !g.asc() || g.desc()) return 0;
    // A serif ß may close its upper bow against the stem; B closes both.
    if (g.holes() == 1 && g.ctx->holes.entries[0].y_max >= dy / 2) return 0;
    const int edge = g.lg(0, dy / 2);
    if (edge > dx / 5) return 0;
    for (int r = dy / 4; r <= H - dy / 8; r++)
        if (g.lg(0, r) > edge + 1) return 0;
    const int top = dy / 16 + 1;
    if (g.dg(dx / 2, 0) > dy / 8 || g.lg(0, 0) < dx / 8 + 1 || 3 * g.first_stroke(top) < dx) return 0;  // a round top
    // Two bumps on the right with a waist between them; open at the foot between stem and bump.
    int upper = W, lower = W, waist = 0;
    for (int r = dy / 8; r <= dy / 3; r++) upper = g.rg(W, r) < upper ? g.rg(W, r) : upper;
    for (int r = dy / 2; r <= 7 * dy / 8; r++) lower = g.rg(W, r) < lower ? g.rg(W, r) : lower;
    for (int r = dy / 4; r <= dy / 2; r++) waist = g.rg(W, r) > waist ? g.rg(W, r) : waist;
    if (upper > dx / 5 || lower > dx / 8 || waist < upper + dx / 8) return 0;
    if (g.row_g(3 * dy / 4) != 2) return 0;
    return 100;
}

int plus_sign(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kCrossedFloor) || g.holes() > 0 || 3 * dx < 2 * dy || 3 * dy < 2 * dx) return 0;
    int bar = -1, stem = -1;
    for (int r = dy / 3; r <= 2 * dy / 3 && bar < 0; r++)
        if (g.row_g(r) == 1 && g.lg(0, r) <= dx / 10 && g.rg(W, r) <= dx / 10) bar = r;
    for (int c = dx / 3; c <= 2 * dx / 3 && stem < 0; c++)
        if (g.col_g(c) == 1 && g.dg(c, 0) <= dy / 10 && g.ug(c, H) <= dy / 10) stem = c;
    if (bar < 0 || stem < 0) return 0;
    const int qx = dx / 4, qy = dy / 4;
    if (g.ink_g(0, qx, 0, qy) || g.ink_g(W - qx, W, 0, qy) || g.ink_g(0, qx, H - qy, H) || g.ink_g(W - qx, W, H - qy, H))
        return 0;
    return 100;
}

int dollar(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kCrossedTallFloor) || g.holes() > 2 || dy < dx) return 0;
    // The bar sticks out above and below the S as one narrow central run.
    for (int r : {0, H})
        if (g.row_g(r) != 1 || 4 * g.first_stroke(r) > dx + 3 || g.lg(0, r) < dx / 4 || g.rg(W, r) < dx / 4) return 0;
    bool upper_open = false, lower_open = false;
    for (int r = dy / 4; r <= dy / 2; r++) upper_open = upper_open || g.rg(W, r) >= dx / 3;
    for (int r = dy / 2; r <= 3 * dy / 4; r++) lower_open = lower_open || g.lg(0, r) >= dx / 3;
    if (!upper_open || !lower_open) return 0;
    if (g.col_g(dx / 2) > 3 && g.col_g(dx / 2 + 1) > 3) return 0;
    // The S: its upper bow reaches the left edge, its lower bow the right edge.
    if (g.lg(0, dy / 4) > dx / 5 || g.rg(W, 3 * dy / 4) > dx / 5) return 0;
    if (!g.has_lines()) return 98;
    // It stands on the base line and rises above the x-height (a raised * does not).
    return g.y0 < g.box->m2 && g.y1 >= g.box->m3 - 1 ? 100 : 0;
}

int ampersand(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kWideTallFloor) || g.holes() < 1 || g.holes() > 2) return 0;
    const hole_list::hole& big = g.ctx->holes.entries[0];
    if ((big.x_min + big.x_max) / 2 > 2 * dx / 3) return 0;
    // A narrow loop on top, a wide bowl below it, the tail at the bottom right and an arm
    // that reaches out to the right around mid-height.
    if (g.rg(W, dy / 6) < dx / 4 || g.lg(0, 3 * dy / 4) > dx / 8) return 0;
    // The loop on top stands in from the left edge: no straight stem as in b or k.
    if (g.lg(0, dy / 6) < dx / 10 || g.lg(0, dy / 4) < g.lg(0, 3 * dy / 4) + dx / 10) return 0;
    bool tail = false, arm = false, crossed = false;
    for (int r = 3 * dy / 4; r <= H; r++) tail = tail || g.rg(W, r) <= dx / 8;
    for (int r = dy / 3; r <= 2 * dy / 3; r++) arm = arm || g.rg(W, r) <= dx / 6;
    // The stroke that runs down to the tail crosses the lower bowl: three runs in a row
    // (the bowl of a 6 gives two).
    for (int r = dy / 2; r <= 3 * dy / 4; r++) crossed = crossed || g.row_g(r) >= 3;
    if (!tail || !arm || !crossed) return 0;
    if (g.stroke_top_to_bottom()) return 0;  // a $
    int v = 100;
    if (!g.has_lines()) soften(&v, 98);
    return v;
}

int question(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kTallBodyFloor) || g.holes() > 0 || 3 * dx < dy) return 0;
    const int gap = empty_row(g, dy / 2, H);
    if (gap < 0 || H - gap > dy / 3) return 0;
    int below = gap;
    while (below < H && !g.ink_g(0, W, below, below)) below++;
    if (g.row_g(below) != 1 || g.row_g(gap - 1) != 1) return 0;
    bool bulge = false, end = false;
    for (int r = dy / 8; r <= dy / 3; r++) bulge = bulge || g.rg(W, r) <= dx / 6;
    for (int r = 0; r <= dy / 3; r++) end = end || g.lg(0, r) <= dx / 5;
    if (!bulge || !end || g.dg(dx / 2, 0) > dy / 8 || g.lg(0, dy / 2) < dx / 3) return 0;
    return 100;
}

int exclamation(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.too_short(kThinTallFloor) || g.holes() > 0 || dy < 3 * dx) return 0;
    const int gap = empty_row(g, dy / 2, H);
    if (gap < 0 || H - gap > dy / 3) return 0;
    for (int r = 0; r < gap; r++)
        if (g.row_g(r) != 1) return 0;
    int below = gap;
    while (below < H && !g.ink_g(0, W, below, below)) below++;
    for (int r = below; r <= H; r++)
        if (g.row_g(r) != 1) return 0;
    // Dot under the bar's foot, the bar not wider at the foot than at the top.
    const int foot = g.lg(0, gap - 1) + g.first_stroke(gap - 1) / 2, dot = g.lg(0, H) + g.first_stroke(H) / 2;
    if (abs(foot - dot) > dx / 4 + 1 || g.first_stroke(gap - 1) > g.first_stroke(0) + 1) return 0;
    return 100;
}

int asterisk(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    const char_box* b = g.box;
    if (g.below(kCornerFloor) || g.holes() > 0 || 2 * dx < dy || 2 * dy < dx) return 0;
    // Raised: from about the x-height's top down to well above the base line.
    if (!g.has_lines() || 4 * g.y1 >= b->m2 + 3 * b->m3 || g.y0 > b->m2 + (b->m3 - b->m2) / 4) return 0;
    if (g.dg(dx / 2, 0) > dy / 8 || g.row_g(H) < 1) return 0;
    int odd = 0, dark = 0;
    for (int y = 0; y < dy; y++)
        for (int x = 0; x < dx; x++)
            if (g.dark_g(x, y)) {
                dark++;
                if (!g.dark_g(dx - 1 - x, y)) odd++;
            }
    if (dark == 0 || 100 * odd > 30 * dark) return 0;
    if (g.row_g(H) < 2 && g.row_g(dy / 4) < 2) return 0;  // arms spread out somewhere
    return 98;
}

int at_sign(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    if (g.below(kWideCapitalFloor) || g.holes() < 1 || 2 * dx < dy) return 0;
    const int W = dx - 1, H = dy - 1;
    // A round outer ring: light corners on the left and at the top right.
    const int qx = dx / 12, qy = dy / 12;
    if (g.ink_g(0, qx, 0, qy) || g.ink_g(0, qx, H - qy, H) || g.ink_g(W - qx, W, 0, qy)) return 0;
    if (g.row_g(dy / 8) > 2 || g.row_g(H - dy / 8) > 3) return 0;
    // The ring closes over the middle column and on the right at mid-height (an & is open
    // at its top right).
    if (g.dg(dx / 2, 0) > dy / 8 || g.rg(W, dy / 2) > dx / 8) return 0;
    // Inside it the a: four runs down the middle, three across.
    const int down = g.col_g(dx / 2) >= 4 ? g.col_g(dx / 2) : g.col_g(dx / 2 + 1) >= 4 ? g.col_g(dx / 2 + 1) : g.col_g(dx / 2 - 1);
    if (down < 4 || down > 5) return 0;
    if (g.row_g(dy / 2) < 3 || g.row_g(dy / 2) > 4 || g.lg(0, dy / 2) > dx / 8) return 0;
    return 100;
}

int section(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    if (g.below(kTallStackFloor) || g.holes() > 2 || dy < 2 * dx) return 0;
    if (g.col_g(dx / 2) < 4 || g.row_g(dy / 2) != 2) return 0;
    if (g.lg(0, dy / 4) > dx / 4 || g.rg(dx - 1, 3 * dy / 4) > dx / 4) return 0;
    return 95;
}

}  // namespace

int recog_symbols(glyph_context* context) {
    static const shape_test kSymbols[] = {{0x00DF, sharp_s},   {'+', plus_sign}, {'$', dollar},
                                          {'&', ampersand},    {'?', question},  {'!', exclamation},
                                          {'*', asterisk},     {'@', at_sign},   {0x00A7, section}};
    return offer_each(glyph_probe(context), kSymbols);
}
