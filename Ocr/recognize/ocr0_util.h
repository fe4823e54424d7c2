// Shared probes of the recognizer unit: frame-relative tests on the cleaned glyph and
// page-relative tests on the page image, all built on the pixel toolbox.
#pragma once

#include "Ocr/glyph_size.h"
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

// The probes every recognizer (the groups and the punctuation tests) uses, on the cleaned
// glyph G (frame coordinates) and on the page P (page coordinates). Horizontal runs are at
// most dx-1, vertical ones dy-1 long, unless a length is given.
struct glyph_probe {
    glyph_context* ctx;
    char_box* box;
    const pixel_map* G;
    const pixel_map* P;
    int cs, x0, x1, y0, y1, dx, dy, W, H;
    int m1, m2, m3, m4;

    explicit glyph_probe(glyph_context* c)
        : ctx(c), box(c->box), G(c->glyph), P(c->page), cs(c->cs), x0(c->x0), x1(c->x1), y0(c->y0), y1(c->y1),
          dx(c->dx), dy(c->dy), W(c->dx - 1), H(c->dy - 1), m1(c->box->m1), m2(c->box->m2), m3(c->box->m3),
          m4(c->box->m4) {}

    int holes() const { return ctx->holes.count; }
    bool asc() const { return ctx->has_ascender != 0; }
    bool desc() const { return ctx->has_descender != 0; }
    bool dark_g(int x, int y) const { return pixel_at(G, x, y) < cs; }

    // Light runs on G from (c, r): rightwards, leftwards, upwards, downwards.
    int lg(int c, int r, int len = -1) const { return light_run(G, c, r, len < 0 ? W : len, cs, RUN_RIGHT); }
    int rg(int c, int r, int len = -1) const { return light_run(G, c, r, len < 0 ? W : len, cs, RUN_LEFT); }
    int ug(int c, int r, int len = -1) const { return light_run(G, c, r, len < 0 ? H : len, cs, RUN_UP); }
    int dg(int c, int r, int len = -1) const { return light_run(G, c, r, len < 0 ? H : len, cs, RUN_DOWN); }
    // Dark runs on G, same directions and limits.
    int klg(int c, int r, int len = -1) const { return dark_run(G, c, r, len < 0 ? W : len, cs, RUN_RIGHT); }
    int krg(int c, int r, int len = -1) const { return dark_run(G, c, r, len < 0 ? W : len, cs, RUN_LEFT); }
    int kug(int c, int r, int len = -1) const { return dark_run(G, c, r, len < 0 ? H : len, cs, RUN_UP); }
    int kdg(int c, int r, int len = -1) const { return dark_run(G, c, r, len < 0 ? H : len, cs, RUN_DOWN); }
    // Width of the first stroke met on row r from the left.
    int first_stroke(int r) const { return klg(lg(0, r), r); }

    // Light runs on P.
    int lp(int x, int y, int len = -1) const { return light_run(P, x, y, len < 0 ? W : len, cs, RUN_RIGHT); }
    int rp(int x, int y, int len = -1) const { return light_run(P, x, y, len < 0 ? W : len, cs, RUN_LEFT); }
    int up(int x, int y, int len = -1) const { return light_run(P, x, y, len < 0 ? H : len, cs, RUN_UP); }
    int dp(int x, int y, int len = -1) const { return light_run(P, x, y, len < 0 ? H : len, cs, RUN_DOWN); }
    // Dark runs on P, rightwards and leftwards.
    int klp(int x, int y, int len = -1) const { return dark_run(P, x, y, len < 0 ? W : len, cs, RUN_RIGHT); }
    int krp(int x, int y, int len = -1) const { return dark_run(P, x, y, len < 0 ? W : len, cs, RUN_LEFT); }

    // Dark runs crossed: along a segment of G or of P, along rows and columns.
    int crg(int xa, int ya, int xb, int yb) const { return count_crossings(xa, xb, ya, yb, G, cs); }
    int crp(int xa, int ya, int xb, int yb) const { return count_crossings(xa, xb, ya, yb, P, cs); }
    int row_g(int r, int ca, int cb) const { return crg(ca, r, cb, r); }
    int row_g(int r) const { return row_g(r, 0, W); }
    int col_g(int c, int ra, int rb) const { return crg(c, ra, c, rb); }
    int col_g(int c) const { return col_g(c, 0, H); }
    int row_p(int y, int xa, int xb) const { return crp(xa, y, xb, y); }
    int col_p(int x, int ya, int yb) const { return crp(x, ya, x, yb); }

    // Ink (a dark pixel) and paper (a light one) in a rectangle, inclusive, on G and on P.
    bool ink_g(int xa, int xb, int ya, int yb) const { return has_dark(G, xa, xb, ya, yb, cs); }
    bool ink_p(int xa, int xb, int ya, int yb) const { return has_dark(P, xa, xb, ya, yb, cs); }
    bool paper_g(int xa, int xb, int ya, int yb) const { return has_light(G, xa, xb, ya, yb, cs); }
    bool paper_p(int xa, int xb, int ya, int yb) const { return has_light(P, xa, xb, ya, yb, cs); }

    // Reference lines known: the base line (m3), the descender line (m4).
    bool lines() const { return m3 != 0; }
    bool has_lines() const { return m4 > 0; }
    int x_height() const { return line_x_height(m2, m3); }

    // A family's floor on this glyph's line (see glyph_size.h), and the glyph under it.
    int floor_cols(glyph_floor f) const { return grown_floor(f.cols, x_height()); }
    int floor_rows(glyph_floor f) const { return grown_floor(f.rows, x_height()); }
    bool below(glyph_floor f) const { return dx < floor_cols(f) || dy < floor_rows(f); }
    bool too_short(glyph_floor f) const { return dy < floor_rows(f); }
    bool too_narrow(glyph_floor f) const { return dx < floor_cols(f); }
    // The glyph holds a detail size (which does not grow).
    bool holds(glyph_floor size) const { return dx >= size.cols && dy >= size.rows; }

    // One unbroken vertical stroke from the top row to the bottom row, under the top's ink:
    // the stroke through a $.
    bool stroke_top_to_bottom() const {
        const int top = lg(0, 0) + first_stroke(0) / 2;
        for (int c = top - 1; c <= top + 1; c++)
            if (c >= 0 && c < dx && dark_g(c, 0) && dark_g(c, H) && col_g(c) == 1) return true;
        return false;
    }
    // Every row equal to its mirror image in darkness.
    bool mirror_symmetric() const {
        for (int y = 0; y < dy; y++)
            for (int x = 0; x < dx / 2; x++)
                if (dark_g(x, y) != dark_g(W - x, y)) return false;
        return true;
    }

    // Offers the code (nothing when the certainty is spent) and gives the box's current code back.
    int offer(int code, int ad) const {
        if (ad > 0) setac(ctx->job, box, code, ad);
        return box->c;
    }
};

// A code and the test of the glyph that gives its certainty (0: not that shape).
struct shape_test {
    int code;
    int (*certainty)(const glyph_probe& g);
};
// Offers each code with its test's certainty, in order; gives the box's code back.
template <int N>
int offer_each(const glyph_probe& g, const shape_test (&tests)[N]) {
    for (const shape_test& t : tests) g.offer(t.code, t.certainty(g));
    return g.box->c;
}
