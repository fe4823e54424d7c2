// Recognizer group 33: > / \ < ) ( ] [ { }, tested in that order. Each left-right pair
// shares one test; mirrored marks the glyph read with its columns reversed.
#include <algorithm>
#include <initializer_list>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// Light runs from the left and right edge, swapped when the glyph is read mirrored.
int from_left(const glyph_probe& g, bool mirrored, int r) {
    return mirrored ? g.rg(g.dx - 1, r) : g.lg(0, r);
}
int from_right(const glyph_probe& g, bool mirrored, int r) {
    return mirrored ? g.lg(0, r) : g.rg(g.dx - 1, r);
}

// With line information, slashes and brackets reach from above the x-height down to the
// base line at least: a comma or a small mark is no bracket.
bool tall_mark(const glyph_probe& g) {
    const char_box* b = g.box;
    return !g.has_lines() || (g.y0 <= b->m2 && g.y1 >= b->m3 - (b->m3 - b->m2) / 8 && g.dy > b->m3 - b->m2);
}

// Brackets and parentheses also hang below the base line, unlike l.
bool hangs_below(const glyph_probe& g) {
    const char_box* b = g.box;
    return !g.has_lines() || 4 * (g.y1 - b->m3) > b->m4 - b->m3;
}

bool one_run_per_row(const glyph_probe& g, int r0, int r1) {
    for (int r = r0; r <= r1; r++)
        if (g.row_g(r) != 1) return false;
    return true;
}

// Rows of the middle half whose outer edge lies within dx/8 (rounded) of the outermost
// column: a parenthesis bulges over a long stretch, a brace only at its sharp point.
int outer_rows(const glyph_probe& g, bool mirrored) {
    const int dx = g.dx, dy = g.dy;
    int point = dx, n = 0;
    for (int r = dy / 4; r <= 3 * dy / 4; r++) point = std::min(point, from_left(g, mirrored, r));
    for (int r = dy / 4; r <= 3 * dy / 4; r++) n += from_left(g, mirrored, r) <= point + (dx + 4) / 8;
    return n;
}

// Narrower than that, the bulge of a parenthesis and the point of a brace differ by a column
// or two: neither is a clear shape there.
int narrow_curve_certainty(const glyph_probe& g) { return g.dx < kNarrowCols ? 99 : 100; }

// <: two arms meeting at a point on the left, open on the right at mid-height.
// Read mirrored: >.
int angle(const glyph_probe& g, bool mirrored) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.below(kCornerFloor) || g.holes() > 0 || 2 * dx < dy || 2 * dy < dx) return 0;
    const char_box* b = g.box;  // within the x-height's reach, unlike a brace
    if (g.has_lines() && (g.y0 < b->m2 - (b->m3 - b->m2) / 3 || g.y1 > b->m3 + (b->m4 - b->m3) / 3)) return 0;
    if (from_left(g, mirrored, dy / 2) > dx / 8 || from_right(g, mirrored, dy / 2) < dx / 2) return 0;
    if (from_left(g, mirrored, 0) < dx / 2 || from_left(g, mirrored, H) < dx / 2) return 0;
    if (from_right(g, mirrored, 0) > dx / 5 || from_right(g, mirrored, H) > dx / 5) return 0;
    const int c = mirrored ? dx / 4 : dx - 1 - dx / 4;
    if (g.col_g(c) != 2) return 0;
    // The arms run straight: the point moves steadily to the middle.
    for (int r = 1; r <= dy / 2; r++)
        if (from_left(g, mirrored, r) > from_left(g, mirrored, r - 1) + 1) return 0;
    return 100;
}

// /: one thin stroke per row whose left edge moves left going down. Mirrored: \.
int slash(const glyph_probe& g, bool mirrored) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.below(kNarrowPartFloor) || g.holes() > 0 || 3 * dy < 4 * dx || !tall_mark(g)) return 0;
    if (!one_run_per_row(g, 0, H)) return 0;
    if (from_left(g, mirrored, 0) < dx / 2 || from_left(g, mirrored, H) > dx / 6) return 0;
    if (from_right(g, mirrored, 0) > dx / 6 || from_right(g, mirrored, H) < dx / 2) return 0;
    for (int r = 1; r <= H; r++) {
        if (from_left(g, mirrored, r) > from_left(g, mirrored, r - 1) + 1) return 0;
        if (2 * g.first_stroke(r) > dx + 1) return 0;
    }
    return 100;
}

