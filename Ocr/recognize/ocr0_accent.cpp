// Accent marks above a glyph's body: finding the mark, telling its shape, moving the body's top.
#include <cstdlib>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Looks for a separate mark in the upper half of a box, above the first empty row, and names its
// shape. detect_accent finds the mark's rows and columns, rejects ink that runs in from a
// neighbour, and decides between two parts (a diaeresis) and one. A single part goes to
// one_part_shape, which compares the light margins at the mark's edges and counts dark runs. The
// results go into the box's dots, mod and y0 as the mode asks.
constexpr int kDiaeresis = 0x00A8, kAcute = 0x00B4, kGrave = 0x0060, kMacron = 0x00AF, kDotAbove = 0x02D9,
              kCircumflex = 0x005E, kCaron = 0x02C7, kBreve = 0x02D8, kTilde = 0x007E, kRing = 0x02DA;

struct mark_frame {
    const pixel_map* p;
    int cs;
    int y0, l, J, j;  // mark rows y0 .. l-1, columns J .. j
    bool dark(int xa, int xb, int ya, int yb) const { return has_dark(p, xa, xb, ya, yb, cs); }
    int runs_row(int y) const { return count_crossings(J, j, y, y, p, cs); }
    int runs_col(int x) const { return count_crossings(x, x, y0, l - 1, p, cs); }
};

// A round dot: its widths across the middle row and column and along the diagonals agree.
bool round_dot(const mark_frame& m, int diff) {
    // For a mark 12 pixels wide and high, both middle runs need at least 8 dark pixels, and with R
    // at 12 they may differ by at most 5.
    const int N = m.l - 1, P = (N + m.y0) / 2, Q = (m.J + m.j) / 2;
    const int width = diff + 1, height = m.l - m.y0;
    int R = 0, H = 0;
    for (int x = m.J; x <= m.j; x++) R += pixel_at(m.p, x, P) < m.cs;
    for (int y = m.y0; y <= N; y++) H += pixel_at(m.p, Q, y) < m.cs;
    if (R < width / 2 + 2 || H < height / 2 + 2 || abs(R - H) > R / 4 + 2) return false;
    // Along each diagonal from a top corner: a short light corner, then a dark run that
    // spans about R / sqrt(2) diagonal steps.
    for (int side = 0; side < 2; side++) {
        const int sx = side ? -1 : 1, x = side ? m.j : m.J;
        int k = 0, light = 0, dark = 0;
        while (k <= diff && m.y0 + k <= N && pixel_at(m.p, x + sx * k, m.y0 + k) >= m.cs) light++, k++;
        while (k <= diff && m.y0 + k <= N && pixel_at(m.p, x + sx * k, m.y0 + k) < m.cs) dark++, k++;
        if (light > R / 4 + 4 || abs(dark * 10 / 7 - H) > R / 4 + 2) return false;
    }
    return true;
}

// The tests run in order and a later match overwrites an earlier one, so moving a test changes the
// result. Returns 0 when none fits.
int one_part_shape(const mark_frame& m, int diff, int box_dx) {
    const int y0 = m.y0, l = m.l, J = m.J, j = m.j, N = l - 1, P = (N + y0) / 2;
    auto L = [&](int x, int y) { return light_run(m.p, x, y, diff, m.cs, RUN_RIGHT); };
    auto R = [&](int x, int y) { return light_run(m.p, x, y, diff, m.cs, RUN_LEFT); };
    // Light margins at the four corners: left and right, top and bottom. Their differences show
    // which way the ink leans.
    const int Lt = L(J, y0), Lb = L(J, N), Rt = R(j, y0), Rb = R(j, N);
    const int S = box_dx / 10, T = box_dx / 8;
    int code = 0;
    // Ink that moves right towards the top is an acute: margins Lt 6, Rt 0, Lb 0, Rb 6 give -5 <
    // 6. The grave test below mirrors it.
    if (Lb - Rb + 1 < Lt - Rt) code = kAcute;
    if (3 * (l - y0) < diff + 1 && !has_light(m.p, J, j, y0, N, m.cs)) code = kMacron;
    if (Lt - Rt < Lb - Rb - 1) code = kGrave;
    // Small marks count as dots by proportion alone, because round_dot's fixed allowances need
    // more pixels.
    if (diff + 1 < 2 * (l - y0) + 2 && l - y0 < 2 * diff + 4 && ((diff < 5 && N - y0 < 8) || round_dot(m, diff)))
        code = kDotAbove;
    const bool widens_left = Lb - T < Lt || L(J, l - 2) - T < Lt;
    const bool widens_right = Rb - T < Rt || R(j, l - 2) - T < Rt;
    if (widens_left && widens_right && m.runs_row(y0) == 1 && (m.runs_row(N) == 2 || m.runs_row(l - 2) == 2))
        code = kCircumflex;
    const bool caron = (Lt < Lb - S || L(J, y0 + 1) < Lb - S) && (Rt < Rb - S || R(j, y0 + 1) < Rb - S) &&
                       (m.runs_row(y0) == 2 || m.runs_row(y0 + 1) == 2) && m.runs_row(N) == 1;
    if (caron) code = kCaron;
    // A breve passes the caron test but bulges outwards. For box_dx 32 the limit is 3: margins 0
    // at the top, 8 at the bottom and 1 in the middle give 6, a breve; a straight side with 4 in
    // the middle gives 0.
    if (caron && diff > 10 && box_dx / 16 + 1 < Lb + Lt - 2 * L(J, P)) code = kBreve;
    if (diff > 3 && N - y0 > 1 && Lb < Lt && Rt < Rb && m.runs_row(y0) == 2 && m.runs_row(N) == 2) code = kTilde;
    if (diff > 2 && N - y0 > 2 && m.runs_row(P) > 1 && m.runs_col((J + j) / 2) > 1 &&
        num_hole(J, j, y0, N, m.p, m.cs, nullptr) == 1)
        code = kRing;
    return code;
}

