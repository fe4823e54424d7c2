// Punctuation shapes tested before the recognizer groups: bars, =, :, ;, ., ,, quotes, ~, ^.
// All tests read the page image in page coordinates.
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Matches a small mark's box against fixed proportions, its place between the reference lines m1
// to m4 and a few ink runs, and records each fit as a weighted candidate through setac. One
// glyph_probe is handed to each test in turn. Certainty starts near 100 and soften lowers it for
// each feature that fits badly. A test that returns a nonzero code ends the sequence at once,
// while 0 lets later tests add rival candidates to the same box, so the order of the tests
// matters.
constexpr int kMacronMark = 0x00AF;

// Returns the code when the box should be returned at once (offered with 100).
int offer(const glyph_context* ctx, int code, int ad, bool final_when_sure) {
    char_box* b = ctx->box;
    setac(ctx->job, b, code, ad);
    // The candidate is recorded either way. Ending early also needs b->c to equal the code after
    // setac, so a full-certainty offer that did not become the box's current code lets the tests
    // go on.
    return final_when_sure && ad >= 100 && b->c == code ? code : 0;
}

int test_bar(const glyph_probe& q) {
    const int dx = q.dx, dy = q.dy;
    // With m2 = 10 and m3 = 30 the bar may be at most 9 rows high, and 9 rows need at least 12
    // columns.
    if (!(2 * dy < q.m3 - q.m2 && 3 * dx >= 4 * dy) || q.too_narrow(kDashFloor)) return 0;
    const int b = dy >= kThickBarRows ? 1 : 0;
    // The core must be solid, but ragged ends are tolerated: a 16-column bar is checked without
    // its outer 3 columns on each side. Thick bars also drop one more row at top and bottom.
    if (q.paper_p(q.x0 + dx / 8 + 1, q.x1 - dx / 8 - 1, q.y0 + dy / 8 + b, q.y1 - dy / 8 - b)) return 0;
    char_box* box = q.ctx->box;
    if (box->dots) {
        // The upper bar was taken for a macron: offering '-' composes to '=' (offering '='
        // would compose to the triple bar).
        setac(q.ctx->job, box, box->mod == kMacronMark ? '-' : '=', 97);
        return 0;
    }
    int ad = 2 * dy < dx ? 100 : 98;
    // Only a bar more than three times as long as high keeps 100 and can end the tests: 20x6 stays
    // at 100, 20x8 drops to 99, 16x8 goes from 98 to 97.
    if (3 * dy >= dx) soften(&ad, 99);
    if (q.m4 == 0) {
        soften(&ad, 96);
        return offer(q.ctx, '-', ad, true);
    }
    // Rows count downwards, so this bar lies on or under the base line. It returns 0 even at 100,
    // leaving the later tests to run.
    if (q.y1 >= q.m3) {
        if (dx < 2 * dy) soften(&ad, 98);
        if (2 * dx < 3 * dy) soften(&ad, 98);
        setac(q.ctx->job, box, '_', ad);
        return 0;
    }
    return offer(q.ctx, '-', ad, true);
}

int test_equals(const glyph_probe& q) {
    if (q.below(kTwoBarsFloor)) return 0;
    const int xa = q.x0 + q.dx / 10, xb = q.x1 - q.dx / 10;
    int i = q.y0;
    while (i <= q.y1 && !q.ink_p(xa, xb, i, i)) i++;
    if (i > q.y1) return 0;
    // If ink first appears on the bottom row, mid is that same row, which cannot be both solid and
    // empty, so a single bar is rejected.
    const int mid = (i + q.y1) / 2;
    if (q.paper_p(xa, xb, i, i) || q.ink_p(q.x0, q.x1, mid, mid) || q.paper_p(xa, xb, q.y1, q.y1)) return 0;
    return offer(q.ctx, '=', 100, true);
}

