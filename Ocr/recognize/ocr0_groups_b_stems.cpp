// Recognizer groups 20 (L, l) and 24 (i, j, I, J): glyphs built on one vertical stem.
#include <cstdlib>
#include <initializer_list>

#include "Ocr/recognize/ocr0_util.h"

namespace {

// The stem as seen in rows r0 .. r1: its left column and width; 0 width when those rows
// do not show one straight run.
struct stem {
    int left = 0, width = 0;
};

stem middle_stem(const glyph_probe& g, int r0, int r1) {
    stem s;
    const int mid = (r0 + r1) / 2;
    s.left = g.lg(0, mid);
    s.width = g.first_stroke(mid);
    for (int r = r0; r <= r1; r++) {
        if (g.row_g(r) != 1) return stem{};
        if (abs(g.lg(0, r) - s.left) > kEdgeJitter || abs(g.first_stroke(r) - s.width) > kEdgeJitter + g.dx / 16) return stem{};
    }
    return s;
}

// How far down the ink left of the stem reaches (a serif is short, a flag of 1 long);
// -1 when there is none in the upper half.
int left_extension_depth(const glyph_probe& g, const stem& s) {
    int last = -1;
    for (int r = 0; r < g.dy / 2; r++)
        if (g.lg(0, r) + 1 < s.left) last = r;
    return last;
}

// The tip of a 1's flag hangs free beside the stem: a row of the upper quarter that meets
// ink left of the stem and the stem itself as two runs, and reaches further left than
// every row above it (the ragged foot of a bar on top does not).
bool hanging_flag(const glyph_probe& g, const stem& s) {
    int leftmost = g.dx;
    for (int r = 0; r <= g.dy / 4; r++) {
        const int l = g.lg(0, r);
        if (r > 0 && g.row_g(r) == 2 && l + 1 < s.left && l < leftmost && g.crg(s.left, r, g.dx - 1, r) == 1)
            return true;
        if (l < leftmost) leftmost = l;
    }
    return false;
}

// Ink right of the stem in rows r0 .. r1.
bool ink_right_of(const glyph_probe& g, const stem& s, int r0, int r1) {
    return g.ink_g(s.left + s.width + 1, g.dx - 1, r0, r1);
}
bool ink_left_of(const glyph_probe& g, const stem& s, int r0, int r1) {
    return s.left >= 2 && g.ink_g(0, s.left - 2, r0, r1);
}

// Rightmost dark column in rows r0 .. r1.
int rightmost_ink(const glyph_probe& g, int r0, int r1) {
    int right = -1;
    for (int r = r0; r <= r1; r++)
        if (g.ink_g(0, g.dx - 1, r, r) && g.dx - 1 - g.rg(g.dx - 1, r) > right) right = g.dx - 1 - g.rg(g.dx - 1, r);
    return right;
}

// Lines known: the stem starts near the x-height's top and is most of its height (not the
// tail of a semicolon under its dot).
bool from_x_height(const glyph_probe& g) {
    const char_box* b = g.box;
    const int xh = b->m3 - b->m2;
    return !g.has_lines() || (g.y0 <= b->m2 + xh / 4 && 3 * (b->m3 - g.y0) >= 2 * xh);
}

// Lines known: the glyph must (or must not) reach the ascender zone.
bool height_fits(const glyph_probe& g, bool ascender) {
    return !g.has_lines() || g.asc() == ascender;
}

}  // namespace

namespace {

// L: a left stem with a foot to the right, open above the foot.
int l_capital(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStemPartsFloor) || g.holes() > 0 || !height_fits(g, true)) return 0;
    const stem s = middle_stem(g, dy / 6, dy / 2);
    if (s.width == 0 || s.left > dx / 4 || 2 * s.width > dx) return 0;
    if (ink_right_of(g, s, dy / 6, dy / 2)) return 0;
    // Lower down a serif may rise from the foot's end, but the inner corner stays open
    // down to the bottom third.
    int r = dy / 2;
    while (r < H && g.lg(s.left + s.width, r) >= dx / 2) r++;
    if (r < H - dy / 3) return 0;
    if (g.rg(W, 0) < dx / 3) return 0;
    int foot = -1;
    for (int r = H; r >= H - dy / 6 && foot < 0; r--)
        if (g.lg(0, r) <= dx / 4 && g.lg(0, r) + g.first_stroke(r) >= W - dx / 8) foot = r;
    if (foot < 0) return 0;
    // The foot reaches far to the right of the stem (a small serif l's foot does not).
    const int reach = W - (s.left + s.width - 1);
    if (reach < s.width + 2 || 2 * reach < dx) return 0;
    int v = 100;
    if (!g.has_lines()) soften(&v, 98);
    if (g.desc()) soften(&v, 95);
    return v;
}

// l: a straight stem of ascender height; a serif at the top may point left only, and
// only briefly (a long flag makes a 1).
int l_small(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.too_short(kStemPartsFloor) || g.holes() > 0 || !height_fits(g, true)) return 0;
    const stem s = middle_stem(g, dy / 4, 3 * dy / 4);
    if (s.width == 0 || 4 * s.width > dy) return 0;
    if (ink_right_of(g, s, 0, dy / 4)) return 0;
    const int depth = left_extension_depth(g, s);
    if (depth > dy / 8 && depth > 2) return 0;
    if (hanging_flag(g, s)) return 0;
    // Below the middle: a foot may spread, but nothing rises far from the stem.
    if (ink_left_of(g, s, 3 * dy / 4, H - dy / 8 - 1) && ink_right_of(g, s, 3 * dy / 4, H - dy / 8 - 1)) return 0;
    // A foot to the left alone belongs to ].
    if (ink_left_of(g, s, H - dy / 8, H) && !ink_right_of(g, s, H - dy / 8, H)) return 0;
    // A foot to the right alone belongs to L, unless a bar to the left tops the stem.
    if (depth < 0 && !ink_left_of(g, s, H - dy / 8, H) && rightmost_ink(g, H - dy / 8, H) - (s.left + s.width - 1) > s.width)
        return 0;
    const bool plain = depth < 0 && dx <= s.width + 1;
    int v = plain ? 98 : 100;
    // A bare bar whose top stays below the ascender line is more likely the shorter I.
    if (plain && g.has_lines() && g.y0 > g.box->m1) v = 95;
    if (!g.has_lines()) soften(&v, 97);
    if (g.desc()) soften(&v, 96);
    return v;
}

}  // namespace

