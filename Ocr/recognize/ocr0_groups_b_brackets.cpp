// Recognizer group 33: > / \ < ) ( ] [ { }, tested in that order. Each left-right pair
// shares one test; mirrored marks the glyph read with its columns reversed.
#include <algorithm>
#include <initializer_list>

#include "Ocr/recognize/ocr0_groups_b_util.h"

using namespace groups_b;

namespace {

// Light runs from the left and right edge, swapped when the glyph is read mirrored.
int from_left(const glyph_context* g, bool mirrored, int r) {
    return mirrored ? rg(g, g->dx - 1, r) : lg(g, 0, r);
}
int from_right(const glyph_context* g, bool mirrored, int r) {
    return mirrored ? lg(g, 0, r) : rg(g, g->dx - 1, r);
}

// With line information, slashes and brackets reach from above the x-height down to the
// base line at least: a comma or a small mark is no bracket.
bool tall_mark(const glyph_context* g) {
    const char_box* b = g->box;
    return !has_lines(g) || (g->y0 <= b->m2 && g->y1 >= b->m3 - (b->m3 - b->m2) / 8 && g->dy > b->m3 - b->m2);
}

// Brackets and parentheses also hang below the base line, unlike l.
bool hangs_below(const glyph_context* g) {
    const char_box* b = g->box;
    return !has_lines(g) || 4 * (g->y1 - b->m3) > b->m4 - b->m3;
}

bool one_run_per_row(const glyph_context* g, int r0, int r1) {
    for (int r = r0; r <= r1; r++)
        if (row_g(g, r) != 1) return false;
    return true;
}

// Rows of the middle half whose outer edge lies within dx/8 (rounded) of the outermost
// column: a parenthesis bulges over a long stretch, a brace only at its sharp point.
int outer_rows(const glyph_context* g, bool mirrored) {
    const int dx = g->dx, dy = g->dy;
    int point = dx, n = 0;
    for (int r = dy / 4; r <= 3 * dy / 4; r++) point = std::min(point, from_left(g, mirrored, r));
    for (int r = dy / 4; r <= 3 * dy / 4; r++) n += from_left(g, mirrored, r) <= point + (dx + 4) / 8;
    return n;
}

// Narrower than 8 pixels, the bulge of a parenthesis and the point of a brace differ by a
// column or two: neither is a clear shape there.
int narrow_curve_certainty(const glyph_context* g) { return g->dx < 8 ? 99 : 100; }

// <: two arms meeting at a point on the left, open on the right at mid-height.
// Read mirrored: >.
int angle(const glyph_context* g, bool mirrored) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    if (dx <= 3 || dy <= 3 || g->holes.count > 0 || 2 * dx < dy || 2 * dy < dx) return 0;
    const char_box* b = g->box;  // within the x-height's reach, unlike a brace
    if (has_lines(g) && (g->y0 < b->m2 - (b->m3 - b->m2) / 3 || g->y1 > b->m3 + (b->m4 - b->m3) / 3)) return 0;
    if (from_left(g, mirrored, dy / 2) > dx / 8 || from_right(g, mirrored, dy / 2) < dx / 2) return 0;
    if (from_left(g, mirrored, 0) < dx / 2 || from_left(g, mirrored, H) < dx / 2) return 0;
    if (from_right(g, mirrored, 0) > dx / 5 || from_right(g, mirrored, H) > dx / 5) return 0;
    const int c = mirrored ? dx / 4 : dx - 1 - dx / 4;
    if (col_g(g, c) != 2) return 0;
    // The arms run straight: the point moves steadily to the middle.
    for (int r = 1; r <= dy / 2; r++)
        if (from_left(g, mirrored, r) > from_left(g, mirrored, r - 1) + 1) return 0;
    return 100;
}

// /: one thin stroke per row whose left edge moves left going down. Mirrored: \.
int slash(const glyph_context* g, bool mirrored) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    if (dx <= 2 || dy <= 5 || g->holes.count > 0 || 3 * dy < 4 * dx || !tall_mark(g)) return 0;
    if (!one_run_per_row(g, 0, H)) return 0;
    if (from_left(g, mirrored, 0) < dx / 2 || from_left(g, mirrored, H) > dx / 6) return 0;
    if (from_right(g, mirrored, 0) > dx / 6 || from_right(g, mirrored, H) < dx / 2) return 0;
    for (int r = 1; r <= H; r++) {
        if (from_left(g, mirrored, r) > from_left(g, mirrored, r - 1) + 1) return 0;
        if (2 * first_stroke(g, r) > dx + 1) return 0;
    }
    return 100;
}

// (: an arc, ends on the right, outermost on the left around mid-height. Mirrored: ).
int paren(const glyph_context* g, bool mirrored) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    if (dx <= 1 || dy <= 7 || g->holes.count > 0 || dy < 2 * dx || !tall_mark(g) || !hangs_below(g)) return 0;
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
int bracket(const glyph_context* g, bool mirrored) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    if (dx <= 2 || dy <= 7 || g->holes.count > 0 || dy < 2 * dx || !tall_mark(g) || !hangs_below(g)) return 0;
    const int edge = from_left(g, mirrored, dy / 2);
    if (edge > dx / 8 || from_right(g, mirrored, dy / 2) < dx / 3) return 0;
    for (int r = dy / 6; r <= H - dy / 6; r++)
        if (row_g(g, r) != 1 || from_left(g, mirrored, r) != edge || from_right(g, mirrored, r) < dx / 3) return 0;
    for (int r : {0, H})
        if (from_left(g, mirrored, r) > dx / 8 || from_right(g, mirrored, r) > dx / 5 || row_g(g, r) != 1) return 0;
    return 100;
}

// {: a stem in the middle with a point to the left at mid-height. Mirrored: }.
int brace(const glyph_context* g, bool mirrored) {
    const int dx = g->dx, dy = g->dy, H = dy - 1;
    if (dx <= 2 || dy <= 7 || g->holes.count > 0 || dy < 2 * dx || !tall_mark(g) || !hangs_below(g)) return 0;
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

int recog_brackets(glyph_context* ctx) {
    offer(ctx, '>', angle(ctx, true));
    offer(ctx, '/', slash(ctx, false));
    offer(ctx, '\\', slash(ctx, true));
    offer(ctx, '<', angle(ctx, false));
    offer(ctx, ')', paren(ctx, true));
    offer(ctx, '(', paren(ctx, false));
    offer(ctx, ']', bracket(ctx, true));
    offer(ctx, '[', bracket(ctx, false));
    offer(ctx, '{', brace(ctx, false));
    return offer(ctx, '}', brace(ctx, true));
}
