// Small type and slanted lines, handled on the grey page before thresholding.
#include "Ocr/input/grey_prep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"
#include "Ocr/input/pnm.h"
#include "Ocr/input/straighten.h"

namespace {

// Changes a grey page in place so that thresholding meets straight, upright lines of sufficient
// size, and settles the threshold that goes with it. prepare_grey_page runs the steps in order,
// each working on the page the one before left behind. Rows are grouped into bands of ink, which
// serve to judge both the size of the type and the slant of each line. Enlarging and shearing swap
// page->data for a new buffer with new dimensions, so pointers into the old pixels must not be
// kept across them.
constexpr double kPi = 3.14159265358979323846;

// Greys compare in steps of 8 because the low three bits are dropped: with cs 100, a pixel of 103
// counts as 96 and is dark, while 104 is not.
inline bool dark(const uint8_t* p, int cs) { return (*p & ~7) < cs; }

// How sharply the left edges of the strokes pile up into columns when sheared by tan(angle).
double column_sharpness(const std::vector<std::pair<int, int>>& edges, int middle, double degrees, int width,
                        std::vector<int>* columns) {
    const double t = std::tan(degrees * kPi / 180);
    const int margin = (int)(std::fabs(t) * 4096) + 2;  // bands are far lower than 8192 rows
    columns->assign(width + 2 * margin, 0);
    int* c = columns->data() + margin;
    const long shear = std::lround(t * 65536);
    for (const auto& [x, y] : edges) {
        // Shear is the slope in 16-bit fixed point. At 10 degrees it is 11556, so an edge 20 rows
        // above the middle moves by -231120 >> 16, which is 4 columns to the left.
        const int at = x + (int)(((long)(y - middle) * shear) >> 16);
        if (at >= -margin && at < width + margin) c[at]++;
    }
    double sum = 0;
    // Squaring rewards piling up: eight edges in one column score 64, in four columns of two only
    // 16. Scores compare only between angles tried on the same edges.
    for (int v : *columns) sum += (double)v * v;
    return sum;
}

}  // namespace

std::vector<ink_band> find_ink_bands(const pixel_map* page, int cs) {
    std::vector<ink_band> bands;
    // The tolerance grows with the width: a page 1000 pixels wide may have 3 dark pixels in a row
    // that still counts as blank.
    const int w = page->width, specks = 1 + w / 400;
    int start = -1;
    // The extra pass at y == height sees an empty row, which closes a band that reaches the bottom
    // of the page.
    for (int y = 0; y <= page->height; y++) {
        int n = 0;
        if (y < page->height) {
            const uint8_t* row = page->data + (long)y * w;
            for (int x = 0; x < w && n <= specks; x++) n += dark(row + x, cs);
        }
        if (n > specks && start < 0) start = y;
        if (n <= specks && start >= 0) {
            bands.push_back({start, y - 1});
            start = -1;
        }
    }
    return bands;
}

int border_grey(const pixel_map* page) {
    long hist[32] = {};
    const int w = page->width, h = page->height;
    for (int x = 0; x < w; x++) {
        hist[page->data[x] >> 3]++;
        hist[page->data[(long)(h - 1) * w + x] >> 3]++;
    }
    for (int y = 0; y < h; y++) {
        hist[page->data[(long)y * w] >> 3]++;
        hist[page->data[(long)y * w + w - 1] >> 3]++;
    }
    // Each bin spans 8 greys and its middle is returned, so bin 31 gives 252. On a tie the darker
    // bin wins.
    return int(std::max_element(hist, hist + 32) - hist) * 8 + 4;
}

