// Recognizer group 34: ß + $ & ? ! * @ §, tested in that order.
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// First row at or below r0 (and above r1) that holds no ink; -1 when none.
int empty_row(const glyph_context* g, int r0, int r1) {
    for (int r = r0; r < r1; r++)
        if (!ink_g(g, 0, g->dx - 1, r, r)) return r;
    return -1;
}

int sharp_s(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 7 || g->holes.count > 1 || !g->has_ascender || g->has_descender) return 0;
    // A serif ß may close its upper bow against the stem; B closes both.
    if (g->holes.count == 1 && g->holes.entries[0].y_max >= dy / 2) return 0;
    const int edge = lg(g, 0, dy / 2);
    if (edge > dx / 5) return 0;
    for (int r = dy / 4; r <= H - dy / 8; r++)
        if (lg(g, 0, r) > edge + 1) return 0;
    const int top = dy / 16 + 1;
    if (dg(g, dx / 2, 0) > dy / 8 || lg(g, 0, 0) < dx / 8 + 1 || 3 * first_stroke(g, top) < dx) return 0;  // a round top
    // Two bumps on the right with a waist between them; open at the foot between stem and bump.
    int upper = W, lower = W, waist = 0;
    for (int r = dy / 8; r <= dy / 3; r++) upper = rg(g, W, r) < upper ? rg(g, W, r) : upper;
    for (int r = dy / 2; r <= 7 * dy / 8; r++) lower = rg(g, W, r) < lower ? rg(g, W, r) : lower;
    for (int r = dy / 4; r <= dy / 2; r++) waist = rg(g, W, r) > waist ? rg(g, W, r) : waist;
    if (upper > dx / 5 || lower > dx / 8 || waist < upper + dx / 8) return 0;
    if (row_g(g, 3 * dy / 4) != 2) return 0;
    return 100;
}

int plus_sign(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 4 || dy <= 4 || g->holes.count > 0 || 3 * dx < 2 * dy || 3 * dy < 2 * dx) return 0;
    int bar = -1, stem = -1;
    for (int r = dy / 3; r <= 2 * dy / 3 && bar < 0; r++)
        if (row_g(g, r) == 1 && lg(g, 0, r) <= dx / 10 && rg(g, W, r) <= dx / 10) bar = r;
    for (int c = dx / 3; c <= 2 * dx / 3 && stem < 0; c++)
        if (col_g(g, c) == 1 && dg(g, c, 0) <= dy / 10 && ug(g, c, H) <= dy / 10) stem = c;
    if (bar < 0 || stem < 0) return 0;
    const int qx = dx / 4, qy = dy / 4;
    if (ink_g(g, 0, qx, 0, qy) || ink_g(g, W - qx, W, 0, qy) || ink_g(g, 0, qx, H - qy, H) || ink_g(g, W - qx, W, H - qy, H))
        return 0;
    return 100;
}

int dollar(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 4 || dy <= 9 || g->holes.count > 2 || dy < dx) return 0;
    // The bar sticks out above and below the S as one narrow central run.
    for (int r : {0, H})
        if (row_g(g, r) != 1 || 4 * first_stroke(g, r) > dx + 3 || lg(g, 0, r) < dx / 4 || rg(g, W, r) < dx / 4) return 0;
    bool upper_open = false, lower_open = false;
    for (int r = dy / 4; r <= dy / 2; r++) upper_open = upper_open || rg(g, W, r) >= dx / 3;
    for (int r = dy / 2; r <= 3 * dy / 4; r++) lower_open = lower_open || lg(g, 0, r) >= dx / 3;
    if (!upper_open || !lower_open) return 0;
    if (col_g(g, dx / 2) > 3 && col_g(g, dx / 2 + 1) > 3) return 0;
    // The S: its upper bow reaches the left edge, its lower bow the right edge.
    if (lg(g, 0, dy / 4) > dx / 5 || rg(g, W, 3 * dy / 4) > dx / 5) return 0;
    if (!has_lines(g)) return 98;
    // It stands on the base line and rises above the x-height (a raised * does not).
    return g->y0 < g->box->m2 && g->y1 >= g->box->m3 - 1 ? 100 : 0;
}

int ampersand(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 4 || dy <= 7 || g->holes.count < 1 || g->holes.count > 2) return 0;
    const hole_list::hole& big = g->holes.entries[0];
    if ((big.x_min + big.x_max) / 2 > 2 * dx / 3) return 0;
    // A narrow loop on top, a wide bowl below it, the tail at the bottom right and an arm
    // that reaches out to the right around mid-height.
    if (rg(g, W, dy / 6) < dx / 4 || lg(g, 0, 3 * dy / 4) > dx / 8) return 0;
    // The loop on top stands in from the left edge: no straight stem as in b or k.
    if (lg(g, 0, dy / 6) < dx / 10 || lg(g, 0, dy / 4) < lg(g, 0, 3 * dy / 4) + dx / 10) return 0;
    bool tail = false, arm = false, crossed = false;
    for (int r = 3 * dy / 4; r <= H; r++) tail = tail || rg(g, W, r) <= dx / 8;
    for (int r = dy / 3; r <= 2 * dy / 3; r++) arm = arm || rg(g, W, r) <= dx / 6;
    // The stroke that runs down to the tail crosses the lower bowl: three runs in a row
    // (the bowl of a 6 gives two).
    for (int r = dy / 2; r <= 3 * dy / 4; r++) crossed = crossed || row_g(g, r) >= 3;
    if (!tail || !arm || !crossed) return 0;
    if (stroke_top_to_bottom(g)) return 0;  // a $
    int v = 100;
    if (!has_lines(g)) soften(&v, 98);
    return v;
}

