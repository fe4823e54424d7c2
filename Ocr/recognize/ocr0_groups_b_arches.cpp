// Recognizer groups 25 and 28: the arched glyphs n (m when tiny) and h.
#include <algorithm>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Two stems under a closed arch whose gap opens at the foot; the certainty, 0 when not.
int two_stems(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1, mid = dy / 2;
    // Three steps along the middle row: d is the left margin, d1 the first column past the left
    // stem, e1 the first column of the right stem. With dx = 16 the margin is at most 4, d1 at
    // most 8, and the right stem starts at 8 or later and ends at 12 or later.
    const int d = g.lg(0, mid);
    if (d > dx / 4) return 0;
    const int d1 = d + g.klg(d, mid);
    if (d1 > dx / 2) return 0;
    const int e1 = d1 + g.lg(d1, mid);
    if (e1 < dx / 2 || e1 + g.klg(e1, mid) < 3 * dx / 4) return 0;
    // t limits how deep the arch's top may lie in each column of the gap; with dy = 16 it is 6 if
    // the lower right half shows two runs, else 4. Without the step up for tiny glyphs, one light
    // row above the arch would already reject them.
    int t = g.crg(dx / 2, 13 * dy / 16, W, 13 * dy / 16) == 2 ? 3 * dy / 8 : dy / 4;
    if (t < 2) t++;
    bool open_foot = false;
    for (int c = d1; c < e1; c++) {
        if (g.dg(c, 0) >= t) return 0;
        // One open column is enough, so serifs may narrow the gap at the foot.
        if (g.ug(c, H) > dy / 4) open_foot = true;
    }
    if (!open_foot) return 0;
    int thickest = 0;
    // From the middle of the gap to the right stem the arch may not thin to under half its
    // thickest part so far: after 5, a 3 passes and a 2 rejects.
    for (int c = (d1 + e1) / 2; c < e1; c++) {
        const int k = g.kdg(c, g.dg(c, 0));
        if (2 * k < thickest) return 0;
        if (k > thickest) thickest = k;
    }
    // Sides that draw in towards the foot cost certainty: with dx = 16, the two margins near the
    // foot must together exceed those at mid-height by more than 3 columns.
    if (dy >= kEighthRows &&
        g.rg(W, H - mid) + g.lg(0, H - mid) < g.lg(0, H - dy / 8) + g.rg(W, H - dy / 8) - dx / 8 - 1)
        return 90;
    return 100;
}

// A stem pair joined by a bridge that leaves three runs in one row; 100, 0 when not.
int bridged_stems(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, H = dy - 1, b = dy / 2 - dy / 8;
    const int d = g.lg(0, b);
    if (d > dx / 4) return 0;
    const int k1 = g.klg(d, b);
    if (d + k1 > dx / 2) return 0;
    const int d2 = d + k1 + g.lg(d + k1, b);
    // The second run must begin under a clear column and, by the test on its far side, end above
    // one, as a bridge between the stems does.
    if (g.crg(d2, 0, d2, dy / 2 - 2 * dy / 8) != 0) return 0;
    const int r = g.klg(d2, b);
    if (g.crg(d2 + r, dy / 2 + 1, d2 + r, H) != 0) return 0;
    return 100;
}

}  // namespace

