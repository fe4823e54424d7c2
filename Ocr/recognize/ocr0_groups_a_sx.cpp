// Recognizer groups 12 (s, S) and 14 (x, X).
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Tells s and S, and x and X, from other shapes and proposes them with a certainty. Both entry
// points wrap the context in a glyph_probe, run one test and return the c of its box. A test
// lowers its certainty for doubtful features and returns early on a failed check, so offer is
// reached only by shapes that pass. The s test measures light and dark runs along rows and
// columns; the x test walks the first outline between four corner points.
bool s_upper_half(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W;
    const int top = g.lg(0, dy / 4);
    for (int r = dy / 4; r < dy / 2; r++) {
        // The left edge may drift right by at most dx/8 from its place at dy/4, unless ink lies
        // close above the pixel left of it, as under a curling bow.
        const int a = g.lg(0, r);
        if (!(a <= top + dx / 8 || g.ug(a - 1, r) <= dy / 8 + 1)) return false;
    }
    for (int r = dy / 4; r < dy / 2; r++)
        if (g.rg(W, r) > dx / 8) return true;
    return false;
}

// The upper-left bow stands out against the rows above and below it.
bool s_bow(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    const int I = g.lg(0, dy / 16), K = g.lg(0, dy / 4), L = g.lg(0, 7 * dy / 16);
    // Twice the margin at dy/4 must stay below the sum of the other two. With dx = 32, I = 6 and L
    // = 5, K = 4 gives 1 + 8 < 11 and goes on to compare the inner edge; K = 5 gives 11 = 11, a
    // tie that passes only for narrow glyphs.
    if (dx / 32 + 2 * K >= I + L) return dx / 32 + 2 * K == I + L && dx < kBowTieCols;
    return dx / 32 + 2 * K + 2 * g.klg(K, dy / 4) <
           L + g.klg(L, 7 * dy / 16) + I + g.klg(I, dy / 16);
}

// A straight bar along the top that runs out at the right edge, covers more than half
// the width and has nothing hanging from its right end: the top of a 5. The upper end of
// an s or S curls down on the right.
bool flat_top_bar(const glyph_probe& g) {
    for (int r = 0; r <= 2 && r < g.dy / 4; r++) {
        const int right = g.rg(g.W, r);
        if (right > g.dx / 16 || 2 * g.krg(g.W - right, r) <= g.dx) continue;
        const int below = r + g.kdg(g.dx / 2, r);  // first row under the bar
        return below < g.dy / 3 && 2 * g.rg(g.W, below) > g.dx;
    }
    return false;
}

void test_s(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = g.W, H = g.H;
    if (g.below(kTwoStrokeFloor) || g.holes() > 1) return;
    if ((g.asc() || !g.lines()) && flat_top_bar(g)) return;  // a digit is never x-height small
    // Three strokes with light between them need five rows, hence the exception for dy == 4.
    if (!(g.col_g(dx / 2) == 3 || g.crg(5 * dx / 8, 0, 3 * dx / 8, H) == 3 || dy == 4)) return;
    if (!(g.row_g(dy / 2) == 1 || g.row_g(dy / 2 - 1) == 1)) return;
    const int a = g.lg(0, dy / 4);
    if (!(a <= 3 * dx / 8 && a + g.klg(a, dy / 4) <= 5 * dx / 8)) return;
    const int v = 11 * dy / 16, w = g.rg(W, v);
    if (w > dx / 4) return;
    const int w2 = w + g.krg(W - w, v);
    if ((w2 > dx / 2 && g.holds(kSTailSize)) || w2 > 3 * dx / 4) return;
    int C = w2 > dx / 2 ? 98 : 100;
    if (!s_upper_half(g)) return;
    // The light bay left of the lower bow must open to the left margin. The path joins the first
    // light pixel in column 0, from mid-height down, to the middle of the bay: with dx = 32, w2 =
    // 10 and D = 12 the bay covers columns 10 to 21 and the target is 31 - 32 / 2 = 15.
    const int D = g.rg(dx - w2 - 1, v);
    const int k = g.kdg(0, dy / 2, dy / 2);
    if (!path_joined(g.G, 0, dy / 2 + k, dx - 1 - (D + 2 * w2) / 2, v, g.cs)) return;
    if (g.holes() && g.ctx->holes.entries[0].y_min > dy / 4) return;
    if (!(g.rg(W, dy - 2) - g.rg(W, dy - 1) < dx / 4 && g.lg(0, 1) - g.lg(0, 0) < dx / 4)) return;
    if (4 * g.klg(g.lg(0, dy / 2), dy / 2) >= 3 * dx) soften(&C, 97);
    if (!s_bow(g)) return;
    for (int r = 7 * dy / 16; r < 5 * dy / 8; r++)
        if (g.row_g(r) == 2 && g.row_g(r + 1) == 1 && g.row_g(r, 0, dx / 4) == 1) return;
    const int N = dy / 32;
    // An s maps onto itself under a half turn, so row N + 1 is compared with its counterpart
    // counted from the foot: dy = 64 gives rows 3 and 60.
    if (dx / 4 + g.lg(0, N + 1) < g.rg(W, dy - N - 2)) return;
    if (g.desc()) soften(&C, 98);
    if (dx / 8 + g.klg(0, H) < g.krg(W, 0)) soften(&C, 98);
    int code = 's';
    if (g.asc()) {
        code = 'S';
        if (g.kug(dx / 4, H) < g.kdg(3 * dx / 4, 0)) soften(&C, 99);
        if (g.lg(0, N) < g.rg(W, dy - N - 1)) soften(&C, 99);
        if (g.rg(W, N) < g.lg(0, dy - N - 1)) soften(&C, 99);
    }
    g.offer(code, C);
}

}  // namespace

