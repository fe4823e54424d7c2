// Outline helpers: straightness of an outline stretch and the point nearest to a spot.
#include "Ocr/ocr0_util.h"

int outline_deviation(const char_box* box, int i1, int i2) { (void)box; (void)i1; (void)i2; return -1; }
int nearest_outline_point(const char_box* box, int i1, int i2, int x, int y) {
    (void)box; (void)i1; (void)i2; (void)x; (void)y;
    return -1;
}
