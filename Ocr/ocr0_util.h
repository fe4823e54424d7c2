// Shared probes of the recognizer unit: frame-relative tests on the cleaned glyph and
// page-relative tests on the page image, all built on the pixel toolbox.
#pragma once

#include "Ocr/ocr0.h"

// Rectangle (inclusive) holds a dark / light pixel.
inline bool has_dark(const pixel_map* p, int x0, int x1, int y0, int y1, int cs) {
    return (area_colours(x0, x1, y0, y1, p, cs, 1) & 1) != 0;
}
inline bool has_light(const pixel_map* p, int x0, int x1, int y0, int y1, int cs) {
    return (area_colours(x0, x1, y0, y1, p, cs, 2) & 2) != 0;
}
inline int light_run(const pixel_map* p, int x, int y, int max_len, int cs, int dir) {
    return run_length(p, x, y, max_len, cs, 0, dir);
}
inline int dark_run(const pixel_map* p, int x, int y, int max_len, int cs, int dir) {
    return run_length(p, x, y, max_len, cs, 1, dir);
}
// Certainty step with integer truncation.
inline void soften(int* ad, int percent) { *ad = *ad * percent / 100; }

// The page image of a box (its own image, else the running job's page).
const pixel_map* page_of(const char_box* box);
// Punctuation tests of classify_glyph; returns the box's c, or UNKNOWN when nothing fits.
int test_punctuation(glyph_context* ctx);
// Best weight of the box's candidates, 0 without any.
inline int best_weight(const char_box* b) { return b->num_ac > 0 ? b->alt_weights[0] : 0; }