int test_colon(const glyph_probe& q) {
    const char_box* box = q.ctx->box;
    const int dx = q.dx, dy = q.dy;
    if (q.too_short(kTwoDotsFloor) || dy < 2 * dx || box->num_boxes != 2 || box->num_subboxes != 0) return 0;
    const int xa = q.x0 + dx / 8, xb = q.x1 - dx / 8;
    // i and k become the heights of the upper and lower dot, up to the first blank row from each
    // end. Without a blank row they stay dy and fail the dy / 2 check.
    int i = dy, k = dy;
    for (int y = q.y0 + dy / 16; y <= q.y1; y++)
        if (!q.ink_p(xa, xb, y, y)) { i = y - q.y0; break; }
    for (int y = q.y1 - dy / 16; y >= q.y0; y--)
        if (!q.ink_p(xa, xb, y, y)) { k = q.y1 - y; break; }
    if (i >= dy / 2 || k >= dy / 2) return 0;
    int ad = 100;
    if (q.m3 != 0) {
        if (q.m3 < q.y1) ad = 98;
        if (q.m1 + q.m2 < 2 * q.y0) soften(&ad, 98);
    }
    if (q.ctx->has_descender) soften(&ad, 99);
    // Each dot should be about as high as the box is wide. For dx = 8 and dy = 24, heights 2 to 14
    // pass, and those more than 3 away from 8 cost certainty.
    if (abs(i - dx) > dy / 4 || abs(k - dx) > dy / 4) return 0;
    if (abs(i - dx) > dy / 8) soften(&ad, 98);
    if (abs(k - dx) > dy / 8) soften(&ad, 98);
    if (box->dots != 1) soften(&ad, 96);
    return offer(q.ctx, ':', ad, true);
}

bool mirror_symmetric(const pixel_map* g, int cs) {
    for (int y = 0; y < g->height; y++)
        for (int x = 0; x < g->width / 2; x++)
            if ((pixel_at(g, x, y) < cs) != (pixel_at(g, g->width - 1 - x, y) < cs)) return false;
    return true;
}

int test_semicolon(const glyph_probe& q) {
    const int dx = q.dx, dy = q.dy;
    if (!(q.m1 + q.m2 < 2 * q.y0 && 4 * q.y1 >= q.m2 + 3 * q.m3 && 2 * dx < dy) || q.below(kDotCommaFloor))
        return 0;
    int i = 0, j = 0;
    while (i < dy / 2 && q.ink_p(q.x0, q.x1, q.y0 + i, q.y0 + i)) i++;
    while (j < dy / 2 && q.ink_p(q.x0, q.x1, q.y1 - j, q.y1 - j)) j++;
    if (!(i < dy / 2 && j >= i)) return 0;
    // A symmetric pair looks like a colon, so 96 keeps the semicolon as a candidate without ending
    // the tests.
    int ad = mirror_symmetric(q.ctx->glyph, q.cs) ? 96 : 100;
    if (j == i && q.y1 <= q.m3) soften(&ad, 97);
    // The lower mark should be clearly taller, as it carries the tail: with dy = 24, heights 6 and
    // 8 cost a step, 6 and 9 do not.
    if (j - i < dy / 8) soften(&ad, 99);
    return offer(q.ctx, ';', ad, true);
}