int recog_m_n(glyph_context* context) {
    const glyph_probe g(context);
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    // A failed test returns the box's current character and offers nothing.
    if (g.below(kTwoStrokeFloor) || g.holes() > 1) return g.box->c;
    // Entry gate: the left stem stands unbroken through the middle half (a broken a
    // whose bowl lies low and open on the left has arches as well).
    for (int r = dy / 4; r <= 3 * dy / 4; r++)
        if (3 * g.lg(0, r) > dx) return g.box->c;
    if (!(g.row_g(dy / 4) == 2 || g.row_g(dy / 4) == 3 || g.row_g(dy / 2) == 2)) return g.box->c;
    if (g.asc() && g.dg(dx / 2, 0) > dy / 8) return g.box->c;
    const int u = 5 * dy / 8;
    if (g.crg(0, u, dx / 2, u) != 1 && g.crg(0, u - 1, dx / 2, u - 1) != 1 && g.crg(dx / 2, u, W, u) < 1)
        return g.box->c;
    // The arch must cover the column a quarter in from the right by mid-height, with nothing
    // further right rising more than one row above it. The w >= 2 guard keeps the last row from
    // going negative.
    const int v = W - dx / 4, w = g.dg(v, 0);
    if (w > dy / 2 || (w >= 2 && g.ink_g(v, W, 0, w - 2))) return g.box->c;
    const int a = 3 * dy / 4;
    if (g.crg(0, a, dx / 2, a) == 1 && g.crg(dx / 2, a, W, a) == 0) return g.box->c;

    const int b = dy / 2 - dy / 8;
    int c = 0;
    // Two runs in both rows mean a clear gap, three in either mean a bridge; any other mix leaves
    // c at 0 and rejects.
    if (g.row_g(b) == 2 && g.row_g(dy / 2) == 2)
        c = two_stems(g);
    else if (g.row_g(dy / 2) == 3 || g.row_g(b) == 3)
        c = bridged_stems(g);
    if (c == 0) return g.box->c;

    const int r = g.rg(W, dy / 2);
    if (r >= 6 && g.ink_g(W - r / 2, W - r / 2, 0, dy / 2)) return g.box->c;
    // cr is the right stem's last dark column and cr - s the column just left of it; ink there in
    // the upper half shows that the arch joins the stem. With W = 15, r = 1 and s = 3, the stem
    // fills 12 to 14 and column 11 is tested.
    const int cr = W - r, s = g.krg(cr, dy / 2);
    if (!g.ink_g(cr - s, cr - s, 0, dy / 2)) return g.box->c;
    if (!g.dark_g(dx / 2, dy / 4) && !g.ink_g(dx / 2, W, dy - 2, dy - 2) && g.ink_g(dx / 2, dx / 2, dy / 4, dy - 2))
        return g.box->c;
    const char_box* box = g.box;
    // Ink between m1 and the glyph's top over the right half rejects only if one of the top two
    // rows has more than two runs.
    if (box->dots > 0 && box->m1 != 0 && g.ink_p((g.x0 + g.x1) / 2, g.x1, box->m1, g.y0 - 1) &&
        !(g.row_g(0) <= 2 && g.row_g(1) <= 2))
        return g.box->c;
    if (g.asc()) {
        int i = g.rg(W, H);
        if (g.rg(W, H - 1) > dx / 2) i = g.rg(W, H - 1);
        if (i - g.rg(W, H - dy / 4) > 1) return g.box->c;
        // Touching the left edge in any one of these four rows is enough.
        if (g.lg(0, H) != 0 && g.lg(0, H - 1) != 0 && g.lg(0, 1) != 0 && g.lg(0, 2) != 0) return g.box->c;
    }

    if (g.row_g(dy / 4) > 2) soften(&c, 98);
    if (g.asc() || 2 * g.y0 < box->m1 + box->m2) soften(&c, 96);
    if (g.desc()) soften(&c, 96);
    if (dx < kArchesFloor.cols) {  // too narrow for the three stems of an m
        soften(&c, 99);
        if (g.row_g(dy / 8) > 1) {
            soften(&c, 97);
            // m goes in before n, and the return value comes from n's offer.
            if (dy == 4) g.offer('m', 97);
        }
    }
    return g.offer('n', c);
}

