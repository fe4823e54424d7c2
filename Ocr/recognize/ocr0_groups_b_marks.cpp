// Recognizer group 35: ﬀ æ Æ Ø ø ¢ € Ç ç # • | % Ω, tested in that order.
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "Ocr/recognize/ocr0_util.h"

namespace {

struct hole_centre {
    int x, y;
};
hole_centre centre_of(const hole_list::hole& h) { return {(h.x_min + h.x_max) / 2, (h.y_min + h.y_max) / 2}; }

// Two stems joined by one bar at the x-height and two hooks on top.
int double_f(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    const char_box* b = g.box;
    if (g.below(kDoubleStemFloor) || g.holes() > 0 || !g.has_lines() || !g.asc()) return 0;
    const int bar = b->m2 - g.y0;
    if (bar < dy / 5 || bar > dy / 2) return 0;
    if (3 * (g.y0 - b->m1) > b->m2 - b->m1) return 0;  // reaching the ascender line, as t does not
    bool crossed = false;
    for (int r = bar - 1; r <= bar + dy / 10 + 1 && !crossed; r++)
        crossed = g.row_g(r) == 1 && g.lg(0, r) <= dx / 8 && g.rg(W, r) <= dx / 6;
    if (!crossed) return 0;
    for (int r = bar + dy / 6; r <= H - dy / 8; r++)
        if (g.row_g(r) != 2) return 0;
    if (g.row_g(0) != 2 && g.row_g(1) != 2) return 0;
    // Each stem ends on top in a hook to its right (a t's stem ends straight).
    const int foot = H - dy / 4;
    int x = g.lg(0, foot);
    for (int k = 0; k < 2; k++) {
        const int right = x + g.klg(x, foot);
        if (!g.ink_g(right + 1, right + 1 + dx / 6, 0, dy / 6)) return 0;
        x = right + g.lg(right, foot);
    }
    return 98;
}

// æ: the a's bowl low on the left, the e's eye high on the right, open at the lower right.
int ae_small(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1;
    if (g.below(kLigatureFloor) || g.holes() != 2 || dx < dy) return 0;
    hole_centre a = centre_of(g.ctx->holes.entries[0]), e = centre_of(g.ctx->holes.entries[1]);
    if (a.x > e.x) std::swap(a, e);
    if (a.x >= dx / 2 || e.x <= dx / 2 || a.y <= e.y) return 0;
    bool open = false;  // the e's opening below its bar
    for (int r = dy / 2 + 1; r < dy - dy / 6 && !open; r++) open = g.rg(W, r) >= dx / 6;
    if (!open) return 0;
    return 100;
}

// Æ: an A's left leg with an E on the right: bars at top, middle and foot on the right.
int ae_capital(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kWideCapitalFloor) || g.holes() > 1 || 5 * dx < 4 * dy) return 0;
    if (g.lg(0, 0) < dx / 4 || g.rg(W, 0) > dx / 10 || g.lg(0, H) > dx / 8 || g.rg(W, H) > dx / 10) return 0;
    if (g.rg(W, dy / 4) < dx / 5 || g.rg(W, 3 * dy / 4) < dx / 5) return 0;
    bool middle = false;
    for (int r = dy / 3; r <= 2 * dy / 3 && !middle; r++) middle = g.rg(W, r) <= dx / 6;
    return middle ? 98 : 0;
}