// (: an arc, ends on the right, outermost on the left around mid-height. Mirrored: ).
int paren(const glyph_probe& g, bool mirrored) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.below(kThinTallFloor) || g.holes() > 0 || dy < 2 * dx || !tall_mark(g) || !hangs_below(g)) return 0;
    if (!one_run_per_row(g, 0, H)) return 0;
    if (from_left(g, mirrored, 0) < dx / 2 || from_left(g, mirrored, H) < dx / 2) return 0;
    if (from_right(g, mirrored, 0) > dx / 4 || from_right(g, mirrored, H) > dx / 4) return 0;
    if (from_left(g, mirrored, dy / 2) > dx / 8 || from_right(g, mirrored, dy / 2) < dx / 3) return 0;
    if (from_left(g, mirrored, dy / 3) > dx / 4 || from_left(g, mirrored, 2 * dy / 3) > dx / 4) return 0;
    if (5 * outer_rows(g, mirrored) < dy) return 0;
    // Smooth: the left edge falls to the middle and rises after it.
    for (int r = 1; r <= dy / 2; r++)
        if (from_left(g, mirrored, r) > from_left(g, mirrored, r - 1) + 1) return 0;
    for (int r = dy / 2 + 1; r <= H; r++)
        if (from_left(g, mirrored, r) + 1 < from_left(g, mirrored, r - 1)) return 0;
    return narrow_curve_certainty(g);
}

// [: a straight stem on the left with short bars to the right at both ends. Mirrored: ].
int bracket(const glyph_probe& g, bool mirrored) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.below(kBracketFloor) || g.holes() > 0 || dy < 2 * dx || !tall_mark(g) || !hangs_below(g)) return 0;
    const int edge = from_left(g, mirrored, dy / 2);
    if (edge > dx / 8 || from_right(g, mirrored, dy / 2) < dx / 3) return 0;
    for (int r = dy / 6; r <= H - dy / 6; r++)
        if (g.row_g(r) != 1 || from_left(g, mirrored, r) != edge || from_right(g, mirrored, r) < dx / 3) return 0;
    for (int r : {0, H})
        if (from_left(g, mirrored, r) > dx / 8 || from_right(g, mirrored, r) > dx / 5 || g.row_g(r) != 1) return 0;
    return 100;
}

// {: a stem in the middle with a point to the left at mid-height. Mirrored: }.
int brace(const glyph_probe& g, bool mirrored) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.below(kBracketFloor) || g.holes() > 0 || dy < 2 * dx || !tall_mark(g) || !hangs_below(g)) return 0;
    if (!one_run_per_row(g, 0, H)) return 0;
    int point = dx;
    for (int r = dy / 3; r <= 2 * dy / 3; r++)
        if (from_left(g, mirrored, r) < point) point = from_left(g, mirrored, r);
    if (point > dx / 8 || 4 * outer_rows(g, mirrored) >= dy) return 0;
    if (from_left(g, mirrored, dy / 4) < dx / 3 || from_left(g, mirrored, 3 * dy / 4) < dx / 3) return 0;
    if (from_right(g, mirrored, 0) > dx / 4 || from_right(g, mirrored, H) > dx / 4) return 0;
    if (from_right(g, mirrored, dy / 2) < dx / 3) return 0;
    return narrow_curve_certainty(g);
}

}  // namespace

int recog_brackets(glyph_context* context) {
    const glyph_probe g(context);
    g.offer('>', angle(g, true));
    g.offer('/', slash(g, false));
    g.offer('\\', slash(g, true));
    g.offer('<', angle(g, false));
    g.offer(')', paren(g, true));
    g.offer('(', paren(g, false));
    g.offer(']', bracket(g, true));
    g.offer('[', bracket(g, false));
    g.offer('{', brace(g, false));
    return g.offer('}', brace(g, true));
}
