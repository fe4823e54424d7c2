// Recognizer groups 26 to 31 apart from h: M, N, H, k and K, glyphs with a stem on each
// side or a stem with arms.
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Share (percent) of dark pixels whose mirror image across the middle column is light.
int mirror_mismatch(const glyph_probe& g) {
    int dark = 0, odd = 0;
    for (int y = 0; y < g.dy; y++)
        for (int x = 0; x < g.dx; x++)
            if (g.dark_g(x, y)) {
                dark++;
                if (!g.dark_g(g.dx - 1 - x, y)) odd++;
            }
    return dark > 0 ? 100 * odd / dark : 100;
}

// Ink near both side edges in every row from r0 to r1.
bool side_stems(const glyph_probe& g, int r0, int r1) {
    for (int r = r0; r <= r1; r++)
        if (g.lg(0, r) > g.dx / 5 || g.rg(g.dx - 1, r) > g.dx / 5) return false;
    return true;
}

// Middle of the second dark run of row r, -1 without one.
int second_run_centre(const glyph_probe& g, int r) {
    int x = g.lg(0, r);
    x += g.klg(x, r);
    x += g.lg(x, r);
    if (x >= g.dx) return -1;
    return x + g.klg(x, r) / 2;
}

// Centres of the first (up to max) dark runs of row r; returns the number of runs.
int run_centres(const glyph_probe& g, int r, int* centre, int max) {
    int n = 0;
    for (int x = g.lg(0, r); x < g.dx; x += g.lg(x, r)) {
        const int k = g.klg(x, r);
        if (k == 0) break;
        if (n < max) centre[n] = x + k / 2;
        n++;
        x += k;
        if (x >= g.dx) break;
    }
    return n;
}

int capital_certainty(const glyph_probe& g, int v) {
    if (g.has_lines() && !g.asc()) return 0;
    if (!g.has_lines()) soften(&v, 98);
    if (g.desc()) soften(&v, 96);
    return v;
}

}  // namespace

int recog_M(glyph_context* context) {
    const glyph_probe g(context);
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kWideStemsFloor) || g.holes() > 1) return g.box->c;
    if (!side_stems(g, dy / 4, H - dy / 8)) return g.box->c;
    // The notch between the two peaks and the V that hangs from them.
    const int notch = g.dg(dx / 2, 0);
    if (notch < dy / 5 || notch + g.kdg(dx / 2, notch) < dy / 2) return g.box->c;
    if (g.lg(0, 0) > dx / 5 || g.rg(dx - 1, 0) > dx / 5) return g.box->c;
    // A V between the stems: two inner runs placed evenly about the middle high up, one in
    // the middle where they have met. The diagonal of an N moves across instead.
    bool pair = false;
    for (int r = dy / 8; r <= H - dy / 8; r++) {
        int centre[4];
        const int n = run_centres(g, r, centre, 4);
        if (n == 4) {
            if (abs(centre[1] + centre[2] - W) > dx / 4) return g.box->c;
            pair = pair || r <= 2 * dy / 3;
        } else if (n == 3 && (pair || r >= dy / 4)) {  // higher up a diagonal may still leave its stem
            if (abs(2 * centre[1] - W) > dx / 4) return g.box->c;
            pair = pair || r <= dy / 4;
        } else if (n != 2 && n != 3) {
            return g.box->c;
        }
    }
    if (!pair) return g.box->c;
    // The V is deepest in the middle; the diagonal of an N goes on falling to the right.
    // (Measured up from above the foot serifs.)
    const int foot = H - dy / 8;
    if (g.ug(dx / 2 + dx / 6, foot) + 1 < g.ug(dx / 2, foot)) return g.box->c;
    int v = 100;
    if (mirror_mismatch(g) > 40) soften(&v, 96);
    return g.offer('M', capital_certainty(g, v));
}

int recog_N(glyph_context* context) {
    const glyph_probe g(context);
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStemPartsFloor) || g.holes() > 0) return g.box->c;
    if (!side_stems(g, dy / 4, 3 * dy / 4)) return g.box->c;
    const int r1 = 3 * dy / 8, r2 = 5 * dy / 8;
    if (g.row_g(r1) != 3 || g.row_g(dy / 2) != 3 || g.row_g(r2) != 3) return g.box->c;
    // One diagonal, falling to the right.
    const int c1 = second_run_centre(g, r1), c2 = second_run_centre(g, r2);
    if (c1 < 0 || c2 < 0 || c2 - c1 < dx / 8) return g.box->c;
    if (g.dg(dx / 2, 0) < dy / 4 || g.ug(dx / 2, H) < dy / 4) return g.box->c;
    if (g.lg(0, 0) > dx / 5 || g.rg(W, H) > dx / 5) return g.box->c;
    // Open where the diagonal leaves the corners: top right below the top, bottom left.
    if (!g.ink_g(W - dx / 5, W, 0, dy / 8) || !g.ink_g(0, dx / 5, H - dy / 8, H)) return g.box->c;
    return g.offer('N', capital_certainty(g, 100));
}