int question(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 7 || g->holes.count > 0 || 3 * dx < dy) return 0;
    const int gap = empty_row(g, dy / 2, H);
    if (gap < 0 || H - gap > dy / 3) return 0;
    int below = gap;
    while (below < H && !ink_g(g, 0, W, below, below)) below++;
    if (row_g(g, below) != 1 || row_g(g, gap - 1) != 1) return 0;
    bool bulge = false, end = false;
    for (int r = dy / 8; r <= dy / 3; r++) bulge = bulge || rg(g, W, r) <= dx / 6;
    for (int r = 0; r <= dy / 3; r++) end = end || lg(g, 0, r) <= dx / 5;
    if (!bulge || !end || dg(g, dx / 2, 0) > dy / 8 || lg(g, 0, dy / 2) < dx / 3) return 0;
    return 100;
}

int exclamation(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dy <= 7 || g->holes.count > 0 || dy < 3 * dx) return 0;
    const int gap = empty_row(g, dy / 2, H);
    if (gap < 0 || H - gap > dy / 3) return 0;
    for (int r = 0; r < gap; r++)
        if (row_g(g, r) != 1) return 0;
    int below = gap;
    while (below < H && !ink_g(g, 0, W, below, below)) below++;
    for (int r = below; r <= H; r++)
        if (row_g(g, r) != 1) return 0;
    // Dot under the bar's foot, the bar not wider at the foot than at the top.
    const int foot = lg(g, 0, gap - 1) + first_stroke(g, gap - 1) / 2, dot = lg(g, 0, H) + first_stroke(g, H) / 2;
    if (abs(foot - dot) > dx / 4 + 1 || first_stroke(g, gap - 1) > first_stroke(g, 0) + 1) return 0;
    return 100;
}

int asterisk(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    const char_box* b = g->box;
    if (dx <= 3 || dy <= 3 || g->holes.count > 0 || 2 * dx < dy || 2 * dy < dx) return 0;
    // Raised: from about the x-height's top down to well above the base line.
    if (!has_lines(g) || 4 * g->y1 >= b->m2 + 3 * b->m3 || g->y0 > b->m2 + (b->m3 - b->m2) / 4) return 0;
    if (dg(g, dx / 2, 0) > dy / 8 || row_g(g, H) < 1) return 0;
    int odd = 0, dark = 0;
    for (int y = 0; y < dy; y++)
        for (int x = 0; x < dx; x++)
            if (dark_g(g, x, y)) {
                dark++;
                if (!dark_g(g, dx - 1 - x, y)) odd++;
            }
    if (dark == 0 || 100 * odd > 30 * dark) return 0;
    if (row_g(g, H) < 2 && row_g(g, dy / 4) < 2) return 0;  // arms spread out somewhere
    return 98;
}

int at_sign(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy;
    if (dx <= 6 || dy <= 6 || g->holes.count < 1 || 2 * dx < dy) return 0;
    const int W = dx - 1, H = dy - 1;
    // A round outer ring: light corners on the left and at the top right.
    const int qx = dx / 12, qy = dy / 12;
    if (ink_g(g, 0, qx, 0, qy) || ink_g(g, 0, qx, H - qy, H) || ink_g(g, W - qx, W, 0, qy)) return 0;
    if (row_g(g, dy / 8) > 2 || row_g(g, H - dy / 8) > 3) return 0;
    // The ring closes over the middle column and on the right at mid-height (an & is open
    // at its top right).
    if (dg(g, dx / 2, 0) > dy / 8 || rg(g, W, dy / 2) > dx / 8) return 0;
    // Inside it the a: four runs down the middle, three across.
    const int down = col_g(g, dx / 2) >= 4 ? col_g(g, dx / 2) : col_g(g, dx / 2 + 1) >= 4 ? col_g(g, dx / 2 + 1) : col_g(g, dx / 2 - 1);
    if (down < 4 || down > 5) return 0;
    if (row_g(g, dy / 2) < 3 || row_g(g, dy / 2) > 4 || lg(g, 0, dy / 2) > dx / 8) return 0;
    return 100;
}

int section(const glyph_context* g) {
    const int dx = g->dx, dy = g->dy;
    if (dx <= 3 || dy <= 9 || g->holes.count > 2 || dy < 2 * dx) return 0;
    if (col_g(g, dx / 2) < 4 || row_g(g, dy / 2) != 2) return 0;
    if (lg(g, 0, dy / 4) > dx / 4 || rg(g, dx - 1, 3 * dy / 4) > dx / 4) return 0;
    return 95;
}

}  // namespace

int recog_symbols(glyph_context* ctx) {
    offer(ctx, 0x00DF, sharp_s(ctx));
    offer(ctx, '+', plus_sign(ctx));
    offer(ctx, '$', dollar(ctx));
    offer(ctx, '&', ampersand(ctx));
    offer(ctx, '?', question(ctx));
    offer(ctx, '!', exclamation(ctx));
    offer(ctx, '*', asterisk(ctx));
    offer(ctx, '@', at_sign(ctx));
    return offer(ctx, 0x00A7, section(ctx));
}
