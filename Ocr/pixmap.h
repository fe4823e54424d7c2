// The grey page image and the pixel toolbox every stage works with.
// A pixel byte holds the grey value in its five high bits and three marking bits (1, 2, 4)
// below them; reading a pixel clears the marking bits, so marks never change darkness.
#pragma once

#include <cstdint>

struct pixel_map {
    uint8_t* data = nullptr;  // row-major, width * height * bpp bytes, no padding
    int width = 0;
    int height = 0;
    int bpp = 1;              // bytes per pixel: 1 for pages and glyphs, 3 for colour debug data
};

// Largest page the readers accept (bytes); the fuzz targets lower it.
extern long long ocr_max_page_bytes;

constexpr int kOutsideGrey = 248;  // what pixel_at reads outside the map (light)

inline int pixel_at(const pixel_map* p, int x, int y) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return kOutsideGrey;
    return p->data[(long)y * p->width + x] & ~7;
}
inline int mark_bits(const pixel_map* p, int x, int y) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
    return p->data[(long)y * p->width + x] & 7;
}
inline void put_pixel_bits(pixel_map* p, int x, int y, int and_mask, int or_mask) {
    if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
    uint8_t& b = p->data[(long)y * p->width + x];
    b = (uint8_t)((b & and_mask) | or_mask);
}

void clear_marks(pixel_map* p, int x0, int x1, int y0, int y1);
// Copies the rectangle (through pixel_at) into result, whose data buffer holds size bytes.
int copybox(const pixel_map* p, int x, int y, int dx, int dy, pixel_map* result, int size);
// Bits found in the rectangle: 1 = a dark pixel, 2 = a light pixel.
int area_colours(int x0, int x1, int y0, int y1, const pixel_map* p, int cs, int wanted);
int count_crossings(int xa, int xb, int ya, int yb, const pixel_map* p, int cs);
enum run_direction { RUN_UP = 1, RUN_DOWN = 2, RUN_RIGHT = 3, RUN_LEFT = 4 };
int run_length(const pixel_map* p, int x, int y, int max_len, int cs, int colour, int direction);
int line_ink_share(int xa, int ya, int xb, int yb, const pixel_map* p, int cs, int scale);
int line_ink_share_tolerant(int xa, int ya, int xb, int yb, const pixel_map* p, int cs, int scale);
int path_joined(const pixel_map* p, int xa, int ya, int xb, int yb, int cs);
int wall_walk(const pixel_map* p, int* x, int* y, int xmin, int xmax, int ymin, int ymax, int cs,
              int light_action, int dark_action);

// Region fills (four-connected).
int mark_region(pixel_map* p, int x, int y, int cs, int mark);
struct hole_list {
    int count = 0;
    int num_entries = 0;  // entries in use (at most 3)
    struct hole {
        int size, start_x, start_y, x_min, y_min, x_max, y_max;
    } entries[3];
};
int num_hole(int x0, int x1, int y0, int y1, const pixel_map* p, int cs, hole_list* holes);
int num_obj(int x0, int x1, int y0, int y1, const pixel_map* p, int cs);