void test_period(const glyph_probe& q) {
    const int dx = q.dx, dy = q.dy;
    if (!(3 * dy < q.m4 - q.m1 && abs(dx - dy) < (dx + dy) / 4 + 2 && 3 * q.y1 >= q.m2 + 2 * q.m3 &&
          5 * q.y0 >= 3 * q.m3 + 2 * q.m2))
        return;
    for (int y = q.y0; y <= q.y1; y++)
        for (int x = q.x0; x <= q.x1; x++) {
            // Offsets from the centre are scaled so that the box edge lies near 100, whatever the
            // dot's size. Paper within radius 60 rejects the mark, as does ink beyond 140. A
            // square 10x10 dot still passes, its corners giving 90² + 90² = 16200.
            const int rx = (2 * x - q.x0 - q.x1) * 100 / dx, ry = (2 * y - q.y0 - q.y1) * 100 / dy;
            const int r2 = rx * rx + ry * ry;
            const bool is_dark = pixel_at(q.P, x, y) < q.cs;
            if ((!is_dark && r2 < 3600) || (is_dark && r2 > 19600)) return;
        }
    int ad = 99;
    if (q.lp(q.x0, q.y0 + dy / 2) > dx / 8) {
        ad = 97;
        if (q.lp(q.x0, q.y1) <= dx / 8) ad = 95;
    }
    // Rejects a shape that leans from upper right to lower left on both sides, which is a comma's
    // slant.
    if (!(q.lp(q.x0, q.y1) >= q.lp(q.x0, q.y0) || q.rp(q.x1, q.y0) >= q.rp(q.x1, q.y1))) return;
    char_box* box = q.ctx->box;
    if (box->dots) {
        setac(q.ctx->job, box, ':', ad);
        setac(q.ctx->job, box, '.', ad * 98 / 100);
    } else {
        setac(q.ctx->job, box, '.', ad);
    }
}

void test_comma(const glyph_probe& q) {
    const int dx = q.dx, dy = q.dy;
    if (!(3 * dy < 2 * (q.m4 - q.m1) && 2 * q.y0 > q.m2 + q.m3)) return;
    const pixel_map* g = q.ctx->glyph;
    // This reads the cleaned glyph, so its coordinates start at 0, unlike the page probes around
    // it. A wide mark passes only if its lower left is empty.
    if (!(2 * dx < 3 * dy || !has_dark(g, 0, dx / 2, dy / 2, dy - 1, q.cs))) return;
    int ad = dx < dy ? 100 : 99;
    if (dx == 1 && dy <= kTinyMarkRows) ad = dy == 1 ? 97 : 99;
    if (2 * dy >= q.m4 - q.m1) soften(&ad, 98);
    if (q.lp(q.x0, q.y1) < q.lp(q.x0, q.y0) && q.rp(q.x1, q.y0) < q.rp(q.x1, q.y1)) {
        soften(&ad, 99);
    } else {
        if (q.lp(q.x0, (q.y0 + q.y1 + 1) / 2) < dx / 2) soften(&ad, 98);
        if (q.rp(q.x1, q.y1) < dx / 2) soften(&ad, 98);
        // A tail that leaves the bottom rows light on the left is no comma's. (Measured from
        // the left edge into the glyph: leftwards from there would read the gap to the
        // neighbouring glyph.)
        const int row = dy < kCommaTailRows ? q.y1 : q.y1 - 1;
        if (q.lp(q.x0, row) > (dx + 1) / 2 && q.lp(q.x0, q.y1) > (dx + 1) / 2) soften(&ad, 96);
    }
    char_box* box = q.ctx->box;
    // With a dot above, the semicolon gets the full certainty and the plain comma stays one step
    // behind.
    if (box->dots == 1) {
        setac(q.ctx->job, box, ';', ad);
        soften(&ad, 99);
    }
    setac(q.ctx->job, box, ',', ad);
}

