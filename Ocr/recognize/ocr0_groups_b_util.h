// Short probes for recognizer groups 18 to 35: light and dark runs, crossings and ink tests
// on the cleaned glyph (frame coordinates) and on the page (page coordinates).
#pragma once

#include "Ocr/recognize/ocr0_util.h"

namespace groups_b {

// Light runs on the glyph from (c, r): rightwards, leftwards, upwards, downwards. Horizontal
// runs are at most dx-1 long, vertical ones at most dy-1, unless a length is given.
inline int lg(const glyph_context* g, int c, int r, int len = -1) {
    return light_run(g->glyph, c, r, len < 0 ? g->dx - 1 : len, g->cs, RUN_RIGHT);
}
inline int rg(const glyph_context* g, int c, int r, int len = -1) {
    return light_run(g->glyph, c, r, len < 0 ? g->dx - 1 : len, g->cs, RUN_LEFT);
}
inline int ug(const glyph_context* g, int c, int r, int len = -1) {
    return light_run(g->glyph, c, r, len < 0 ? g->dy - 1 : len, g->cs, RUN_UP);
}
inline int dg(const glyph_context* g, int c, int r, int len = -1) {
    return light_run(g->glyph, c, r, len < 0 ? g->dy - 1 : len, g->cs, RUN_DOWN);
}
// Dark runs on the glyph, same directions and limits.
inline int klg(const glyph_context* g, int c, int r, int len = -1) {
    return dark_run(g->glyph, c, r, len < 0 ? g->dx - 1 : len, g->cs, RUN_RIGHT);
}
inline int krg(const glyph_context* g, int c, int r, int len = -1) {
    return dark_run(g->glyph, c, r, len < 0 ? g->dx - 1 : len, g->cs, RUN_LEFT);
}
inline int kug(const glyph_context* g, int c, int r, int len = -1) {
    return dark_run(g->glyph, c, r, len < 0 ? g->dy - 1 : len, g->cs, RUN_UP);
}
inline int kdg(const glyph_context* g, int c, int r, int len = -1) {
    return dark_run(g->glyph, c, r, len < 0 ? g->dy - 1 : len, g->cs, RUN_DOWN);
}
// The dark run rightwards from the left edge's first ink in row r (the stroke met first).
inline int first_stroke(const glyph_context* g, int r) { return klg(g, lg(g, 0, r), r); }

// Light runs on the page.
inline int lp(const glyph_context* g, int x, int y, int len = -1) {
    return light_run(g->page, x, y, len < 0 ? g->dx - 1 : len, g->cs, RUN_RIGHT);
}
inline int rp(const glyph_context* g, int x, int y, int len = -1) {
    return light_run(g->page, x, y, len < 0 ? g->dx - 1 : len, g->cs, RUN_LEFT);
}
inline int up(const glyph_context* g, int x, int y, int len = -1) {
    return light_run(g->page, x, y, len < 0 ? g->dy - 1 : len, g->cs, RUN_UP);
}
inline int dp(const glyph_context* g, int x, int y, int len = -1) {
    return light_run(g->page, x, y, len < 0 ? g->dy - 1 : len, g->cs, RUN_DOWN);
}

// Dark runs crossed along a segment: on the glyph, on the page.
inline int crg(const glyph_context* g, int xa, int ya, int xb, int yb) {
    return count_crossings(xa, xb, ya, yb, g->glyph, g->cs);
}
inline int crp(const glyph_context* g, int xa, int ya, int xb, int yb) {
    return count_crossings(xa, xb, ya, yb, g->page, g->cs);
}
inline int row_g(const glyph_context* g, int r) { return crg(g, 0, r, g->dx - 1, r); }
inline int col_g(const glyph_context* g, int c) { return crg(g, c, 0, c, g->dy - 1); }

// A dark pixel in the rectangle (inclusive): on the glyph, on the page.
inline bool ink_g(const glyph_context* g, int x0, int x1, int y0, int y1) {
    return has_dark(g->glyph, x0, x1, y0, y1, g->cs);
}
inline bool ink_p(const glyph_context* g, int x0, int x1, int y0, int y1) {
    return has_dark(g->page, x0, x1, y0, y1, g->cs);
}
inline bool dark_g(const glyph_context* g, int x, int y) { return pixel_at(g->glyph, x, y) < g->cs; }

// One unbroken vertical stroke from the top row to the bottom row, under the top's ink:
// the stroke through a $.
inline bool stroke_top_to_bottom(const glyph_context* g) {
    const int top = lg(g, 0, 0) + first_stroke(g, 0) / 2;
    for (int c = top - 1; c <= top + 1; c++)
        if (c >= 0 && c < g->dx && dark_g(g, c, 0) && dark_g(g, c, g->dy - 1) && col_g(g, c) == 1) return true;
    return false;
}

inline bool has_lines(const glyph_context* g) { return g->box->m4 > 0; }
// Upper case by the line relation: ascender height, or a top above the x-height's top.
inline bool tall(const glyph_context* g) { return g->has_ascender != 0; }

// Every row equal to its mirror image in darkness.
inline bool mirror_symmetric(const glyph_context* g) {
    for (int y = 0; y < g->dy; y++)
        for (int x = 0; x < g->dx / 2; x++)
            if (dark_g(g, x, y) != dark_g(g, g->dx - 1 - x, y)) return false;
    return true;
}

// Offers the code (nothing when the certainty is spent) and returns the box's c.
inline int offer(glyph_context* g, int code, int certainty) {
    if (certainty > 0) setac(g->job, g->box, code, certainty);
    return g->box->c;
}

}  // namespace groups_b
