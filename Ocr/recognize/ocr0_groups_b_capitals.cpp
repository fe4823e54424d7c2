// Recognizer groups 26 to 31 apart from h: M, N, H, k and K, glyphs with a stem on each
// side or a stem with arms.
#include <cstdlib>

#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// Share (percent) of dark pixels whose mirror image across the middle column is light.
int mirror_mismatch(const glyph_context* g) {
    int dark = 0, odd = 0;
    for (int y = 0; y < g->dy; y++)
        for (int x = 0; x < g->dx; x++)
            if (dark_g(g, x, y)) {
                dark++;
                if (!dark_g(g, g->dx - 1 - x, y)) odd++;
            }
    return dark > 0 ? 100 * odd / dark : 100;
}

// Ink near both side edges in every row from r0 to r1.
bool side_stems(const glyph_context* g, int r0, int r1) {
    for (int r = r0; r <= r1; r++)
        if (lg(g, 0, r) > g->dx / 5 || rg(g, g->dx - 1, r) > g->dx / 5) return false;
    return true;
}

// Middle of the second dark run of row r, -1 without one.
int second_run_centre(const glyph_context* g, int r) {
    int x = lg(g, 0, r);
    x += klg(g, x, r);
    x += lg(g, x, r);
    if (x >= g->dx) return -1;
    return x + klg(g, x, r) / 2;
}

// Centres of the first (up to max) dark runs of row r; returns the number of runs.
int run_centres(const glyph_context* g, int r, int* centre, int max) {
    int n = 0;
    for (int x = lg(g, 0, r); x < g->dx; x += lg(g, x, r)) {
        const int k = klg(g, x, r);
        if (k == 0) break;
        if (n < max) centre[n] = x + k / 2;
        n++;
        x += k;
        if (x >= g->dx) break;
    }
    return n;
}

int capital_certainty(const glyph_context* g, int v) {
    if (has_lines(g) && !g->has_ascender) return 0;
    if (!has_lines(g)) soften(&v, 98);
    if (g->has_descender) soften(&v, 96);
    return v;
}

}  // namespace

int recog_M(glyph_context* ctx) {
    const glyph_context* g = ctx;
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 4 || dy <= 5 || g->holes.count > 1) return ctx->box->c;
    if (!side_stems(g, dy / 4, H - dy / 8)) return ctx->box->c;
    // The notch between the two peaks and the V that hangs from them.
    const int notch = dg(g, dx / 2, 0);
    if (notch < dy / 5 || notch + kdg(g, dx / 2, notch) < dy / 2) return ctx->box->c;
    if (lg(g, 0, 0) > dx / 5 || rg(g, dx - 1, 0) > dx / 5) return ctx->box->c;
    // A V between the stems: two inner runs placed evenly about the middle high up, one in
    // the middle where they have met. The diagonal of an N moves across instead.
    bool pair = false;
    for (int r = dy / 8; r <= H - dy / 8; r++) {
        int centre[4];
        const int n = run_centres(g, r, centre, 4);
        if (n == 4) {
            if (abs(centre[1] + centre[2] - W) > dx / 4) return ctx->box->c;
            pair = pair || r <= 2 * dy / 3;
        } else if (n == 3 && (pair || r >= dy / 4)) {  // higher up a diagonal may still leave its stem
            if (abs(2 * centre[1] - W) > dx / 4) return ctx->box->c;
            pair = pair || r <= dy / 4;
        } else if (n != 2 && n != 3) {
            return ctx->box->c;
        }
    }
    if (!pair) return ctx->box->c;
    // The V is deepest in the middle; the diagonal of an N goes on falling to the right.
    // (Measured up from above the foot serifs.)
    const int foot = H - dy / 8;
    if (ug(g, dx / 2 + dx / 6, foot) + 1 < ug(g, dx / 2, foot)) return ctx->box->c;
    int v = 100;
    if (mirror_mismatch(g) > 40) soften(&v, 96);
    return offer(ctx, 'M', capital_certainty(g, v));
}

int recog_N(glyph_context* ctx) {
    const glyph_context* g = ctx;
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 5 || g->holes.count > 0) return ctx->box->c;
    if (!side_stems(g, dy / 4, 3 * dy / 4)) return ctx->box->c;
    const int r1 = 3 * dy / 8, r2 = 5 * dy / 8;
    if (row_g(g, r1) != 3 || row_g(g, dy / 2) != 3 || row_g(g, r2) != 3) return ctx->box->c;
    // One diagonal, falling to the right.
    const int c1 = second_run_centre(g, r1), c2 = second_run_centre(g, r2);
    if (c1 < 0 || c2 < 0 || c2 - c1 < dx / 8) return ctx->box->c;
    if (dg(g, dx / 2, 0) < dy / 4 || ug(g, dx / 2, H) < dy / 4) return ctx->box->c;
    if (lg(g, 0, 0) > dx / 5 || rg(g, W, H) > dx / 5) return ctx->box->c;
    // Open where the diagonal leaves the corners: top right below the top, bottom left.
    if (!ink_g(g, W - dx / 5, W, 0, dy / 8) || !ink_g(g, 0, dx / 5, H - dy / 8, H)) return ctx->box->c;
    return offer(ctx, 'N', capital_certainty(g, 100));
}

