// Outline helpers: straightness of an outline stretch and the point nearest to a spot.
// Indices run through all outlines of the box; walking past an outline's last point
// continues at its first point.
#include "Ocr/diag.h"
#include "Ocr/recognize/ocr0_util.h"

namespace {

// The outline that holds index i (the box must have outlines and i must be in range).
int outline_of(const char_box* b, int i) {
    int k = 0;
    while (k < b->num_frames - 1 && i >= b->frame_end[k]) k++;
    return k;
}

bool index_ok(const char_box* b, int i) {
    const int total = total_points(b);
    return i >= 0 && i < total && total <= kMaxFramePoints;
}

// Next index after i within outline k.
int next_in(const char_box* b, int k, int i) {
    i++;
    return i >= b->frame_end[k] ? frame_start(b, k) : i;
}

}  // namespace

int outline_deviation(const char_box* box, int i1, int i2) {
    if (!box || box->num_frames < 1) return -1;
    if (!index_ok(box, i1) || !index_ok(box, i2)) {
        diag("Error in ocr0 L%d: idx out of range", __LINE__);
        return -1;
    }
    const int xa = box->outline[i1][0], ya = box->outline[i1][1];
    const int xb = box->outline[i2][0], yb = box->outline[i2][1];
    const int dx = box->x1 - box->x0 + 1, dy = box->y1 - box->y0 + 1;
    const long long len2 = (long long)(xb - xa) * (xb - xa) + (long long)(yb - ya) * (yb - ya);
    const int k = outline_of(box, i2);
    long long worst = 0;
    for (int i = i1, steps = 0; i != i2 && steps <= kMaxFramePoints; i = next_in(box, k, i), steps++) {
        const int x = box->outline[i][0], y = box->outline[i][1];
        long long nx = xa, ny = ya;
        if (len2 > 0) {
            const long long h =
                ((long long)(2 * y - yb - ya) * (yb - ya) + (long long)(2 * x - xb - xa) * (xb - xa)) * 1024 / len2;
            if (h >= 1024) {
                nx = xb, ny = yb;
            } else if (h >= -1023) {
                nx = (xa + xb + 1) / 2 + (xb - xa) * h / 2048;
                ny = (ya + yb + 1) / 2 + (yb - ya) * h / 2048;
            }
        }
        const long long ey = (ny - y) * 1024 / dy, ex = (nx - x) * 1024 / dx;
        const long long d = ey * ey + ex * ex;
        if (d > worst) worst = d;
    }
    return worst > 0x7fffffff ? 0x7fffffff : (int)worst;
}

int nearest_outline_point(const char_box* box, int i1, int i2, int x, int y) {
    if (!box || box->num_frames < 1) return -1;
    if (!index_ok(box, i1) || !index_ok(box, i2)) {
        diag("Error in ocr0 L%d: idx %d-%d out of range\n", __LINE__, i1, i2);
        dump_box(nullptr, box);
        return -1;
    }
    auto dist2 = [&](int i) {
        const long long ex = box->outline[i][0] - x, ey = box->outline[i][1] - y;
        return ex * ex + ey * ey;
    };
    const int k = outline_of(box, i2);
    int best = i2;
    long long best_d = 2 * dist2(i2);
    for (int i = i1, steps = 0; steps <= kMaxFramePoints; i = next_in(box, k, i), steps++) {
        const long long d = dist2(i);
        if (d < best_d) best = i, best_d = d;
        if (i == i2) break;
    }
    return best;
}