// Ø, ø: a ring cut into two holes by a slash that sticks out at two corners.
int slashed_o(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kCrossedFloor) || g.holes() != 2) return 0;
    if (g.lg(0, dy / 2) > dx / 6 || g.rg(W, dy / 2) > dx / 6) return 0;
    const hole_list::hole* a = &g.ctx->holes.entries[0];
    const hole_list::hole* b = &g.ctx->holes.entries[1];
    if (centre_of(*a).y > centre_of(*b).y) std::swap(a, b);
    if (centre_of(*a).x >= centre_of(*b).x) return 0;  // the slash leaves one hole upper left, one lower right
    // The slash parts the ring diagonally: both halves reach past the middle row and the
    // middle column, and the slash passes near the centre (the counters of B, 8 or a glued
    // pair of letters lie one above the other or side by side).
    if (a->y_max < dy / 2 || b->y_min > dy / 2 || a->x_max < dx / 2 || b->x_min > dx / 2) return 0;
    if (!g.ink_g(dx / 2 - dx / 8, dx / 2 + dx / 8, dy / 2, dy / 2)) return 0;
    if (!g.ink_g(W - dx / 8, W, 0, dy / 8) || !g.ink_g(0, dx / 8, H - dy / 8, H)) return 0;
    return 100;
}

// The case of a slashed o by the top of its ring: the slash may stick out above the
// x-height of a small one.
bool ring_is_capital(const glyph_probe& g) {
    const char_box* b = g.box;
    if (!g.has_lines()) return g.asc();
    const int top = g.y0 + g.dg(g.dx / 2, 0);
    return 2 * top < b->m1 + b->m2;
}

// ¢: a c crossed by a bar that sticks out above and below it.
int cent(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kTallBodyFloor) || g.holes() > 2) return 0;
    for (int r : {0, H})
        if (g.row_g(r) != 1 || 3 * g.first_stroke(r) > dx || g.lg(0, r) < dx / 4 || g.rg(W, r) < dx / 4) return 0;
    if (g.rg(W, dy / 2) < dx / 4 || g.lg(0, dy / 2) > dx / 8) return 0;
    // The bar crosses the c's inside: the middle row meets the c's back and the bar.
    if (g.row_g(dy / 2) < 2) return 0;
    return 98;
}

// €: a C with two bars sticking out to the left.
int euro(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1;
    if (g.below(kWideStackedFloor) || g.holes() > 0) return 0;
    if (g.rg(W, dy / 2) < dx / 3 || g.lg(0, dy / 2) < dx / 8) return 0;
    // Count the bars: runs of rows that reach the left edge with a long stroke.
    int bars = 0;
    bool in_bar = false;
    for (int r = dy / 5; r < 4 * dy / 5; r++) {
        const bool bar = g.lg(0, r) <= dx / 10 && g.first_stroke(r) >= dx / 2;
        if (bar && !in_bar) bars++;
        in_bar = bar;
    }
    return bars == 2 ? 98 : 0;
}

// Ç, ç: a c above the base line and a small hook hanging from its middle below it.
int c_cedilla(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1;
    const char_box* b = g.box;
    if (g.below(kTallBodyFloor) || g.holes() > 0 || !g.has_lines() || !g.desc()) return 0;
    const int base = b->m3 - g.y0;
    if (base < dy / 2 || base >= dy - 2) return 0;
    const int mid = base / 2;
    if (g.rg(W, mid) < dx / 3 || g.lg(0, mid) > dx / 8) return 0;
    if (g.ink_g(0, dx / 5, base + 2, dy - 1) || !g.ink_g(dx / 4, 3 * dx / 4, dy - 2, dy - 1)) return 0;
    return 96;
}

int hash_sign(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kGridFloor) || g.holes() != 1) return 0;
    const hole_centre h = centre_of(g.ctx->holes.entries[0]);
    if (abs(h.x - dx / 2) > dx / 4 || abs(h.y - dy / 2) > dy / 4) return 0;
    if (g.row_g(0) != 2 || g.row_g(H) != 2) return 0;
    if (g.lg(0, 0) < dx / 8 || g.rg(W, H) < dx / 8) return 0;
    int bars = 0;
    for (int r = dy / 5; r < 4 * dy / 5; r++)
        if (g.row_g(r) == 1 && g.first_stroke(r) >= 3 * dx / 4 && (g.row_g(r - 1) != 1)) bars++;
    return bars == 2 ? 100 : 0;
}