int typical_x_height(const pixel_map* page, const std::vector<ink_band>& bands, int cs) {
    std::vector<int> heights;
    std::vector<int> counts;
    const int w = page->width;
    for (const ink_band& b : bands) {
        if (b.y1 - b.y0 + 1 < 4) continue;
        counts.assign(b.y1 - b.y0 + 1, 0);
        int most = 0;
        for (int y = b.y0; y <= b.y1; y++) {
            const uint8_t* row = page->data + (long)y * w;
            int n = 0;
            for (int x = 0; x < w; x++) n += dark(row + x, cs);
            counts[y - b.y0] = n;
            most = std::max(most, n);
        }
        // Rows between the x-height and the base line hold most of the ink; ascenders and
        // descenders far less.
        heights.push_back((int)std::count_if(counts.begin(), counts.end(), [&](int n) { return 3 * n >= most; }));
    }
    if (heights.empty()) return 0;
    // Only the middle element needs its sorted place. With an even number of bands this is the
    // upper of the two middle heights.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

int enlarge_small_type(pixel_map* page, int cs, int verbose) {
    const int x_height = typical_x_height(page, find_ink_bands(page, cs), cs);
    if (verbose) diag("# typical x-height %d\n", x_height);
    // The area is tested times four, as the enlarged page must fit the limit too. A return of 1
    // leaves the page untouched.
    if (x_height == 0 || x_height >= kSmallXHeight || (long long)page->width * page->height * 4 > ocr_max_page_bytes)
        return 1;
    const int w = page->width, h = page->height, nw = 2 * w, nh = 2 * h;
    uint8_t* out = (uint8_t*)malloc((size_t)nw * nh);
    if (!out) return 1;
    // Output pixel X samples the source at X / 2 - 1/4: weights 3:1 towards its nearer source.
    for (int Y = 0; Y < nh; Y++) {
        // Y = 5 lies at source row 2.25 and mixes rows 2 and 3 by 3:1; Y = 4 lies at 1.75 and
        // mixes rows 1 and 2 by 1:3. At the page's borders both rows clamp to the same one.
        const int ya = std::max(0, (Y - 1) / 2), yb = std::min(h - 1, (Y + 1) / 2);
        const int wa = (Y & 1) ? 3 : 1, wb = 4 - wa;
        const uint8_t* ra = page->data + (long)ya * w;
        const uint8_t* rb = page->data + (long)yb * w;
        uint8_t* o = out + (long)Y * nw;
        for (int X = 0; X < nw; X++) {
            const int xa = std::max(0, (X - 1) / 2), xb = std::min(w - 1, (X + 1) / 2);
            const int ua = (X & 1) ? 3 : 1, ub = 4 - ua;
            const int top = (ra[xa] & ~7) * ua + (ra[xb] & ~7) * ub;
            const int bottom = (rb[xa] & ~7) * ua + (rb[xb] & ~7) * ub;
            // The weights of both directions multiply to a total of 16; adding 8 rounds to the
            // nearest grey.
            o[X] = (uint8_t)((top * wa + bottom * wb + 8) / 16);
        }
    }
    free(page->data);
    page->data = out;
    page->width = nw;
    page->height = nh;
    if (verbose) diag("# small type: page enlarged to %dx%d\n", nw, nh);
    return 2;
}

int soft_edge_ratio(const pixel_map* page) {
    long hist[256] = {}, n = 0;
    for (int y = 0; y < page->height; y += 2) {
        const uint8_t* row = page->data + (long)y * page->width;
        for (int x = 0; x < page->width; x++) hist[row[x]]++;
        n += page->width;
    }
    if (n == 0) return 0;
    auto percentile = [&](long share) {  // grey value below which share per mille of the pixels lie
        long sum = 0;
        for (int v = 0; v < 256; v++)
            if ((sum += hist[v]) * 1000 >= n * share) return v;
        return 255;
    };
    const int lo = percentile(5), hi = percentile(995);
    // With so little contrast ink and paper cannot be told apart, and 0 keeps the page from
    // counting as blurred.
    if (hi - lo < 32) return 0;
    // For lo 20 and hi 220 the quarter is 50: below 70 is dark, above 170 light, and 70 to 170 is
    // the soft middle.
    const int q = (hi - lo) / 4;
    long dark = 0, light = 0, mid = 0;
    for (int v = 0; v < 256; v++) {
        if (v < lo + q) dark += hist[v];
        else if (v > hi - q) light += hist[v];
        else mid += hist[v];
    }
    const long ink = std::max(1L, std::min(dark, light));
    return (int)std::min(100000L, 100 * mid / ink);
}

double measure_slant(const pixel_map* page, const ink_band& band, int cs) {
    const int w = page->width, middle = (band.y0 + band.y1) / 2;
    std::vector<std::pair<int, int>> edges;
    for (int y = band.y0; y <= band.y1; y++) {
        const uint8_t* row = page->data + (long)y * w;
        for (int x = 1; x < w; x++)
            if (dark(row + x, cs) && !dark(row + x - 1, cs)) edges.push_back({x, y});
    }
    if (edges.size() < 50) return 0;
    std::vector<int> columns;
    const double upright = column_sharpness(edges, middle, 0, w, &columns);
    double best = 0, best_score = upright;
    auto search = [&](double from, double to, double step) {
        // Half a step of slack keeps the last angle in the search despite rounding in the repeated
        // additions.
        for (double a = from; a <= to + step / 2; a += step) {
            const double s = column_sharpness(edges, middle, a, w, &columns);
            if (s > best_score) best_score = s, best = a;
        }
    };
    search(-10, 26, 2);
    // The bounds are passed by value, so they stay centred on the coarse winner even while best
    // changes during this finer search.
    search(best - 1.5, best + 1.5, 0.5);
    // Slanted stems all lean one way; the two legs of an A or a V lean both ways alike.
    const double mirrored = column_sharpness(edges, middle, -best, w, &columns);
    return std::fabs(best) >= 4 && best_score > 1.3 * upright && best_score > 1.15 * mirrored ? best : 0;
}

int deslant_lines(pixel_map* page, int cs, int verbose, std::vector<ink_band>* sheared_rows) {
    const std::vector<ink_band> bands = find_ink_bands(page, cs);
    std::vector<int> heights;
    for (const ink_band& b : bands) heights.push_back(b.y1 - b.y0 + 1);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const int typical = heights.empty() ? 0 : heights[heights.size() / 2];
    std::vector<double> slants(bands.size(), 0);
    int sheared = 0, pad = 0;
    for (size_t i = 0; i < bands.size(); i++) {
        const int h = bands[i].y1 - bands[i].y0 + 1;
        // Bands too low to measure, or more than eight times the median height, keep slant 0 and
        // are only copied.
        if (h < kSlantBandRows || (typical > 0 && h > 8 * typical)) continue;
        slants[i] = measure_slant(page, bands[i], cs);
        if (slants[i] == 0) continue;
        sheared++;
        // The outermost row moves furthest. A band of 40 rows leaning 15 degrees needs ceil(21 *
        // 0.268) + 1 = 7 columns; the largest need becomes the margin on both sides of the whole
        // page.
        pad = std::max(pad, (int)std::ceil((h / 2 + 1) * std::fabs(std::tan(slants[i] * kPi / 180))) + 1);
    }
    if (sheared == 0) return 0;
    const int w = page->width, h = page->height, nw = w + 2 * pad;
    uint8_t* out = (uint8_t*)malloc((size_t)nw * h);
    if (!out) return 0;
    memset(out, border_grey(page), (size_t)nw * h);
    // Every row is copied first, so bands without slant end up shifted by the margin like the
    // rest.
    for (int y = 0; y < h; y++) memcpy(out + (long)y * nw + pad, page->data + (long)y * w, (size_t)w);
    // Row y of a band moves left by (middle - y) * tan(slant): the tops of its strokes come
    // back over their feet. The fraction of a pixel is interpolated.
    for (size_t i = 0; i < bands.size(); i++) {
        if (slants[i] == 0) continue;
        const double t = std::tan(slants[i] * kPi / 180);
        const int middle = (bands[i].y0 + bands[i].y1) / 2;
        for (int y = bands[i].y0; y <= bands[i].y1; y++) {
            const double shift = (middle - y) * t;  // source x = output x + shift - pad
            // Rounding down keeps the fraction positive for shifts to either side: -2.25 becomes
            // whole -3 and frac 192.
            const int whole = (int)std::floor(shift);
            const int frac = (int)std::lround((shift - whole) * 256);
            const uint8_t* src = page->data + (long)y * w;
            uint8_t* o = out + (long)y * nw;
            // Read before the loop overwrites it: pad is at least 2 here, so this is still the
            // border grey.
            const int fill = o[0];
            for (int X = 0; X < nw; X++) {
                const int x = X - pad + whole;
                const int a = x >= 0 && x < w ? src[x] & ~7 : fill, b = x + 1 >= 0 && x + 1 < w ? src[x + 1] & ~7 : fill;
                o[X] = (uint8_t)((a * (256 - frac) + b * frac) >> 8);
            }
        }
        if (verbose) diag("# rows %d..%d lean %.1f degrees: sheared upright\n", bands[i].y0, bands[i].y1, slants[i]);
        // Row numbers stay valid for the caller because shearing changes only the width.
        if (sheared_rows) sheared_rows->push_back(bands[i]);
    }
    free(page->data);
    page->data = out;
    page->width = nw;
    return sheared;
}

int prepare_grey_page(pixel_map* page, int cs, bool automatic, int verbose, std::vector<ink_band>* sheared) {
    bool changed = straighten_page(page, cs, verbose) != 0;
    const bool enlarged = enlarge_small_type(page, cs, verbose) > 1;
    changed |= enlarged;
    changed |= deslant_lines(page, cs, verbose, sheared) > 0;
    // A threshold given by the user comes back unchanged even when the page was altered.
    if (!automatic) return cs;
    if (changed) cs = compute_otsu_threshold(page->data, page->width, 0, 0, page->width, page->height, verbose & 1);
    // A cs of 155 rises by a tenth of its 100 greys to white, to 165. Enlarged pages skip the blur
    // test, so only one lift is applied.
    if (enlarged) return cs + (255 - cs) * kEnlargedThresholdLift / 100;
    const int soft = soft_edge_ratio(page);
    if (verbose) diag("# soft edges %d per 100 ink pixels\n", soft);
    return soft >= kBlurredEdgeRatio ? cs + cs * kBlurredThresholdLift / 100 : cs;
}
