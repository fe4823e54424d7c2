// Shared probes of the recognizer unit: frame-relative tests on the cleaned glyph and
// page-relative tests on the page image, all built on the pixel toolbox.
#pragma once

#include "Ocr/recognize/ocr0.h"

// Rectangle (inclusive) holds a dark / light pixel.
inline bool has_dark(const pixel_map* p, int x0, int x1, int y0, int y1, int cs) {
    return (area_colours(x0, x1, y0, y1, p, cs, 1) & 1) != 0;
}
inline bool has_light(const pixel_map* p, int x0, int x1, int y0, int y1, int cs) {
    return (area_colours(x0, x1, y0, y1, p, cs, 2) & 2) != 0;
}
inline int light_run(const pixel_map* p, int x, int y, int max_len, int cs, int dir) {
    return run_length(p, x, y, max_len, cs, 0, dir);
}
inline int dark_run(const pixel_map* p, int x, int y, int max_len, int cs, int dir) {
    return run_length(p, x, y, max_len, cs, 1, dir);
}
// Certainty step with integer truncation.
inline void soften(int* ad, int percent) { *ad = *ad * percent / 100; }

// Punctuation tests of classify_glyph; returns the box's c, or UNKNOWN when nothing fits.
int test_punctuation(glyph_context* ctx);
// Best weight of the box's candidates, 0 without any.
inline int best_weight(const char_box* b) { return b->num_ac > 0 ? b->alt_weights[0] : 0; }

// The probes the recognizer groups use, on the cleaned glyph G (frame coordinates) and on
// the page P (page coordinates). Horizontal runs are at most dx-1, vertical ones dy-1 long.
struct glyph_probe {
    glyph_context* ctx;
    char_box* box;
    const pixel_map* G;
    const pixel_map* P;
    int cs, x0, x1, y0, y1, dx, dy, W, H;
    int m1, m2, m3, m4;

    explicit glyph_probe(glyph_context* c)
        : ctx(c),
          box(c->box),
          G(c->glyph),
          P(c->page),
          cs(c->cs),
          x0(c->x0),
          x1(c->x1),
          y0(c->y0),
          y1(c->y1),
          dx(c->dx),
          dy(c->dy),
          W(c->dx - 1),
          H(c->dy - 1),
          m1(c->box->m1),
          m2(c->box->m2),
          m3(c->box->m3),
          m4(c->box->m4) {}

    int holes() const { return ctx->holes.count; }
    bool asc() const { return ctx->has_ascender != 0; }
    bool desc() const { return ctx->has_descender != 0; }
    bool dark_g(int x, int y) const { return pixel_at(G, x, y) < cs; }

    // Light runs on G: rightwards, leftwards, upwards, downwards.
    int Lg(int c, int r) const { return run_length(G, c, r, dx - 1, cs, 0, RUN_RIGHT); }
    int Rg(int c, int r) const { return run_length(G, c, r, dx - 1, cs, 0, RUN_LEFT); }
    int Ug(int c, int r) const { return run_length(G, c, r, dy - 1, cs, 0, RUN_UP); }
    int Dg(int c, int r) const { return run_length(G, c, r, dy - 1, cs, 0, RUN_DOWN); }
    // Dark runs on G.
    int dark_right(int c, int r) const { return run_length(G, c, r, dx - 1, cs, 1, RUN_RIGHT); }
    int dark_left(int c, int r) const { return run_length(G, c, r, dx - 1, cs, 1, RUN_LEFT); }
    int dark_up(int c, int r) const { return run_length(G, c, r, dy - 1, cs, 1, RUN_UP); }
    int dark_down(int c, int r) const { return run_length(G, c, r, dy - 1, cs, 1, RUN_DOWN); }
    // Width of the first stroke met on row r from the left.
    int k(int r) const { return dark_right(Lg(0, r), r); }

    // Light runs on P (page coordinates).
    int Lp(int x, int y, int max_len) const { return run_length(P, x, y, max_len, cs, 0, RUN_RIGHT); }
    int Rp(int x, int y, int max_len) const { return run_length(P, x, y, max_len, cs, 0, RUN_LEFT); }
    int Up(int x, int y, int max_len) const { return run_length(P, x, y, max_len, cs, 0, RUN_UP); }
    int Dp(int x, int y, int max_len) const { return run_length(P, x, y, max_len, cs, 0, RUN_DOWN); }
    int Lp(int x, int y) const { return Lp(x, y, dx - 1); }
    int Rp(int x, int y) const { return Rp(x, y, dx - 1); }
    int Up(int x, int y) const { return Up(x, y, dy - 1); }
    int Dp(int x, int y) const { return Dp(x, y, dy - 1); }

    // Crossings: rows and columns of G, straight lines of G, and the same on P.
    int row_g(int r, int ca, int cb) const { return count_crossings(ca, cb, r, r, G, cs); }
    int row_g(int r) const { return row_g(r, 0, W); }
    int col_g(int c, int ra, int rb) const { return count_crossings(c, c, ra, rb, G, cs); }
    int col_g(int c) const { return col_g(c, 0, H); }
    int line_g(int xa, int ya, int xb, int yb) const { return count_crossings(xa, xb, ya, yb, G, cs); }
    int row_p(int y, int xa, int xb) const { return count_crossings(xa, xb, y, y, P, cs); }
    int col_p(int x, int ya, int yb) const { return count_crossings(x, x, ya, yb, P, cs); }
    int line_p(int xa, int ya, int xb, int yb) const { return count_crossings(xa, xb, ya, yb, P, cs); }

    // Ink (a dark pixel) in a rectangle, inclusive; on G and on P.
    bool ink_g(int xa, int xb, int ya, int yb) const { return has_dark(G, xa, xb, ya, yb, cs); }
    bool ink_p(int xa, int xb, int ya, int yb) const { return has_dark(P, xa, xb, ya, yb, cs); }

    // Reference lines known.
    bool lines() const { return m3 != 0; }
    // Offers code with the certainty and gives the box's current code back.
    int offer(int code, int ad) const {
        if (ad > 0) setac(ctx->job, box, code, ad);
        return box->c;
    }
};