// •: a filled disc in the middle of the x-height.
int bullet(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    const char_box* b = g.box;
    if (g.below(kSpeckFloor) || g.holes() > 0 || abs(dx - dy) > (dx + dy) / 8 + 1 || !g.has_lines()) return 0;
    if (g.y0 < b->m2 - (b->m3 - b->m2) / 4 || 8 * g.y1 > 2 * b->m2 + 6 * b->m3 - 1) return 0;
    for (int y = 0; y < dy; y++)
        for (int x = 0; x < dx; x++) {
            const int rx = (2 * x - dx + 1) * 100 / dx, ry = (2 * y - dy + 1) * 100 / dy;
            const int d = rx * rx + ry * ry;
            if ((d < 4900 && !g.dark_g(x, y)) || (d > 14400 && g.dark_g(x, y))) return 0;
        }
    return 100;
}

// |: one straight bar from the ascenders down into the descenders.
int vertical_bar(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    if (g.too_short(kThinTallFloor) || g.holes() > 0 || dy < 5 * dx) return 0;
    const int left = g.lg(0, 0), width = g.first_stroke(0);
    for (int r = 0; r < dy; r++)
        if (g.row_g(r) != 1 || abs(g.lg(0, r) - left) > kEdgeJitter || abs(g.first_stroke(r) - width) > kEdgeJitter) return 0;
    if (!g.has_lines()) return 96;
    return g.desc() && g.y0 <= g.box->m2 ? 100 : 0;
}

// %: two small rings, upper left and lower right, on a slash.
int percent(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy;
    if (g.below(kGridFloor) || g.holes() != 2) return 0;
    hole_centre a = centre_of(g.ctx->holes.entries[0]), b = centre_of(g.ctx->holes.entries[1]);
    if (a.y > b.y) std::swap(a, b);
    if (a.x >= dx / 2 || b.x <= dx / 2 || a.y >= dy / 2 || b.y <= dy / 2) return 0;
    if (g.lg(0, dy / 2) < dx / 5 && g.rg(dx - 1, dy / 2) < dx / 5) return 0;  // a slashed ring
    // Ink centred at the top and the foot, away from the sides, is the stroke through a $;
    // the rings of a % sit off to the sides.
    auto centred = [&](int r) {
        const int l = g.lg(0, r), rr = g.rg(dx - 1, r);
        return 5 * l >= dx && abs(l - rr) <= dx / 8 + 1;
    };
    if ((centred(0) && centred(dy - 1)) || g.stroke_top_to_bottom()) return 0;
    return 100;
}

// Ω: a round top standing on two feet at the corners, open between them.
int omega(const glyph_probe& g) {
    const int dx = g.dx, dy = g.dy, W = dx - 1, H = dy - 1;
    if (g.below(kWideOpenFloor) || g.holes() > 0 || (g.has_lines() && !g.asc())) return 0;
    if (g.row_g(H) != 2 || g.lg(0, H) > dx / 8 || g.rg(W, H) > dx / 8) return 0;
    if (g.ug(dx / 2, H) < dy / 2 || g.dg(dx / 2, 0) > dy / 8) return 0;
    if (g.lg(0, dy / 2) > dx / 8 || g.rg(W, dy / 2) > dx / 8 || g.lg(0, 0) < dx / 6) return 0;
    return 98;
}

}  // namespace

int recog_ligatures(glyph_context* context) {
    const glyph_probe g(context);
    g.offer(0xFB00, double_f(g));
    g.offer(0x00E6, ae_small(g) && !g.asc() ? 100 : 0);
    g.offer(0x00C6, ae_capital(g));
    if (int v = slashed_o(g)) g.offer(ring_is_capital(g) ? 0x00D8 : 0x00F8, v);
    g.offer(0x00A2, cent(g));
    g.offer(0x20AC, euro(g));
    if (int v = c_cedilla(g)) g.offer(g.asc() ? 0x00C7 : 0x00E7, v);
    g.offer('#', hash_sign(g));
    g.offer(0x2022, bullet(g));
    g.offer('|', vertical_bar(g));
    g.offer('%', percent(g));
    return g.offer(0x03A9, omega(g));
}
