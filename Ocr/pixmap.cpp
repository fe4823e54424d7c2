// Pixel toolbox: rectangle copies, colour tests and straight-line probes.
#include "Ocr/pixmap.h"

#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"

// Copies rectangles and measures darkness in areas and along lines. A pixel is dark when its grey
// value without the three marking bits is below cs. Some loops clip or check their coordinates
// first and then read memory directly, masking the bits themselves; the others go through
// pixel_at, which reads light outside the map. Rectangles and lines given by two ends include
// both. The direct loops index one byte per pixel and so need one-byte maps.
long long ocr_max_page_bytes = 1LL << 31;

// Clips the rectangle to the map and clears the three low bits, leaving the grey value as it is. A
// rectangle wholly outside leaves an empty loop.
void clear_marks(pixel_map* p, int x0, int x1, int y0, int y1) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= p->width) x1 = p->width - 1;
    if (y1 >= p->height) y1 = p->height - 1;
    for (int y = y0; y <= y1; y++) {
        uint8_t* row = p->data + (long)y * p->width;
        for (int x = x0; x <= x1; x++) row[x] &= ~7;
    }
}

// The caller provides result->data. All checks come before the first write, so on failure (1)
// result is untouched. The copy carries no marking bits, and parts outside the map become
// kOutsideGrey.
int copybox(const pixel_map* p, int x, int y, int dx, int dy, pixel_map* result, int size) {
    if (!result || !result->data || size < 0 || dx < 0 || dy < 0 || (long)dx * dy > size) {
        diag(" error-copybox x=%5d %5d  d=%5d %5d\n", x, y, dx, dy);
        return 1;
    }
    result->width = dx;
    result->height = dy;
    result->bpp = 1;
    for (int j = 0; j < dy; j++)
        for (int i = 0; i < dx; i++) result->data[(long)j * dx + i] = (uint8_t)pixel_at(p, x + i, y + j);
    return 0;
}

// Returns only bits that were asked for. A rectangle wholly outside the map gives 0.
int area_colours(int x0, int x1, int y0, int y1, const pixel_map* p, int cs, int wanted) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 >= p->width) x1 = p->width - 1;
    if (y1 >= p->height) y1 = p->height - 1;
    int found = 0;
    for (int y = y0; y <= y1; y++) {
        const uint8_t* row = p->data + (long)y * p->width;
        for (int x = x0; x <= x1; x++) {
            found |= (row[x] & ~7) < cs ? 1 : 2;
            // Stops as soon as all wanted bits are found: with wanted = 3, one dark and one light
            // pixel are enough.
            if ((found & wanted) == wanted) return wanted;
        }
    }
    return wanted & found;
}

namespace {

// Dark runs met walking n pixels from the start, step pixels apart in memory, all inside the map.
int runs_inside(const uint8_t* at, long step, int n, int cs) {
    // Starting as if from light makes a run at the very first pixel count.
    int runs = 0, previous_dark = 0;
    for (int i = 0; i < n; i++, at += step) {
        const int dark = (*at & ~7) < cs;
        // Adds 1 only where dark follows light: light, dark, dark, light, dark gives 2.
        runs += dark & !previous_dark;
        previous_dark = dark;
    }
    return runs;
}

}  // namespace

int count_crossings(int xa, int xb, int ya, int yb, const pixel_map* p, int cs) {
    // Rows and columns inside the map, the commonest walks, go straight through memory.
    if (ya == yb && ya >= 0 && ya < p->height && xa >= 0 && xb >= 0 && xa < p->width &&
        xb < p->width)
        return xa <= xb ? runs_inside(p->data + (long)ya * p->width + xa, 1, xb - xa + 1, cs)
                        : runs_inside(p->data + (long)ya * p->width + xa, -1, xa - xb + 1, cs);
    if (xa == xb && xa >= 0 && xa < p->width && ya >= 0 && yb >= 0 && ya < p->height &&
        yb < p->height)
        return ya <= yb ? runs_inside(p->data + (long)ya * p->width + xa, p->width, yb - ya + 1, cs)
                        : runs_inside(p->data + (long)ya * p->width + xa, -(long)p->width, ya - yb + 1, cs);
    // The longer axis sets the number of steps, so no pixel is skipped along it. From (0,0) to
    // (4,2) the rows are 0, 0, 1, 1, 2. With f = 0 the single point is tested without dividing.
    int f = abs(xb - xa);
    if (abs(yb - ya) > f) f = abs(yb - ya);
    int runs = 0, previous_dark = 0;
    for (int i = 0; i <= f; i++) {
        int x = f ? xa + i * (xb - xa) / f : xa;
        int y = f ? ya + i * (yb - ya) / f : ya;
        int dark = pixel_at(p, x, y) < cs;
        if (dark && !previous_dark) runs++;
        previous_dark = dark;
    }
    return runs;
}

