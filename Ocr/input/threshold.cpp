// Automatic threshold (Otsu's method on high-contrast pixels) and the normalisation that
// maps every page to the fixed threshold 160.
#include <algorithm>
#include <cstdlib>

#include "Ocr/diag.h"
#include "Ocr/input/pnm.h"

namespace {

// Paper pixels mostly share one value: four part histograms let the counts of neighbouring
// pixels go up side by side instead of one after the other.
struct split_histogram {
    long part[4][256] = {};
    void count(const uint8_t* values, int n) {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            part[0][values[i]]++;
            part[1][values[i + 1]]++;
            part[2][values[i + 2]]++;
            part[3][values[i + 3]]++;
        }
        for (; i < n; i++) part[0][values[i]]++;
    }
    void add_to(long* histogram) const {
        for (int k = 0; k < 256; k++) histogram[k] += part[0][k] + part[1][k] + part[2][k] + part[3][k];
    }
};

}  // namespace

int compute_otsu_threshold(uint8_t* pixels, int row_length, int x0, int y0, int dx, int dy, int verbose) {
    long ihist[256] = {}, chist[256] = {};
    const int step = dy / 512 + 1;
    int gmin = 255, gmax = 0, cmax = 0;
    int p1 = -1, p2 = -1;  // the two pixels sampled before the current one
    if (dx > 0 && dy > 0) p1 = p2 = pixels[(long)y0 * row_length + x0];
    split_histogram values;
    // The contrast cmax: the largest step between a pixel and either of the two sampled before
    // it. The first two pixels of a row look back into the row above; the rest stay in the row,
    // a loop the compiler turns into vector code.
    for (int y = y0; y < y0 + dy; y += step) {
        const uint8_t* row = pixels + (long)y * row_length + x0;
        const int head = dx < 2 ? dx : 2;
        for (int x = 0; x < head; x++) {
            const int v = row[x];
            cmax = std::max(cmax, std::max(abs(v - p1), abs(v - p2)));
            p2 = p1;
            p1 = v;
        }
        int in_row = 0;
        for (int x = 2; x < dx; x++)
            in_row = std::max(in_row, std::max(abs(row[x] - row[x - 1]), abs(row[x] - row[x - 2])));
        cmax = std::max(cmax, in_row);
        if (dx > 2) p2 = row[dx - 2], p1 = row[dx - 1];
        values.count(row, dx);
    }
    values.add_to(ihist);
    for (int k = 0; k < 256; k++)
        if (ihist[k]) gmin = std::min(gmin, k), gmax = std::max(gmax, k);
    const int edge = cmax / 4;
    for (int y = y0; y < y0 + dy; y += step) {
        const uint8_t* row = pixels + (long)y * row_length + x0;
        for (int x = 0; x < dx; x++) {
            const int v = row[x];
            if (abs(v - p1) > edge || abs(v - p2) > edge) chist[v]++;
            p2 = p1;
            p1 = v;
        }
    }
    long total = 0;
    double sum_all = 0;
    for (int k = 0; k < 256; k++) {
        total += chist[k];
        sum_all += (double)k * chist[k];
    }
    if (total == 0) {
        diag("NOT NORMAL, thresholdValue = 160\n");
        return 160;
    }
    if (verbose) diag("# threshold: value ihist chist mass_dipol_moment\n");
    const double area = (double)dx * dy;
    int result = 1;
    double best = 0;
    long low = 0;
    double sum_low = 0;
    for (int k = 0; k < 255; k++) {
        low += chist[k];
        sum_low += (double)k * chist[k];
        if (low == 0) continue;
        if (low == total) break;
        const long high = total - low;
        const double m_low = sum_low / low, m_high = (sum_all - sum_low) / high;
        const double moment = (double)low * high * (m_high - m_low);
        if (moment > best) {
            best = moment;
            result = k + 1;
        }
        if (verbose && ihist[k]) diag("# threshold: %3d %6ld %6ld %8.2f\n", k, ihist[k], chist[k], moment / area);
    }
    if (result > gmax) {
        diag("# threshold: Value >gmax\n");
        result = gmax;
    }
    if (result <= gmin) {
        diag("# threshold: Value<=gmin\n");
        result = gmin + 1;
    }
    long dark = 0, light = 0;
    for (int k = 0; k < 256; k++) (k < result ? dark : light) += ihist[k];
    if (verbose)
        diag("# threshold: Value = %d gmin=%d gmax=%d cmax=%d b/w= %ld %ld\n", result, gmin, gmax, cmax, dark, light);
    if (7 * light >= 2 * dark) return result;
    if (verbose) diag("# threshold: invert the image\n");
    for (int y = y0; y < y0 + dy; y++) {
        uint8_t* row = pixels + (long)y * row_length;
        for (int x = x0; x < x0 + dx; x++) row[x] = (uint8_t)(255 - row[x]);
    }
    return 256 - result;
}

int apply_threshold(uint8_t* pixels, int row_length, int x0, int y0, int dx, int dy, int t) {
    int lo = 255, hi = 0;
    for (int y = y0; y < y0 + dy; y++) {
        const uint8_t* row = pixels + (long)y * row_length;
        for (int x = x0; x < x0 + dx; x++) {
            if (row[x] < lo) lo = row[x];
            if (row[x] > hi) hi = row[x];
        }
    }
    if (dx <= 0 || dy <= 0) return 160;
    if (t <= lo || t > hi) {
        t = (hi + lo + 1) / 2;
        diag("# thresholdValue out of range %d..%d, reset to %d\n", lo, hi, t);
    }
    // One table for all 256 grey values: the same integer arithmetic, done once.
    uint8_t map[256];
    for (int v = 0; v < 256; v++) {
        int m = v < t && t != lo ? (v - lo) * 150 / (t - lo) : (v - hi) * 80 / (hi - t + 1) + 255;
        map[v] = (uint8_t)(m < 0 ? 0 : m > 255 ? 255 : m);
    }
    for (int y = y0; y < y0 + dy; y++) {
        uint8_t* row = pixels + (long)y * row_length;
        for (int x = x0; x < x0 + dx; x++) row[x] = map[row[x]];
    }
    return 160;
}