namespace {

// The arch's underside: walking the outer outline from the bottom-left to the bottom-right
// point, the highest point met must sit well inside the frame.
bool arch_underside(const glyph_probe& g) {
    const char_box* b = g.box;
    if (b->num_frames < 1) return false;
    const int n = b->frame_end[0];
    const int from = g.ctx->corner[CORNER_BL].index, to = g.ctx->corner[CORNER_BR].index;
    // Both corner indices must lie on the first outline, since the walk wraps modulo its length.
    if (n <= 0 || from >= n || to >= n) return false;
    int best = from;
    // The step count ends the walk even if the end point is never met. Reaching the top row means
    // the path went round the outside; best then lies on y0, which fails the test below once dy is
    // 4 or more.
    for (int i = from, steps = 0; steps <= n; i = (i + 1) % n, steps++) {
        if (b->outline[i][1] < b->outline[best][1]) best = i;
        if (i == to || b->outline[i][1] == g.y0) break;
    }
    const int y = b->outline[best][1];
    return y - g.y0 >= g.dy / 4 && g.y1 - y >= g.dy / 4;
}

// Left edge of the second dark run of row r (the run after the stem), dx when none.
int second_run_left(const glyph_probe& g, int r) {
    const int x = g.lg(0, r), stem_end = x + g.klg(x, r);
    return stem_end >= g.dx ? g.dx : stem_end + g.lg(stem_end, r);
}

// The right part below the arch runs away to the right going down: the leg of a k (with a
// blurred or filled crotch an h's right stem stands upright there).
bool leg_runs_right(const glyph_probe& g) {
    const int H = g.dy - 1;
    const int upper = second_run_left(g, H - g.dy / 4), lower = second_run_left(g, H - g.dy / 8);
    // A row without a second run yields dx and proves no leg. The minimum of 2 keeps a one-column
    // jitter from rejecting a narrow h.
    return upper < g.dx && lower < g.dx && lower - upper >= std::max(2, g.dx / 8);
}

bool h_shape(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const int x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    if (leg_runs_right(g)) return false;  // entry gate
    // An h leaves only its top right corner empty, so this distance has a lower bound and the
    // other three an upper one.
    if (g.ctx->corner[CORNER_TR].dist < 512) return false;
    if (g.ctx->corner[CORNER_TL].dist > 1024 || g.ctx->corner[CORNER_BL].dist > 1024 || g.ctx->corner[CORNER_BR].dist > 1024)
        return false;
    if (!arch_underside(g)) return false;
    if (!g.ink_g(0, dx / 2, dy / 8, dy / 8) || !g.ink_g(0, dx / 2, dy / 2, dy / 2)) return false;
    if (!g.ink_g(dx / 2, W, H - dy / 3, H - dy / 3) || !g.ink_g(dx / 2, dx / 2, dy / 5, H - dy / 3)) return false;
    const int p = W - dx / 3;
    if (g.ink_g(p, W, 0, 1) || g.ink_g(p, W, 1, dy / 6)) return false;
    if (dy >= kSerifBandRows && g.ink_g(p, W, dy / 6, dy / 5)) return false;
    if (!g.ink_g(p, W, H - dy / 4, H)) return false;
    bool gap = false;
    for (int x = x0 + dx / 3; x < x1 - dx / 3 && !gap; x++)
        if (!g.ink_p(x, x, y1 - dy / 4, y1)) gap = true;
    if (!gap) return false;
    // The rows are counted, not required to be consecutive, so a few noisy ones do no harm: with
    // dy = 16, four of each kind suffice.
    int two = 0, one = 0;
    for (int y = y0 + dy / 3; y <= y1; y++)
        if (g.crp(x0, y, x1, y) == 2) two++;
    for (int y = y0; y <= y0 + dy / 2; y++)
        if (g.crp(x0, y, x0 + dx / 2, y) == 1) one++;
    if (two < dy / 4 || one < dy / 4) return false;
    for (int i = 0; i < g.ctx->holes.num_entries; i++) {
        const hole_list::hole& h = g.ctx->holes.entries[i];
        // Only a hole lying wholly in the middle third rejects; with dy = 18 that is rows 7 to 10.
        if (h.y_min > dy / 3 && h.y_max < H - dy / 3) return false;
    }
    const int mid = g.rg(W, dy / 2);
    // A right side dented at mid-height against both the rows above and below is no upright stem.
    if (mid > g.rg(W, dy / 3) + dx / 8 && mid > g.rg(W, H - dy / 8) + dx / 8) return false;
    return true;
}

int h_certainty(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const int x0 = g.x0, x1 = g.x1, y0 = g.y0, y1 = g.y1;
    int v = 100;
    const int s = g.lg(0, H - dy / 4);
    // A stem that draws in at the foot loses certainty quickly: s = 2 gives 95, 3 gives 91, 6
    // gives 35. From 7 on the result is set to 0, as the shift would take it negative.
    if (s > 1 && g.crp(x0, y0 + dy / 8 + 2, x0, y0 + dy / 2) == 1) v = s >= 7 ? 0 : 99 - (1 << s);
    if (g.crp(x0, y0, x0, y0 + dy / 8 + 2) == 0) soften(&v, 97);
    if (g.crp(x0 + dx / 2, y0, x0 + dx / 2, y0 + dy / 8 + 2) == 1) soften(&v, 97);
    if (v <= 0) return 0;
    const int l4 = g.lg(0, dy / 4);
    // Each column past the stem that is open from the top for over five eighths of the height
    // softens v once more, so a missing arch adds up.
    for (int c = l4 + g.klg(l4, dy / 4) + 1; c < dx - dx / 3; c++)
        if (g.dg(c, 0, dy) > 5 * dy / 8) soften(&v, 98);
    if (g.crp(x0, y0 + (H + 4) / 8, x0, y1) > 1) soften(&v, 98);
    const int r34 = g.rg(W, 3 * dy / 4);
    if (r34 > dx / 4 && g.kug(W - r34, H) > dy / 2) soften(&v, 94);
    const int k = dy / 16 + 1, r = g.rg(W, k);
    if (r < dx / 4) soften(&v, 98);
    // dx - r is the first light column right of the ink in row k, and c lies dx/8 + 1 beyond it:
    // with dx = 16 and r = 10, c is 9. Ink found there belongs to the rows above k.
    const int c = dx / 8 + dx - r + 1;
    if (g.crg(c, 0, c, k) > 0) soften(&v, 95);
    if (g.rp(x1, y0 + k, dx) < dx / 4) soften(&v, 98);
    if (g.rp(x1, y0, dx) < dx / 4 || g.rp(x1, y0 + 1, dx) < dx / 4) soften(&v, 98);
    if (g.holes() > 0) soften(&v, 97);
    if (g.box->m2 != 0) {
        if (g.desc()) soften(&v, 98);
        if (!g.asc()) soften(&v, 97);
    } else {
        soften(&v, 99);
    }
    return v;
}

}  // namespace

int recog_h(glyph_context* context) {
    const glyph_probe g(context);
    if (g.below(kTwoStrokeFloor) || g.holes() > 1) return g.box->c;
    // h_shape must pass first; h_certainty only grades the shape, though it can still bring the
    // offer down to 0.
    if (!h_shape(g)) return g.box->c;
    return g.offer('h', h_certainty(g));
}
