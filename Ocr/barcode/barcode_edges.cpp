// Element widths from the grey profile of a row: for bars whose narrow spaces a blur has
// filled below the page threshold. Each bar is a grey minimum and each space a maximum,
// both standing out from their neighbours by a fifth of the row's contrast; an element edge
// lies where the profile crosses halfway between two neighbouring extremes.
#include <cmath>
#include <cstdlib>

#include "Ocr/barcode/barcode.h"
#include "Ocr/pixmap.h"

namespace {

struct extreme {
    int x, grey;
};

// Position between a and b where the profile crosses halfway between them; a pixel's grey
// stands for its centre, x + 0.5, and an edge position is a border between pixels.
double edge_between(const int* g, int start, const extreme& a, const extreme& b) {
    const double mid = (a.grey + b.grey) / 2.0;
    for (int x = a.x; x < b.x; x++) {
        const int g0 = g[x - start], g1 = g[x + 1 - start];
        if ((g0 - mid) * (g1 - mid) <= 0 && g0 != g1) return x + 0.5 + (mid - g0) / (g1 - g0);
    }
    return (a.x + b.x) / 2.0 + 1;
}

}  // namespace

int* edge_widths(const pixel_map* p, int x0, int x1, int ym, int* bars) {
    *bars = 0;
    const int start = x0 - 8 < 0 ? 0 : x0 - 8, end = x1 + 8 >= p->width ? p->width - 1 : x1 + 8;
    if (end - start < 4 || ym < 0 || ym >= p->height) return nullptr;
    const int len = end - start + 1;
    int* g = (int*)malloc(sizeof(int) * len);
    extreme* ex = (extreme*)malloc(sizeof(extreme) * (len + 2));
    if (!g || !ex) {
        free(g), free(ex);
        return nullptr;
    }
    int lo = 255, hi = 0;
    for (int i = 0; i < len; i++) {
        g[i] = pixel_at(p, start + i, ym);
        if (g[i] < lo) lo = g[i];
        if (g[i] > hi) hi = g[i];
    }
    const int delta = (hi - lo) / 5;
    int count = 0;
    if (hi - lo >= 40) {
        // The row starts in the light margin: its brightest point before the first bar.
        extreme cur{start, g[0]};
        bool want_min = false;
        for (int i = 1; i < len; i++) {
            const int v = g[i];
            if (want_min ? v < cur.grey : v > cur.grey) {
                cur = {start + i, v};
            } else if (want_min ? v > cur.grey + delta : v < cur.grey - delta) {
                ex[count++] = cur;
                cur = {start + i, v};
                want_min = !want_min;
            }
        }
        if (!want_min) ex[count++] = cur;  // the light margin behind the last bar
    }
    // ex: light, bar, space, bar, ..., bar, light.
    int* widths = nullptr;
    const int n = count >= 3 && count % 2 == 1 ? (count - 1) / 2 : 0;
    if (n > 0 && (widths = (int*)malloc(sizeof(int) * 2 * (size_t)n))) {
        long previous = lround(kEdgeScale * edge_between(g, start, ex[0], ex[1]));
        for (int k = 1; k < count - 1; k++) {
            const long edge = lround(kEdgeScale * edge_between(g, start, ex[k], ex[k + 1]));
            widths[k - 1] = (int)(edge - previous);
            previous = edge;
        }
        widths[2 * n - 1] = 0;
        *bars = n;
    }
    free(g), free(ex);
    return widths;
}