int recog_H(glyph_context* ctx) {
    const glyph_context* g = ctx;
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    if (dx <= 3 || dy <= 5 || g->holes.count > 0) return ctx->box->c;
    if (!side_stems(g, dy / 8, H - dy / 8)) return ctx->box->c;
    // Straight stems: both outer edges keep their columns (two touching f's do not).
    const int le = lg(g, 0, dy / 2), re = rg(g, W, dy / 2);
    for (int r = dy / 8; r <= H - dy / 8; r++)
        if (abs(lg(g, 0, r) - le) > 1 || abs(rg(g, W, r) - re) > 1) return ctx->box->c;
    int bar = -1;
    for (int r = dy / 3; r <= 2 * dy / 3 && bar < 0; r++)
        if (row_g(g, r) == 1 && lg(g, 0, r) <= dx / 5 && lg(g, 0, r) + first_stroke(g, r) >= dx - dx / 5) bar = r;
    if (bar < 0) return ctx->box->c;
    for (int r = dy / 8; r < bar - dy / 8; r++)
        if (row_g(g, r) != 2) return ctx->box->c;
    const int below = bar + kdg(g, dx / 2, bar);
    for (int r = below + dy / 16 + 1; r <= H - dy / 8; r++)
        if (row_g(g, r) != 2) return ctx->box->c;
    if (dg(g, dx / 2, 0) < dy / 4 || ug(g, dx / 2, H) < dy / 4) return ctx->box->c;
    return offer(ctx, 'H', capital_certainty(g, 100));
}

namespace {

// A stem on the left with two arms to the right, the upper one ending at row top_end:
// the notch between the arms opens to the right. The certainty, 0 when not.
int stem_with_arms(const glyph_context* g, int arm_top) {
    const int dx = g->dx, dy = g->dy, W = dx - 1, H = dy - 1;
    const int body = dy - arm_top;
    if (body <= 4) return 0;
    // A straight stem: the left edge keeps its column.
    const int edge = lg(g, 0, dy / 2);
    if (edge > dx / 5) return 0;
    for (int r = dy / 8; r <= H - dy / 8; r++)
        if (abs(lg(g, 0, r) - edge) > 1) return 0;
    // The upper arm reaches the right side near its top, the lower one at the foot.
    int arm = W;
    for (int r = arm_top; r <= arm_top + body / 5; r++)
        if (rg(g, W, r) < arm) arm = rg(g, W, r);
    if (arm > dx / 5) return 0;
    if (rg(g, W, H) > dx / 5 && rg(g, W, H - 1) > dx / 5) return 0;
    bool notch = false;
    for (int r = arm_top + body / 3; r <= arm_top + 2 * body / 3 && !notch; r++)
        if (rg(g, W, r) >= dx / 3) notch = true;
    if (!notch) return 0;
    if (row_g(g, arm_top + body / 6) != 2 || row_g(g, H - body / 6) != 2) return 0;
    return 100;
}

// Row where the upper arm starts: the first row with ink apart from the stem.
int first_arm_row(const glyph_context* g) {
    for (int r = 0; r < g->dy; r++)
        if (row_g(g, r) >= 2) return r;
    return g->dy;
}

}  // namespace

int recog_k(glyph_context* ctx) {
    const glyph_context* g = ctx;
    const int dx = g->dx, dy = g->dy, W = dx - 1;
    if (dx <= 3 || dy <= 7 || g->holes.count > 0) return ctx->box->c;
    if (has_lines(g) && !g->has_ascender) return ctx->box->c;
    const int top = first_arm_row(g);
    if (top < dy / 5 || top > dy / 2) return ctx->box->c;
    // Above the arm only the stem: open on the right.
    for (int r = 1; r < top - 1; r++)
        if (rg(g, W, r) < dx / 3) return ctx->box->c;
    int v = stem_with_arms(g, top);
    if (g->has_descender) soften(&v, 96);
    if (!has_lines(g)) soften(&v, 98);
    return offer(ctx, 'k', v);
}

int recog_K(glyph_context* ctx) {
    const glyph_context* g = ctx;
    const int dx = g->dx, dy = g->dy, W = dx - 1;
    if (dx <= 3 || dy <= 5 || g->holes.count > 0) return ctx->box->c;
    int arm = W;
    for (int r = 0; r <= dy / 8; r++)
        if (rg(g, W, r) < arm) arm = rg(g, W, r);
    if (arm > dx / 5) return ctx->box->c;
    if (row_g(g, 0) != 2 && row_g(g, 1) != 2) return ctx->box->c;  // stem and arm apart at the top
    // The stem runs straight up to the top row (a sharp s arches over to the right there).
    if (lg(g, 0, 1) > lg(g, 0, dy / 2) + 1) return ctx->box->c;
    return offer(ctx, 'K', capital_certainty(g, stem_with_arms(g, 0)));
}
