// Straightening of a tilted page. The lower edge of every glyph (a dark pixel above a light
// one) sits on the base line or on a descender's foot; sheared along the right angle, those
// edges pile up into a few sharp rows, so the angle whose row histogram has the largest sum of
// squares is the page's tilt.
#include "Ocr/input/straighten.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Ocr/diag.h"
#include "Ocr/input/grey_prep.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kShift = 16;  // fixed-point shift of the shears

struct edge_point {
    int x, y;
};

// Lower glyph edges in every column; a page with many keeps every second, fourth... one.
std::vector<edge_point> lower_edges(const pixel_map* page, int cs) {
    std::vector<edge_point> points;
    const int w = page->width, h = page->height;
    const long budget = 400000;
    for (int step = 1;; step *= 2) {
        points.clear();
        for (int y = 0; y + 1 < h; y++) {
            const uint8_t* row = page->data + (long)y * w;
            const uint8_t* below = row + w;
            for (int x = 0; x < w; x += step)
                if ((row[x] & ~7) < cs && (below[x] & ~7) >= cs) points.push_back({x, y});
        }
        if ((long)points.size() <= budget || step >= 16) break;
    }
    return points;
}

// How sharply the edges pile up into rows when sheared by the angle.
// Every stride-th point counts: the coarse search looks at a sample.
double row_sharpness(const std::vector<edge_point>& points, double degrees, int width, int height,
                     std::vector<int>* rows, size_t stride = 1) {
    const long shear = std::lround(std::tan(degrees * kPi / 180) * (1L << kShift));
    const int margin = (int)(std::abs(shear) * (long)width >> kShift) + 2;
    rows->assign(height + 2 * margin, 0);
    int* r = rows->data() + margin;
    for (size_t i = 0; i < points.size(); i += stride) {
        const edge_point& p = points[i];
        r[p.y - (int)((p.x * shear) >> kShift)]++;
    }
    double sum = 0;
    for (int v : *rows) sum += (double)v * v;
    return sum;
}

}  // namespace

double measure_tilt(const pixel_map* page, int cs) {
    if (!page || !page->data || page->bpp != 1 || page->width < 32 || page->height < 32) return 0;
    const std::vector<edge_point> points = lower_edges(page, cs);
    if (points.size() < 60) return 0;
    std::vector<int> rows;
    auto best_in = [&](double from, double to, double step, double start, size_t stride) {
        double best = start, best_score = row_sharpness(points, start, page->width, page->height, &rows, stride);
        for (double a = from; a <= to + step / 2; a += step) {
            const double s = row_sharpness(points, a, page->width, page->height, &rows, stride);
            if (s > best_score) {
                best_score = s;
                best = a;
            }
        }
        return best;
    };
    // A quarter of the points tell the rough angle; all of them the fine one.
    const size_t sample = points.size() > 20000 ? 4 : 1;
    double a = best_in(-kMaxStraightenedTilt, kMaxStraightenedTilt, 0.25, 0, sample);
    a = best_in(a - 0.25, a + 0.25, 0.05, a, 1);
    a = best_in(a - 0.05, a + 0.05, 0.01, a, 1);
    return a;
}

int rotate_page(pixel_map* page, double degrees) {
    const double t = degrees * kPi / 180, c = std::cos(t), s = std::sin(t);
    const int w = page->width, h = page->height;
    const int nw = (int)std::ceil(w * c + h * std::fabs(s)), nh = (int)std::ceil(w * std::fabs(s) + h * c);
    uint8_t* out = (uint8_t*)malloc((size_t)nw * nh);
    if (!out) return -1;
    const int fill = border_grey(page);
    // Source of an output pixel: x = cx + (X - ncx) c - (Y - ncy) s, y = cy + (X - ncx) s + (Y - ncy) c,
    // stepped along each row in fixed point.
    const long one = 1L << kShift, C = std::lround(c * one), S = std::lround(s * one);
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, ncx = (nw - 1) / 2.0, ncy = (nh - 1) / 2.0;
    for (int Y = 0; Y < nh; Y++) {
        long sx = std::lround((cx + (0 - ncx) * c - (Y - ncy) * s) * one);
        long sy = std::lround((cy + (0 - ncx) * s + (Y - ncy) * c) * one);
        uint8_t* o = out + (long)Y * nw;
        for (int X = 0; X < nw; X++, sx += C, sy += S) {
            const long ix = sx >> kShift, iy = sy >> kShift;
            if (ix < 0 || iy < 0 || ix + 1 >= w || iy + 1 >= h) {
                o[X] = (uint8_t)fill;
                continue;
            }
            const long fx = sx & (one - 1), fy = sy & (one - 1);
            const uint8_t* p = page->data + iy * w + ix;
            const long top = p[0] * (one - fx) + p[1] * fx, bottom = p[w] * (one - fx) + p[w + 1] * fx;
            o[X] = (uint8_t)((top * (one - fy) + bottom * fy) >> (2 * kShift));
        }
    }
    free(page->data);
    page->data = out;
    page->width = nw;
    page->height = nh;
    return 0;
}

double straighten_page(pixel_map* page, int cs, int verbose) {
    const double tilt = measure_tilt(page, cs);
    if (verbose) diag("# page tilt %.2f degrees\n", tilt);
    if (std::fabs(tilt) < 0.25 || rotate_page(page, tilt) < 0) return 0;
    return tilt;
}