int recog_S_s(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_s(g);
    return ctx->box->c;
}

namespace {

// Walks the first outline from index a up to (not including) b.
template <typename F>
void walk_outline(const char_box* b, int from, int to, F visit) {
    // Indices wrap at the end of the frame: with end = 10, a walk from 8 to 2 visits 8, 9, 0 and
    // 1. The count n stops the walk if to is never met.
    const int end = b->frame_end[0];
    for (int i = from, n = 0; i != to && n <= end; i = i + 1 >= end ? 0 : i + 1, n++) visit(i);
}

// sx and sy are sums over the four corners, so near_centre compares them with 4 * X and 4 * Y and
// needs no rounded mean.
struct x_shape {
    const glyph_probe& g;
    const char_box* b;
    int sx, sy;
    int X(int i) const { return b->outline[i][0]; }
    int Y(int i) const { return b->outline[i][1]; }
    bool straight(int a, int c) const {
        const int d = outline_deviation(b, a, c);
        return d >= 0 && d <= 2 * 256 * 256;
    }
    bool near_centre(int i) const { return abs(sx - 4 * X(i)) <= g.dx + 2 && abs(sy - 4 * Y(i)) <= g.dy + 2; }
    // Extreme point of the walk from..to: by key, later points win ties.
    template <typename K>
    int extreme(int from, int to, K key) const {
        int best = from;
        walk_outline(b, from, to, [&](int i) {
            if (key(i) >= key(best)) best = i;
        });
        return best;
    }
};

// The corners run top left, bottom left, bottom right, top right. This sets *J outright, so it
// must run before x_notches, which only lowers it. With dx = 32 a left waist 10 columns in gives
// 100, 6 gives 98 and 4 fails.
bool x_waists(const glyph_probe& g, const glyph_context::corner_point* c, int* J) {
    const char_box* b = g.box;
    const int dx = g.dx, dy = g.dy;
    int a = nearest_outline_point(b, c[0].index, c[1].index, g.x1 + 1, g.y0 + dy / 3);
    int e = nearest_outline_point(b, c[0].index, c[1].index, g.x1 + 1, g.y1 - dy / 3);
    const int w = a < 0 || e < 0 ? -1 : nearest_outline_point(b, a, e, g.x0 + dx / 4, g.y0 + dy / 2);
    if (w < 0 || !(b->outline[w][0] > g.x0 + dx / 8)) return false;
    *J = b->outline[w][0] > g.x0 + dx / 4 ? 100 : 98;
    a = nearest_outline_point(b, c[2].index, c[3].index, g.x0, g.y0 + dy / 3);
    e = nearest_outline_point(b, c[2].index, c[3].index, g.x0, g.y1 - dy / 3);
    const int w2 = a < 0 || e < 0 ? -1 : nearest_outline_point(b, a, e, g.x1 - dx / 4, g.y0 + dy / 2);
    if (w2 < 0 || !(b->outline[w2][0] < g.x1 - dx / 8)) return false;
    if (b->outline[w2][0] >= g.x1 - dx / 4) soften(J, 98);
    return true;
}

// Finds the deepest outline point between each pair of neighbouring corners: left, foot, right,
// top. Each must lie near the centre of the corners, and the outline on both sides of it must be
// straight, which a curved bay fails.
bool x_notches(const glyph_probe& g, const glyph_context::corner_point* c, int* J) {
    const int dx = g.dx, dy = g.dy;
    const int i0 = c[0].index, i1 = c[1].index, i2 = c[2].index, i3 = c[3].index;
    const x_shape s{g, g.box, c[0].x + c[1].x + c[2].x + c[3].x, c[0].y + c[1].y + c[2].y + c[3].y};
    if (i0 == i1) return false;
    const int C = s.extreme(i0, i1, [&](int i) { return s.X(i); });
    if (!s.near_centre(C) || !(2 * s.X(C) > c[0].x + c[1].x && s.X(C) > c[1].x && s.X(C) >= c[0].x)) return false;
    if (s.X(C) == c[0].x) soften(J, 99);
    if (s.X(C) - g.x0 < dx / 8) return false;
    if (s.X(C) - g.x0 < dx / 4) soften(J, 99);
    if (!s.straight(i0, C) || !s.straight(C, i1)) return false;

    const int N = s.extreme(i1, i2, [&](int i) { return -s.Y(i); });
    if (!s.near_centre(N) || !(2 * s.Y(N) < c[1].y + c[2].y) || !s.straight(i1, N) || !s.straight(N, i2)) return false;

    const int U = s.extreme(i2, i3, [&](int i) { return -s.X(i); });
    if (!s.near_centre(U) || !(2 * s.X(U) < c[2].x + c[3].x && s.X(U) < c[3].x && s.X(U) <= c[2].x)) return false;
    if (s.X(U) == c[2].x) soften(J, 99);
    if (g.x1 - s.X(U) + 1 < dx / 8) return false;
    if (g.x1 - s.X(U) + 1 < dx / 4) soften(J, 99);
    if (!s.straight(i2, U) || !s.straight(U, i3)) return false;

    const int T = s.extreme(i3, i0, [&](int i) { return s.Y(i); });
    if (!s.near_centre(T) || !(2 * s.Y(T) > c[3].y + c[0].y) || !s.straight(i3, T) || !s.straight(T, i0)) return false;
    (void)dy;
    return s.X(U) - s.X(C) <= dx / 2;
}

void test_x(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    // The outline walks need a first frame, so a box without frames stops here.
    if (g.below(kTwoStrokeFloor) || g.holes() != 0 || g.box->num_frames <= 0) return;
    const glyph_context::corner_point* c = g.ctx->corner;
    for (int k = 0; k < 4; k++)
        if (c[k].dist > 2 * 32 * 32) return;
    if (!(c[3].x - c[0].x >= dx / 2 && c[2].x - c[1].x >= dx / 2 && c[1].y - c[0].y >= dy / 2 &&
          c[2].y - c[3].y >= dy / 2))
        return;
    if (!(c[0].y - g.y0 <= dy / 16 || c[3].y - g.y0 <= dy / 16 || g.y1 - c[1].y <= dy / 16 ||
          g.y1 - c[2].y <= dy / 16))
        return;
    // With m2 - m1 = 9 the top right corner may sit at most 5 rows below the top left one.
    if (g.m2 - g.m1 > 2 && !(3 * (c[3].y - c[0].y) < 2 * (g.m2 - g.m1))) return;
    int J = 100;
    if (!x_waists(g, c, &J) || !x_notches(g, c, &J)) return;
    if (g.desc()) soften(&J, 99);
    g.offer(g.asc() ? 'X' : 'x', J);
}

}  // namespace

int recog_X_x(glyph_context* ctx) {
    const glyph_probe g(ctx);
    test_x(g);
    return ctx->box->c;
}
