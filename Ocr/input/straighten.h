// Straightening of a tilted page before thresholding: the tilt is measured on the lower edges
// of the glyphs, where the base lines are, and the grey page is turned back by it.
#pragma once

#include "Ocr/pixmap.h"

// Largest tilt measured and undone, in degrees; steeper pages are left as they are.
constexpr double kMaxStraightenedTilt = 6.0;

// The page's tilt in degrees (text lines fall to the right for a positive angle, in page rows
// that grow downwards), or 0 when nothing on the page tells. Dark means below cs.
double measure_tilt(const pixel_map* page, int cs);

// Turns the grey page by -degrees into a new, larger buffer that replaces page->data; the
// corners are filled with the page's border grey. Returns 0, -1 when out of memory (the page
// is then unchanged).
int rotate_page(pixel_map* page, double degrees);

// Measures the tilt and straightens the page when it is tilted by a quarter degree or more.
// Returns the tilt undone, in degrees (0 for none).
double straighten_page(pixel_map* page, int cs, int verbose);
