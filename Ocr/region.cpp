// Region fills: marking connected areas, counting holes and objects, joined paths.
#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"
#include "Ocr/pixmap.h"

namespace {

// The pending seeds of one fill, as x, y pairs in a single int array. used and capacity count
// pairs, not ints, and the destructor frees the array on every way out of the fill.
struct seed_stack {
    int* xy = nullptr;
    long used = 0, capacity = 0;
    bool push(int x, int y) {
        if (used == capacity) {
            long grown = capacity ? 2 * capacity : 1024;
            // The result goes into its own pointer first: when realloc fails, xy still owns the
            // old block and the destructor can free it.
            int* bigger = (int*)realloc(xy, sizeof(int) * 2 * grown);
            if (!bigger) return false;
            xy = bigger;
            capacity = grown;
        }
        xy[2 * used] = x;
        xy[2 * used + 1] = y;
        used++;
        return true;
    }
    ~seed_stack() { free(xy); }
};

struct fill_result {
    long pixels = 0;
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// Span fill of the four-connected area of (x, y)'s colour, marking every pixel with mark.
// The seed stack grows as needed, so no seed is ever dropped.
long frame_nn(pixel_map* p, int x, int y, int cs, int mark, fill_result* out) {
    fill_result r;
    r.x_min = r.x_max = x;
    r.y_min = r.y_max = y;
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
    const bool dark = pixel_at(p, x, y) < cs;
    // Seeds lie inside the map, so the rows are read straight: this runs for every pixel.
    const int width = p->width, height = p->height;
    // The low three bits of a pixel hold marks and the rest its grey value, so the threshold test
    // masks them off. A pixel is done once it carries all the bits of mark: with mark 7, a value
    // ending in bits 011 can still be filled, one ending in 111 cannot. This is also what ends the
    // fill, and why mark 0 fills nothing.
    auto fillable = [&](const uint8_t* row, int px) {
        const int v = row[px];
        return (v & mark) != mark && ((v & ~7) < cs) == dark;
    };
    if (!fillable(p->data + (long)y * width, x)) return 0;
    seed_stack stack;
    if (!stack.push(x, y)) {
        diag("malloc failed (frame_nn)\n");
        return 0;
    }
    while (stack.used > 0) {
        stack.used--;
        int sx = stack.xy[2 * stack.used], sy = stack.xy[2 * stack.used + 1];
        uint8_t* row = p->data + (long)sy * width;
        // Another span may have covered this seed after it was pushed, so it is tested again
        // before use.
        if (!fillable(row, sx)) continue;
        while (sx > 0 && fillable(row, sx - 1)) sx--;
        const uint8_t* up = sy > 0 ? row - width : nullptr;
        const uint8_t* down = sy + 1 < height ? row + width : nullptr;
        if (sx < r.x_min) r.x_min = sx;
        if (sy < r.y_min) r.y_min = sy;
        if (sy > r.y_max) r.y_max = sy;
        // These remember whether the previous column was fillable in the row above and below. A
        // seed is pushed only where a run begins: fillable columns 3, 4, 5 and 8 above give seeds
        // at 3 and 8, and the span walk later finds the rest of each run.
        bool above = false, below = false;
        int xx = sx;
        for (; xx < width && fillable(row, xx); xx++) {
            row[xx] |= (uint8_t)mark;
            r.pixels++;
            bool a = up && fillable(up, xx);
            if (a && !above && !stack.push(xx, sy - 1)) {
                diag("malloc failed (frame_nn)\n");
                return r.pixels;
            }
            above = a;
            bool b = down && fillable(down, xx);
            if (b && !below && !stack.push(xx, sy + 1)) {
                diag("malloc failed (frame_nn)\n");
                return r.pixels;
            }
            below = b;
        }
        // The loop leaves xx one past the last pixel filled.
        if (xx - 1 > r.x_max) r.x_max = xx - 1;
    }
    if (out) *out = r;
    return r.pixels;
}

// A private copy of a rectangle of the map (marks cleared), or none when memory fails.
bool alloc_copy(int dx, int dy, pixel_map* copy, const char* who) {
    // Provides only the memory; the callers fill it with copybox and free copy->data themselves.
    // An empty rectangle still gets one byte, so a null pointer can only mean that malloc failed.
    long size = dx > 0 && dy > 0 ? (long)dx * dy : 0;
    copy->data = (uint8_t*)malloc(size > 0 ? size : 1);
    if (!copy->data) {
        diag("\nFATAL: malloc(%ld) failed, skip %s", size, who);
        return false;
    }
    return true;
}

}  // namespace

int mark_region(pixel_map* p, int x, int y, int cs, int mark) {
    return (int)frame_nn(p, x, y, cs, mark, nullptr);
}

// Works on a copy, so the marks never reach the page. Light areas touching the border are flooded
// first; any light pixel still unmarked is then walled in, and each such area counts as one hole.
// Fills are four-connected, so a gap that is only diagonal does not let a hole run out. A failed
// allocation or copy also gives 0.
int num_hole(int x0, int x1, int y0, int y1, const pixel_map* p, int cs, hole_list* holes) {
    if (holes) holes->count = holes->num_entries = 0;
    const int dx = x1 - x0 + 1, dy = y1 - y0 + 1;
    if (dx < kWalledSide || dy < kWalledSide) return 0;
    pixel_map copy;
    if (!alloc_copy(dx, dy, &copy, "num_hole")) return 0;
    if (copybox(p, x0, y0, dx, dy, &copy, dx * dy)) {
        free(copy.data);
        return 0;
    }
    auto fill_light = [&](int x, int y) {
        if (pixel_at(&copy, x, y) >= cs) frame_nn(&copy, x, y, cs, 7, nullptr);
    };
    for (int x = 0; x < dx; x++) {
        fill_light(x, 0);
        fill_light(x, dy - 1);
    }
    for (int y = 0; y < dy; y++) {
        fill_light(0, y);
        fill_light(dx - 1, y);
    }
    int count = 0;
    for (int x = 0; x < dx; x++)
        for (int y = 0; y < dy; y++) {
            const int v = copy.data[(long)y * dx + x];
            // Skips ink, the outside, and holes already counted, since all light areas seen so far
            // carry mark 7.
            if ((v & ~7) < cs || (v & 7) == 7) continue;
            fill_result r;
            long size = frame_nn(&copy, x, y, cs, 7, &r);
            // The single pixel was marked by the fill, so leaving it out of the count does not
            // bring it up again.
            if (size == 1 && (long)dx * dy > kSpeckHoleArea) continue;
            count++;
            if (!holes) continue;
            holes->count = count;
            hole_list::hole h{(int)size, x, y, r.x_min, r.y_min, r.x_max, r.y_max};
            // Keeps the three largest holes in falling size, an equal one going after those found
            // earlier. With 9, 4, 4 stored, a new 6 gets at = 1: the first 4 moves to the last
            // place, the second drops out and the list reads 9, 6, 4. count still goes up for
            // holes that find no place here.
            int at = 0;
            while (at < holes->num_entries && holes->entries[at].size >= h.size) at++;
            if (at >= 3) continue;
            int last = holes->num_entries < 3 ? holes->num_entries : 2;
            for (int k = last; k > at; k--) holes->entries[k] = holes->entries[k - 1];
            holes->entries[at] = h;
            if (holes->num_entries < 3) holes->num_entries++;
        }
    free(copy.data);
    return count;
}

// Counts the four-connected dark areas, so parts that touch only at a corner count separately.
// Unlike num_hole it tells a failed copy (-1) from a failed allocation (0).
int num_obj(int x0, int x1, int y0, int y1, const pixel_map* p, int cs) {
    const int dx = x1 - x0 + 1, dy = y1 - y0 + 1;
    pixel_map copy;
    if (!alloc_copy(dx, dy, &copy, "num_obj")) return 0;
    if (copybox(p, x0, y0, dx, dy, &copy, dx > 0 && dy > 0 ? dx * dy : 0)) {
        free(copy.data);
        return -1;
    }
    int count = 0;
    for (int x = 0; x < dx; x++)
        for (int y = 0; y < dy; y++)
            if (pixel_at(&copy, x, y) < cs && mark_bits(&copy, x, y) != 7) {
                frame_nn(&copy, x, y, cs, 7, nullptr);
                count++;
            }
    free(copy.data);
    return count;
}

// Follows the wall of the start pixel's colour (four-neighbour steps, confined to the
// rectangle of the two points) until it stands on (xb, yb) or comes round to the start.
int path_joined(const pixel_map* p, int xa, int ya, int xb, int yb, int cs) {
    const int xmin = xa < xb ? xa : xb, xmax = xa < xb ? xb : xa;
    const int ymin = ya < yb ? ya : yb, ymax = ya < yb ? yb : ya;
    const bool dark = pixel_at(p, xa, ya) < cs;
    auto inside = [&](int x, int y) {
        return x >= xmin && x <= xmax && y >= ymin && y <= ymax && (pixel_at(p, x, y) < cs) == dark;
    };
    static const int step_x[4] = {0, -1, 0, 1}, step_y[4] = {-1, 0, 1, 0};  // up, left, down, right
    // Looks for a direction that is blocked, so that the walk starts facing a wall. From then on a
    // blocked step turns left and a free step is followed by a right turn, which keeps the wall on
    // the right hand.
    int dir = 0;
    while (dir < 4 && inside(xa + step_x[dir], ya + step_y[dir])) dir++;
    if (dir == 4) dir = 0;  // no wall next to the start: walk up until one is met
    int x = xa, y = ya, turns = 0;
    // There are four directions for each pixel of the rectangle, and the bound allows for all of
    // them plus a few, so the loop ends even if neither test below is met. A 10 by 5 rectangle
    // gives 208 rounds.
    long limit = 4L * (xmax - xmin + 1) * (ymax - ymin + 1) + 8;
    for (long i = 0; i < limit; i++) {
        if (x == xb && y == yb) return 1;
        // Merely crossing the start again is not enough: the net turns must make a full circle. A
        // lone pixel is blocked four times, reaches turns = 4 without moving, and gives 0.
        if (i > 0 && x == xa && y == ya && abs(turns) > 3) return 0;
        if (!inside(x + step_x[dir], y + step_y[dir])) {
            dir = (dir + 1) & 3;
            turns++;
        } else {
            x += step_x[dir];
            y += step_y[dir];
            dir = (dir + 3) & 3;
            turns--;
        }
    }
    return 0;
}