int test_quotes(const glyph_probe& q) {
    const int dx = q.dx, dy = q.dy;
    if (!(2 * dy < q.m4 - q.m1 + 1 && 2 * q.y0 < q.m2 + q.m3 && 3 * q.y1 < q.m2 + 2 * q.m3 + 2)) return 0;
    int ad = 2 * q.y1 < q.m2 + q.m3 ? 100 : 96;
    if (3 * q.y1 >= q.m3 + 2 * q.m2) soften(&ad, 96);
    if (q.ink_p(q.x0, q.x1, (q.m2 + q.m3) / 2, q.m4)) soften(&ad, 98);
    // Taken before the shape checks; where ad = h is used below, it replaces the certainty with 96
    // percent of this value.
    const int h = ad * 96 / 100;
    int code;
    if (!q.too_narrow(kTwoMarksFloor) && q.row_p(q.y1, q.x0, q.x1) == 2) {
        code = '"';
        const int xc = (q.x0 + q.x1) / 2;
        if (q.ink_p(xc, xc, q.y0, q.y1)) ad = h;
    } else {
        code = '\'';
        if (q.row_p(q.y0, q.x0, q.x1) != 1) ad = h;
        if (q.row_p((q.y0 + q.y1) / 2, q.x0, q.x1) != 1) soften(&ad, 98);
        if (dy < dx) soften(&ad, 96);
    }
    if (q.col_p(q.x1, q.y0, q.y1) != 1) soften(&ad, 99);
    if (q.row_p(q.y0 + dy / 4, q.x0, q.x1) > 2) soften(&ad, 97);
    if (q.row_p(q.y1 - dy / 4, q.x0, q.x1) > 2) soften(&ad, 97);
    if (q.m1 + q.m2 < 2 * q.y0) soften(&ad, 99);
    return offer(q.ctx, code, ad, true);
}

// Shared gate for ~ and ^. With m1 to m4 at 0, 10, 40 and 50, the mark must start by row 4 and end
// by row 19.
bool high_small_mark(const glyph_probe& q) {
    return 2 * q.dy < q.m4 - q.m1 && q.dx >= q.dy && !q.too_short(kHighMarkFloor) && 2 * q.y0 < q.m1 + q.m2 &&
           3 * q.y1 < q.m3 + 2 * q.m2;
}

void test_tilde(const glyph_probe& q) {
    if (!high_small_mark(q) || q.too_narrow(kWaveFloor)) return;
    // The left end must hang low and the right end point up. The top row then cuts the crest and
    // the right tip, the bottom row the left tip and the trough.
    if (q.lp(q.x0, q.y1, q.dx) < q.lp(q.x0, q.y0, q.dx) && q.rp(q.x1, q.y0) < q.rp(q.x1, q.y1) &&
        q.row_p(q.y0, q.x0, q.x1) == 2 && q.row_p(q.y1, q.x0, q.x1) == 2)
        setac(q.ctx->job, q.ctx->box, '~', 99);
}

void test_circumflex(const glyph_probe& q) {
    if (!high_small_mark(q) || q.too_narrow(kPeakFloor)) return;
    const int t = q.dx / 8, x0 = q.x0, x1 = q.x1, y0 = q.y0, y1 = q.y1;
    // The feet must reach about as far out as the peak, with t as slack: at dx = 16 a foot may
    // start one column further in. The row above the bottom also counts, so one ragged last row
    // does no harm.
    const bool left = q.lp(x0, y1) - t < q.lp(x0, y0) || q.lp(x0, y1 - 1) - t < q.lp(x0, y0);
    const bool right = q.rp(x1, y1) - t < q.rp(x1, y0) || q.rp(x1, y1 - 1) - t < q.rp(x1, y0);
    if (left && right && q.row_p(y0, q.x0, q.x1) == 1 && (q.row_p(y1, q.x0, q.x1) == 2 || q.row_p(y1 - 1, q.x0, q.x1) == 2))
        setac(q.ctx->job, q.ctx->box, '^', 99);
}

}  // namespace

int test_punctuation(glyph_context* ctx) {
    const glyph_probe q(ctx);
    if (!q.P) return 0;
    int r;
    // The first nonzero code stops the chain, so the tests after it neither run nor add
    // candidates.
    if ((r = test_bar(q)) || (r = test_equals(q)) || (r = test_colon(q)) || (r = test_semicolon(q))) return r;
    test_period(q);
    test_comma(q);
    if ((r = test_quotes(q))) return r;
    test_tilde(q);
    test_circumflex(q);
    return 0;
}