int recog_H(glyph_context* context) {
    const glyph_probe g(context);
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStemPartsFloor) || g.holes() > 0) return g.box->c;
    if (!side_stems(g, dy / 8, H - dy / 8)) return g.box->c;
    // Straight stems: both outer edges keep their columns (two touching f's do not).
    const int le = g.lg(0, dy / 2), re = g.rg(W, dy / 2);
    for (int r = dy / 8; r <= H - dy / 8; r++)
        if (abs(g.lg(0, r) - le) > kEdgeJitter || abs(g.rg(W, r) - re) > kEdgeJitter) return g.box->c;
    int bar = -1;
    for (int r = dy / 3; r <= 2 * dy / 3 && bar < 0; r++)
        if (g.row_g(r) == 1 && g.lg(0, r) <= dx / 5 && g.lg(0, r) + g.first_stroke(r) >= dx - dx / 5) bar = r;
    if (bar < 0) return g.box->c;
    for (int r = dy / 8; r < bar - dy / 8; r++)
        if (g.row_g(r) != 2) return g.box->c;
    const int below = bar + g.kdg(dx / 2, bar);
    for (int r = below + dy / 16 + 1; r <= H - dy / 8; r++)
        if (g.row_g(r) != 2) return g.box->c;
    if (g.dg(dx / 2, 0) < dy / 4 || g.ug(dx / 2, H) < dy / 4) return g.box->c;
    return g.offer('H', capital_certainty(g, 100));
}

namespace {

// A stem on the left with two arms to the right, the upper one ending at row top_end:
// the notch between the arms opens to the right. The certainty, 0 when not.
int stem_with_arms(const glyph_probe& g, int arm_top) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const int body = dy - arm_top;
    if (body <= 4) return 0;
    // A straight stem: the left edge keeps its column.
    const int edge = g.lg(0, dy / 2);
    if (edge > dx / 5) return 0;
    for (int r = dy / 8; r <= H - dy / 8; r++)
        if (abs(g.lg(0, r) - edge) > kEdgeJitter) return 0;
    // The upper arm reaches the right side near its top, the lower one at the foot.
    int arm = W;
    for (int r = arm_top; r <= arm_top + body / 5; r++)
        if (g.rg(W, r) < arm) arm = g.rg(W, r);
    if (arm > dx / 5) return 0;
    if (g.rg(W, H) > dx / 5 && g.rg(W, H - 1) > dx / 5) return 0;
    bool notch = false;
    for (int r = arm_top + body / 3; r <= arm_top + 2 * body / 3 && !notch; r++)
        if (g.rg(W, r) >= dx / 3) notch = true;
    if (!notch) return 0;
    if (g.row_g(arm_top + body / 6) != 2 || g.row_g(H - body / 6) != 2) return 0;
    return 100;
}

// Row where the upper arm starts: the first row with ink apart from the stem.
int first_arm_row(const glyph_probe& g) {
    for (int r = 0; r < g.dy; r++)
        if (g.row_g(r) >= 2) return r;
    return g.dy;
}

}  // namespace

int recog_k(glyph_context* context) {
    const glyph_probe g(context);
    const int dx = g.dx, dy = g.dy, W = dx - 1;
    if (g.below(kTallBodyFloor) || g.holes() > 0) return g.box->c;
    if (g.has_lines() && !g.asc()) return g.box->c;
    const int top = first_arm_row(g);
    if (top < dy / 5 || top > dy / 2) return g.box->c;
    // Above the arm only the stem: open on the right.
    for (int r = 1; r < top - 1; r++)
        if (g.rg(W, r) < dx / 3) return g.box->c;
    int v = stem_with_arms(g, top);
    if (g.desc()) soften(&v, 96);
    if (!g.has_lines()) soften(&v, 98);
    return g.offer('k', v);
}

int recog_K(glyph_context* context) {
    const glyph_probe g(context);
    const int dx = g.dx, dy = g.dy, W = dx - 1;
    if (g.below(kStemPartsFloor) || g.holes() > 0) return g.box->c;
    int arm = W;
    for (int r = 0; r <= dy / 8; r++)
        if (g.rg(W, r) < arm) arm = g.rg(W, r);
    if (arm > dx / 5) return g.box->c;
    if (g.row_g(0) != 2 && g.row_g(1) != 2) return g.box->c;  // stem and arm apart at the top
    // The stem runs straight up to the top row (a sharp s arches over to the right there).
    if (g.lg(0, 1) > g.lg(0, dy / 2) + 1) return g.box->c;
    return g.offer('K', capital_certainty(g, stem_with_arms(g, 0)));
}