// Mode 0 leaves the box untouched. Otherwise dots is cleared, while mod keeps its earlier value
// unless clear_mod is set.
int no_mark(char_box* box, int mode, int* accent_out, bool clear_mod) {
    if (mode) {
        box->dots = 0;
        if (clear_mod) box->mod = 0;
    }
    if (accent_out) *accent_out = 0;
    return 0;
}

}  // namespace

int detect_accent(const pixel_map* p, char_box* box, int cs, int mode, int* accent_out) {
    if (!box || !p) return 0;
    const int x0 = box->x0, x1 = box->x1, y0 = box->y0, y1 = box->y1;
    const int dx = x1 - x0 + 1, dy = y1 - y0 + 1;
    const int least_rows = grown_floor(kMarkedLetterFloor.rows, line_x_height(box->m2, box->m3));
    // The box must be tall enough, start in the first quarter of m2..m3 or higher, and end below
    // the middle of m1..m2. With m1..m3 at 10, 20, 40 that means y0 up to 25 and y1 from 16.
    if (!(dy >= least_rows && 4 * y0 <= box->m3 + 3 * box->m2 && box->m1 + box->m2 < 2 * y1))
        return no_mark(box, mode, accent_out, false);

    mark_frame m{p, cs, y0, y0, x0, x1};
    int l = y0;
    while (2 * l < y0 + y1 && m.dark(x0, x1, l, l)) l++;
    // No empty row in the upper half means nothing is detached from the body; an empty top row
    // means there is no mark at the frame's top.
    if (!(2 * l < y0 + y1) || l == y0) return no_mark(box, mode, accent_out, false);
    m.l = l;

    int J = x0;
    // Ink just left of the frame may belong to a neighbour reaching in, so the dark columns joined
    // to the left edge are skipped before the mark's own first column is sought.
    if (m.dark(x0 - 1, x0 - 1, y0, l - 1))
        while (J <= x1 && m.dark(J, J, y0, l)) J++;
    while (J <= x1 && !m.dark(J, J, y0, l)) J++;
    int j = x1;
    while (j >= J && !m.dark(j, j, y0, l)) j--;
    // Ink that continues across the left or right end of the found columns is part of something
    // larger, not a mark of this box.
    if (J > x1 || j < J || !m.dark(J, x1 + 1, y0, l - 1) || (m.dark(J - 1, J - 1, y0, l - 1) && m.dark(J, J, y0, l - 1)) ||
        (m.dark(j, j, y0, l - 1) && m.dark(j + 1, j + 1, y0, l - 1)))
        return no_mark(box, mode, accent_out, true);
    m.J = J, m.j = j;

    int L = y0;
    while (L <= l && !m.dark(J, j, L, L)) L++;
    while (L <= l && m.dark(J, j, L, L)) L++;
    // Stops at the first light column after the first inked part; dark columns beyond it hint at a
    // second dot.
    int i = J;
    while (i <= j && !m.dark(i, i, y0, L)) i++;
    while (i <= j && m.dark(i, i, y0, L)) i++;
    const int diff = j - J;
    int parts = 1, code = 0;
    // A column gap alone could come from a ragged mark, so two objects and two dark runs at two
    // heights are required as well. For rows 0..7 those are rows 2 and 3.
    if (i <= j && m.dark(i, j, y0, L) && diff > 2 && num_obj(J, j, y0, l - 1, p, cs) > 1 &&
        m.runs_row(y0 + (l - y0) / 4) == 2 && m.runs_row(l - (l - y0) / 2 - 1) == 2) {
        parts = 2;
        code = kDiaeresis;
        while (l < y1 && !m.dark(x0, x1, l, l)) l++;
    }
    // After one part this is the empty row under the mark, after two parts the next inked row, or
    // y1 if none comes earlier; whatletter trims again and so accepts either.
    if (mode & 2) box->y0 = l;
    if (parts == 1) code = one_part_shape(m, diff, dx);
    if (mode) {
        // A single mark of unknown shape still counts as one part, with mod 0, and y0 has moved
        // below it if mode bit 2 is set.
        box->dots = parts;
        box->mod = (uint16_t)code;
    }
    if (accent_out) *accent_out = code;
    return parts;
}