// Counts pixels of one colour from the start pixel on, itself included, up to max_len. colour 1
// means dark, other values light. A start outside the map, a start of the other colour or an
// unknown direction gives 0.
int run_length(const pixel_map* p, int x, int y, int max_len, int cs, int colour, int direction) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
    int dx = 0, dy = 0;
    switch (direction) {
        case RUN_UP: dy = -1; break;
        case RUN_DOWN: dy = 1; break;
        case RUN_RIGHT: dx = 1; break;
        case RUN_LEFT: dx = -1; break;
        default: return 0;
    }
    int n = 0;
    // The edge test is needed for light runs: pixel_at reads light outside, so they would
    // otherwise run on to max_len.
    while (n < max_len && x >= 0 && y >= 0 && x < p->width && y < p->height &&
           ((pixel_at(p, x, y) < cs) == (colour == 1))) {
        n++;
        x += dx;
        y += dy;
    }
    return n;
}

// Bresenham walk; tolerant walks count a miss as ink while one whole side stayed ink.
static int ink_share(int xa, int ya, int xb, int yb, const pixel_map* p, int cs, int scale, bool tolerant) {
    // The lowest bit of scale selects what counts as ink, and the even rest is the scale: 100
    // gives the percentage of dark pixels, 101 that of light ones.
    const int want_light = scale & 1;
    const int dx = abs(xb - xa), dy = abs(yb - ya);
    const int sx = xa < xb ? 1 : -1, sy = ya < yb ? 1 : -1;
    const bool x_major = dx >= dy;
    int err = (x_major ? dx : dy) / 2;
    const int n = (x_major ? dx : dy) + 1;
    int x = xa, y = ya, ink = 0;
    bool side_a = true, side_b = true;
    auto is_ink = [&](int px, int py) { return (pixel_at(p, px, py) < cs) != (want_light != 0); };
    for (int i = 0; i < n; i++) {
        if (is_ink(x, y)) {
            ink++;
            side_a = side_b = true;
        } else if (tolerant) {
            // The sides are above and below for a mostly horizontal line, left and right
            // otherwise. A side that fails once stays out until the line itself meets ink again.
            side_a = side_a && (x_major ? is_ink(x, y - 1) : is_ink(x - 1, y));
            side_b = side_b && (x_major ? is_ink(x, y + 1) : is_ink(x + 1, y));
            if (side_a || side_b) ink++;
        }
        if (x_major) {
            x += sx;
            err -= dy;
            // The minor axis moves when the error falls below zero. For dx = 4 and dy = 2, err
            // runs 2, 0, -2, and y steps after the second pixel.
            if (err < 0) { y += sy; err += dx; }
        } else {
            y += sy;
            err -= dx;
            if (err < 0) { x += sx; err += dy; }
        }
    }
    // Integer division rounds down: 7 ink pixels of 9 at scale 100 give 77.
    return (scale & ~1) * ink / n;
}

int line_ink_share(int xa, int ya, int xb, int yb, const pixel_map* p, int cs, int scale) {
    return ink_share(xa, ya, xb, yb, p, cs, scale, false);
}

int line_ink_share_tolerant(int xa, int ya, int xb, int yb, const pixel_map* p, int cs, int scale) {
    return ink_share(xa, ya, xb, yb, p, cs, scale, true);
}

// Moves *x and *y step by step, with the action chosen by the colour under the current position: 1
// up, 2 down, 3 right, 4 left. The caller's variables keep the final position, which can lie one
// pixel outside the range.
int wall_walk(const pixel_map* p, int* x, int* y, int xmin, int xmax, int ymin, int ymax, int cs,
              int light_action, int dark_action) {
    if (xmin < 0 || ymin < 0 || xmin >= p->width || ymin >= p->height) return xmin;
    // Two actions that send the walk back and forth would never leave the range.
    long limit = 2L * (abs(xmax - xmin) + 2) * (abs(ymax - ymin) + 2);
    // Spans of 10 and 5 allow 168 steps, more than twice the 66 positions in the range.
    for (long step = 0; step < limit; step++) {
        int action = pixel_at(p, *x, *y) < cs ? dark_action : light_action;
        switch (action) {
            case 1: (*y)--; break;
            case 2: (*y)++; break;
            case 3: (*x)++; break;
            case 4: (*x)--; break;
            case 7: return 6;
            default: return *y;
        }
        // Leaving at the top, bottom or right returns the row reached, leaving at the left returns
        // xmin.
        if (*y < ymin || *y > ymax || *x > xmax) return *y;
        if (*x < xmin) return xmin;
    }
    return *y;
}