int recog_L_l(glyph_context* context) {
    const glyph_probe g(context);
    g.offer('L', l_capital(g));
    return g.offer('l', l_small(g));
}

namespace {

// i: a short straight stem from the x-height (its dot already taken off as an accent);
// a serif at the top points left only.
int i_small(const glyph_probe& g) {
    const int dy = g.dy;
    if (g.too_short(kDottedStemFloor) || g.holes() > 0 || !height_fits(g, false) || g.desc() ||
        !from_x_height(g))
        return 0;
    const stem s = middle_stem(g, dy / 4, 3 * dy / 4);
    if (s.width == 0 || 2 * s.width > dy) return 0;
    if (ink_right_of(g, s, 0, dy / 4)) return 0;
    const int depth = left_extension_depth(g, s);
    if (depth > dy / 4 && depth > 2) return 0;
    int v = g.box->dots == 1 ? 100 : 98;
    if (!g.has_lines()) soften(&v, 96);
    return v;
}

// j: a stem on the right whose foot hooks to the left below the base line.
int j_small(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.below(kNarrowPartFloor) || g.holes() > 0) return 0;
    if (g.has_lines() && (g.asc() || !g.desc() || !from_x_height(g))) return 0;
    const stem s = middle_stem(g, dy / 8, dy / 2);
    if (s.width == 0 || s.left < dx / 3 || 3 * s.width > 2 * dx) return 0;
    if (ink_right_of(g, s, 0, dy / 4)) return 0;
    if (g.lg(0, 3 * dy / 5) < s.left - 1) return 0;  // open left of the stem above the hook
    int hook = -1;
    for (int r = H; r >= H - dy / 5 && hook < 0; r--)
        if (g.lg(0, r) <= dx / 4) hook = r;
    if (hook < 0) return 0;
    int v = g.box->dots == 1 ? 100 : 98;
    if (!g.has_lines()) soften(&v, 96);
    return v;
}

// I: a stem of cap height; serifs, if any, on both sides at the top and at the foot.
int i_capital(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, H = dy - 1;
    if (g.too_short(kStemPartsFloor) || g.holes() > 0 || g.box->dots > 0 || !height_fits(g, true) || g.desc())
        return 0;
    const stem s = middle_stem(g, dy / 4, 3 * dy / 4);
    if (s.width == 0 || 3 * s.width > dy) return 0;
    const bool top_left = ink_left_of(g, s, 0, dy / 8), top_right = ink_right_of(g, s, 0, dy / 8);
    const bool foot_left = ink_left_of(g, s, H - dy / 8, H), foot_right = ink_right_of(g, s, H - dy / 8, H);
    if (top_left != top_right || foot_left != foot_right || top_left != foot_left) return 0;
    if (ink_left_of(g, s, dy / 6, H - dy / 6) || ink_right_of(g, s, dy / 6, H - dy / 6)) return 0;
    // A bare bar is as much l as I: only serifs make it sure.
    int v = top_left && dx > 2 * s.width ? 100 : 96;
    if (!g.has_lines()) soften(&v, 98);
    return v;
}

// J: a stem on the right from the top, its foot hooked to the left.
int j_capital(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kStemPartsFloor) || g.holes() > 0 || g.box->dots > 0 || !height_fits(g, true) || 4 * dx < dy)
        return 0;
    const stem s = middle_stem(g, dy / 4, dy / 2);
    if (s.width == 0 || s.left < dx / 3 || g.rg(W, dy / 2) > dx / 4 || g.lg(0, 0) < dx / 5) return 0;
    if (ink_right_of(g, s, dy / 8, 3 * dy / 5)) return 0;
    if (ink_left_of(g, s, dy / 6, dy / 2)) return 0;
    int hook = -1;
    for (int r = H; r >= H - dy / 4 && hook < 0; r--)
        if (g.lg(0, r) <= dx / 5) hook = r;
    if (hook < 0) return 0;
    // A hook, no base bar as under a 2: two rows across the whole width with the right
    // side open above them (the stem of a J comes down there).
    bool bar = dy >= kFootBarRows && 4 * g.rg(W, H - 2) > dx;
    for (int r : {H, H - 1})
        bar = bar && g.lg(0, r) <= dx / 8 && g.rg(W, r) <= dx / 8 && 4 * g.first_stroke(r) >= 3 * dx;
    if (bar) return 0;
    // The hook turns up: above its lowest point the left side opens again.
    bool open = false;
    for (int r = dy / 2; r < hook && !open; r++)
        if (g.lg(0, r) > dx / 3) open = true;
    if (!open) return 0;
    int v = 100;
    if (g.desc()) soften(&v, 98);
    if (!g.has_lines()) soften(&v, 98);
    return v;
}

}  // namespace

int recog_i_j_I_J(glyph_context* context) {
    const glyph_probe g(context);
    g.offer('i', i_small(g));
    g.offer('j', j_small(g));
    g.offer('I', i_capital(g));
    return g.offer('J', j_capital(g));
}
