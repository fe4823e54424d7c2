// Data Matrix ECC200: finding symbols by their L-shaped finder and clock tracks, sampling the
// module grid and reading the codewords in the standard placement order.
#include "Ocr/barcode/datamatrix.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/barcode/reed_solomon.h"

namespace {

const char kElementHead[] = "<barcode type=\"datamatrix ecc200\" rawcode=\"";
const char kElementTail[] = "\" />";
constexpr int kHeadLength = sizeof kElementHead - 1;  // 43: the text starts here
constexpr int kTailRoom = sizeof kElementTail;         // closing quote, " />" and the end byte
constexpr int kUprightDark = 128;  // threshold of a symbol resampled upright
constexpr int kUprightPad = 4;     // light border around the frame of a resampled symbol
constexpr int kUprightScale = 2;   // resampled pixels per page pixel: half-pixel frame edges

bool is_unclassified(const char_box* b) { return b->c == UNKNOWN || b->c == PICTURE; }

// The placement walk: writes into `owner` (ncol per row) the codeword index + 1 and into `bit`
// the bit weight of each module it places.
struct placement {
    int nrow, ncol;
    int* owner;
    uint8_t* bit;
    datamatrix_trace* trace;
    int count;
};

void place_module(placement* p, int row, int col, int index, int weight) {
    if (row < 0) {
        row += p->nrow;
        col += 4 - ((p->nrow + 4) % 8);
    }
    if (col < 0) {
        col += p->ncol;
        row += 4 - ((p->ncol + 4) % 8);
    }
    if (row < 0 || col < 0 || row >= p->nrow || col >= p->ncol) return;  // only on malformed sizes
    p->owner[row * p->ncol + col] = index + 1;
    p->bit[row * p->ncol + col] = (uint8_t)weight;
}

// Starts codeword number p->count at the anchor (row, col); false when the grid is full.
bool begin_codeword(placement* p, int row, int col, int direction, int* index) {
    const int capacity = p->nrow * p->ncol / 8;
    if (p->count >= capacity) return false;
    *index = p->count++;
    if (p->trace) p->trace[*index] = {col, row, direction};
    return true;
}

// The nominal eight-module shape, most significant bit first.
void place_shape(placement* p, int row, int col, int direction) {
    int i;
    if (!begin_codeword(p, row, col, direction, &i)) return;
    const int cells[8][2] = {{row - 2, col - 2}, {row - 2, col - 1}, {row - 1, col - 2}, {row - 1, col - 1},
                             {row - 1, col},     {row, col - 2},     {row, col - 1},     {row, col}};
    for (int k = 0; k < 8; k++) place_module(p, cells[k][0], cells[k][1], i, 0x80 >> k);
}

// The four corner shapes, each as eight (row, col) pairs with nrow/ncol resolved.
void place_corner(placement* p, int which, int row, int col) {
    const int R = p->nrow, C = p->ncol;
    const int corners[4][8][2] = {
        {{R - 1, 0}, {R - 1, 1}, {R - 1, 2}, {0, C - 2}, {0, C - 1}, {1, C - 1}, {2, C - 1}, {3, C - 1}},
        {{R - 3, 0}, {R - 2, 0}, {R - 1, 0}, {0, C - 4}, {0, C - 3}, {0, C - 2}, {0, C - 1}, {1, C - 1}},
        {{R - 3, 0}, {R - 2, 0}, {R - 1, 0}, {0, C - 2}, {0, C - 1}, {1, C - 1}, {2, C - 1}, {3, C - 1}},
        {{R - 1, 0}, {R - 1, C - 1}, {0, C - 3}, {0, C - 2}, {0, C - 1}, {1, C - 3}, {1, C - 2}, {1, C - 1}},
    };
    int i;
    if (!begin_codeword(p, row, col, 1, &i)) return;
    for (int k = 0; k < 8; k++) place_module(p, corners[which][k][0], corners[which][k][1], i, 0x80 >> k);
}

bool free_module(const placement* p, int row, int col) { return !p->owner[row * p->ncol + col]; }

void run_placement(placement* p) {
    const int R = p->nrow, C = p->ncol;
    int row = 4, col = 0;
    do {
        if (row == R && col == 0) place_corner(p, 0, row, col);
        if (row == R - 2 && col == 0 && C % 4) place_corner(p, 1, row, col);
        if (row == R - 2 && col == 0 && C % 8 == 4) place_corner(p, 2, row, col);
        if (row == R + 4 && col == 2 && C % 8 == 0) place_corner(p, 3, row, col);
        do {  // upward right
            if (row < R && col >= 0 && free_module(p, row, col)) place_shape(p, row, col, 1);
            row -= 2, col += 2;
        } while (row >= 0 && col < C);
        row += 1, col += 3;
        do {  // downward left
            if (row >= 0 && col < C && free_module(p, row, col)) place_shape(p, row, col, -1);
            row += 2, col -= 2;
        } while (row < R && col >= 0);
        row += 3, col += 1;
    } while (row < R || col < C);
}

const char* special_name(int codeword) {
    switch (codeword) {
        case 129: return "[Padding]";
        case 230: return "[C40]";
        case 231: return "[Base256]";
        case 232: return "[FNC1]";
        case 235: return "[ShiftASC]";
        case 238: return "[AnsiX12]";
        case 239: return "[Text]";
        case 240: return "[EDIFACT]";
        case 254: return "[EOTorRET2Text]";
        default: return nullptr;
    }
}

// Clock counts of a candidate box and where their tracks lie.
struct clock_tracks {
    int f = 0, clock_row = -1;  // top track: dark modules, its first row
    int g = 0, clock_col = -1;  // right track: dark modules, its last column
};

// A line is a clock track of k dark runs when each of its k cells is dark in its first quarter
// and light in its third (dark_first), or the other way round.
bool is_clock(const pixel_map* p, int start, int length, int k, bool dark_first, bool along_x, int fixed, int cs) {
    for (int m = 0; m < k; m++) {
        const int a = start + m * length / k + length / (4 * k), b = start + m * length / k + 3 * length / (4 * k);
        const bool da = (along_x ? pixel_at(p, a, fixed) : pixel_at(p, fixed, a)) < cs;
        const bool db = (along_x ? pixel_at(p, b, fixed) : pixel_at(p, fixed, b)) < cs;
        if (da != dark_first || db == dark_first) return false;
    }
    return true;
}

clock_tracks find_clock_tracks(const pixel_map* p, const char_box* v, int cs) {
    clock_tracks t;
    const int w = v->x1 - v->x0 + 1, h = v->y1 - v->y0 + 1;
    for (int r = v->y0; r <= v->y1; r++) {
        const int k = count_crossings(v->x0, v->x1, r, r, p, cs);
        if (k > t.f && is_clock(p, v->x0, w, k, true, true, r, cs)) t.f = k, t.clock_row = r;
    }
    for (int c = v->x0; c <= v->x1; c++) {
        const int k = count_crossings(c, c, v->y0, v->y1, p, cs);
        if (k > 0 && k >= t.g && is_clock(p, v->y0, h, k, false, false, c, cs)) t.g = k, t.clock_col = c;
    }
    return t;
}

// Finder (one dark run along the bottom row and down the left column), clock tracks of an
// accepted size, the top track in the first module row and the right one in the last column.
bool find_symbol(const pixel_map* page, const char_box* v, int cs, clock_tracks* t) {
    if (v->x1 < v->x0 || v->y1 < v->y0) return false;
    if (count_crossings(v->x0, v->x1, v->y1, v->y1, page, cs) != 1) return false;
    if (count_crossings(v->x0, v->x0, v->y0, v->y1, page, cs) != 1) return false;
    *t = find_clock_tracks(page, v, cs);
    if (!datamatrix_size_accepted(t->f, t->g)) return false;
    const int mw = (v->x1 - v->x0 + 1) / (2 * t->f), mh = (v->y1 - v->y0 + 1) / (2 * t->g);
    return t->clock_row < v->y0 + (mh > 0 ? mh : 1) && t->clock_col > v->x1 - (mw > 0 ? mw : 1);
}

void print_ruler(int columns) {
    diag("\n#      ");
    for (int c = 0; c < columns; c++) {
        if (c <= 8) diag(" %1d", c);
        else if (c <= 98 && c % 2 == 0) diag(" %3d", c);
        else if (c > 98 && c % 4 == 0) diag(" %7d", c);
    }
}

// The sampled symbol: a box divided into cols x rows modules. A module is dark when most
// pixels of its inner part are (the centre pixel decides a tie): a single pixel is too easily
// flipped by noise or by the smoothing of big glyphs, which runs on the page before this.
// On a resampled symbol (module_cut set) a module is dark when the mean of its inner part is
// below the cut between the symbol's dark and light modules.
struct sampler {
    const pixel_map* p;
    int x0, y0, w, h, cols, rows, cs;
    int module_cut = -1;
    const int* sharpened = nullptr;  // per module (cols per row), when set
    void inner(int row, int col, int* xa, int* xb, int* ya, int* yb) const {
        *xa = x0 + (int)((long)col * w / cols), *xb = x0 + (int)((long)(col + 1) * w / cols);
        *ya = y0 + (int)((long)row * h / rows), *yb = y0 + (int)((long)(row + 1) * h / rows);
        const int mx = (*xb - *xa) / 4, my = (*yb - *ya) / 4;
        *xa += mx, *xb -= mx, *ya += my, *yb -= my;
    }
    int mean(int row, int col) const {
        int xa, xb, ya, yb, sum = 0, n = 0;
        inner(row, col, &xa, &xb, &ya, &yb);
        for (int y = ya; y < yb; y++)
            for (int x = xa; x < xb; x++) sum += pixel_at(p, x, y), n++;
        return n ? sum / n : kOutsideGrey;
    }
    int value(int row, int col) const { return sharpened ? sharpened[row * cols + col] : mean(row, col); }
    bool dark(int row, int col) const {
        if (module_cut >= 0) return value(row, col) < module_cut;
        int xa, xb, ya, yb, ink = 0, n = 0;
        inner(row, col, &xa, &xb, &ya, &yb);
        for (int y = ya; y < yb; y++)
            for (int x = xa; x < xb; x++) ink += pixel_at(p, x, y) < cs, n++;
        if (2 * ink != n) return 2 * ink > n;
        const long cx = x0 + ((2L * col + 1) * w) / (2L * cols), cy = y0 + ((2L * row + 1) * h) / (2L * rows);
        return pixel_at(p, (int)cx, (int)cy) < cs;
    }
};

// Blur spills ink into a light module from its dark neighbours and takes it from a dark one
// among light ones: each module mean is pushed away from the mean of its four neighbours
// (modules outside the symbol are sampled from the quiet zone).
std::vector<int> sharpen_modules(const sampler& s) {
    std::vector<int> out((size_t)s.rows * s.cols);
    auto at = [&](int r, int c) { return s.mean(r, c); };
    for (int r = 0; r < s.rows; r++)
        for (int c = 0; c < s.cols; c++) {
            const int m = at(r, c), around = (at(r - 1, c) + at(r + 1, c) + at(r, c - 1) + at(r, c + 1)) / 4;
            out[(size_t)r * s.cols + c] = m + (m - around);
        }
    return out;
}

// Otsu's cut between the module means of the sampled symbol.
int module_cut(const sampler& s) {
    long hist[256] = {}, total = 0, sum = 0;
    for (int r = 0; r < s.rows; r++)
        for (int c = 0; c < s.cols; c++) hist[std::clamp(s.value(r, c), 0, 255)]++;
    for (int i = 0; i < 256; i++) total += hist[i], sum += (long)i * hist[i];
    long below = 0, below_sum = 0;
    double best = -1;
    int cut = kUprightDark;
    for (int i = 0; i < 255; i++) {
        below += hist[i], below_sum += (long)i * hist[i];
        if (!below || below == total) continue;
        const double ma = (double)below_sum / below, mb = (double)(sum - below_sum) / (total - below);
        const double between = (double)below * (total - below) * (ma - mb) * (ma - mb);
        if (between > best) best = between, cut = i + 1;
    }
    return cut;
}

void print_symbol(const sampler& s, int rx, int ry, const uint8_t* grid, int nrow, int ncol) {
    print_ruler(s.cols);
    for (int r = 0; r < s.rows; r++) {
        diag("\n# %3d: ", r);
        for (int c = 0; c < s.cols; c++) {
            const bool border = r % ry == 0 || r % ry == ry - 1 || c % rx == 0 || c % rx == rx - 1;
            diag(" %c", s.dark(r, c) ? (border ? 'x' : 'o') : ' ');
        }
    }
    diag("\n# now without finder pattern\n#      ");
    print_ruler(ncol);
    for (int i = 0; i < nrow; i++) {
        diag("\n# %3d: ", i);
        for (int j = 0; j < ncol; j++) diag(" %c", grid[i * ncol + j] ? 'o' : ' ');
    }
}

// Check codewords and interleaved blocks of each symbol size, found by its codeword count.
struct symbol_blocks {
    int codewords, check, blocks;
};
constexpr symbol_blocks kSymbolBlocks[] = {
    {8, 5, 1},      {12, 7, 1},     {18, 10, 1},    {24, 12, 1},    {32, 14, 1},    {40, 18, 1},
    {50, 20, 1},    {60, 24, 1},    {72, 28, 1},    {98, 36, 1},    {128, 42, 1},   {162, 48, 1},
    {200, 56, 1},   {242, 68, 1},   {288, 84, 2},   {392, 112, 2},  {512, 144, 4},  {648, 192, 4},
    {800, 224, 4},  {968, 272, 4},  {1152, 336, 6}, {1458, 408, 6}, {1800, 496, 8}, {2178, 620, 10},
    {21, 11, 1},    {30, 14, 1},    {56, 24, 1},    {77, 28, 1},  // the oblong sizes not above
};

// Corrects the codewords by their check codewords, block by block (codeword i belongs to block
// i mod blocks); false when a block is beyond repair, which leaves the codewords as read.
bool correct_codewords(uint8_t* codewords, int count) {
    const symbol_blocks* size = nullptr;
    for (const symbol_blocks& b : kSymbolBlocks)
        if (b.codewords == count) size = &b;
    if (!size) return false;
    const int data = count - size->check, blocks = size->blocks, check = size->check / blocks;
    std::vector<uint8_t> corrected(codewords, codewords + count);
    for (int b = 0; b < blocks; b++) {
        uint8_t block[256];
        int n = 0;
        for (int i = b; i < data; i += blocks) block[n++] = corrected[i];
        for (int k = 0; k < check; k++) block[n++] = corrected[data + b + k * blocks];
        if (reed_solomon_correct(block, n, check) < 0) return false;
        n = 0;
        for (int i = b; i < data; i += blocks) corrected[i] = block[n++];
        for (int k = 0; k < check; k++) corrected[data + b + k * blocks] = block[n++];
    }
    memcpy(codewords, corrected.data(), count);
    return true;
}

// Reads the symbol framed by `frame` on p into the element of box v; false when memory is
// short (message printed), or when the check codewords find errors beyond repair and
// need_correction is set (v is then left alone).
bool read_symbol(ocr_job* job, const pixel_map* p, const char_box* frame, int cs, bool resampled,
                 bool need_correction, char_box* v, const clock_tracks& t) {
    const int verbose = job->options.verbose;
    const int across = datamatrix_regions(t.f), down = datamatrix_regions(t.g);
    const int ncol = 2 * (t.f - across), nrow = 2 * (t.g - down);
    const int rx = 2 * t.f / across, ry = 2 * t.g / down;
    sampler s{p, frame->x0, frame->y0, frame->x1 - frame->x0 + 1, frame->y1 - frame->y0 + 1, 2 * t.f, 2 * t.g, cs};
    std::vector<int> sharpened;
    if (resampled) {
        sharpened = sharpen_modules(s);
        s.sharpened = sharpened.data();
        s.module_cut = module_cut(s);
    }

    uint8_t* grid = (uint8_t*)malloc((size_t)nrow * ncol);
    if (!grid) {
        diag(" ERROR: mallocDM1 failed\n");
        return false;
    }
    // Each region holds ry - 2 data rows (rx - 2 columns) between its two border lines.
    for (int i = 0; i < nrow; i++)
        for (int j = 0; j < ncol; j++)
            grid[i * ncol + j] = s.dark(i + 1 + 2 * (i / (ry - 2)), j + 1 + 2 * (j / (rx - 2)));
    if (verbose) print_symbol(s, rx, ry, grid, nrow, ncol);

    const int capacity = 3 * t.f * t.g + 128;
    const int count = nrow * ncol / 8;
    char* text = (char*)malloc(capacity);
    uint8_t* codewords = (uint8_t*)malloc(count > 0 ? count : 1);
    datamatrix_trace* trace = (datamatrix_trace*)malloc(sizeof(datamatrix_trace) * (count > 0 ? count : 1));
    if (!text || !codewords || !trace) {
        diag(" ERROR: mallocDM2 failed\n");
        free(text), free(codewords), free(trace), free(grid);
        return false;
    }
    memcpy(text, kElementHead, kHeadLength + 1);
    int pos = kHeadLength;
    const int read = read_datamatrix_codewords(grid, nrow, ncol, codewords, trace);
    const bool corrected = correct_codewords(codewords, read);
    if (verbose) diag("\n# check codewords: %s", corrected ? "read or corrected" : "errors beyond repair");
    if (!corrected && need_correction) {
        free(text), free(codewords), free(trace), free(grid);
        return false;
    }
    v->c = PICTURE;
    for (int i = 0; i < read; i++) {
        const int before = pos;
        const bool fits = append_datamatrix_codeword(text, &pos, capacity, codewords[i]);
        if (verbose) {
            diag("\n# @ %3d %3d : %02x %3d d %2d pos %3d decode= ", trace[i].column, trace[i].row, codewords[i],
                 codewords[i], trace[i].direction, before - kHeadLength);
            const char* name = special_name(codewords[i]);
            diag("%s", name ? name : text + before);
        }
        if (!fits) break;
    }
    if (verbose)
        diag("\n# datamatrix at %3d %3d size %3d %3d npix %d*%d unit %d*%d", v->x0, v->y0, s.w, s.h, 2 * t.f,
             2 * t.g, s.w / (2 * t.f), s.h / (2 * t.g));
    memcpy(text + pos, kElementTail, sizeof kElementTail);
    if (verbose) diag("\n# ... decoded as: %s", text);
    clear_candidates(v);  // the element is the symbol's only reading
    setas(job, v, text, 99);
    free(text), free(codewords), free(trace), free(grid);
    return true;
}

// A symbol turned off the page axes (up to about 12 degrees) or inked unevenly, as scans
// have it. Around the box, every pixel is weighed against the mean of its neighbourhood, which
// evens out fading ink; the symbol's angle is the one that gives the sharpest projections of
// the dark pixels (its finder and module edges line up); the symbol is then resampled upright
// into a map of its own, where the straight finder and sampler take over.

struct upright_symbol {
    std::vector<uint8_t> pixels;
    pixel_map map;
    char_box frame;          // the symbol's frame in map
    int x0, y0, x1, y1;      // the turned frame's bounding box on the page
};

// Worth the angle search: big enough for the smallest symbol at two pixels a module, no
// stretched shapes, and broken up into several runs across its middle both ways (more than a
// letter has; faded ink may have lost some of them).
bool may_be_turned_symbol(const pixel_map* page, const char_box* v, int cs) {
    const int w = v->x1 - v->x0 + 1, h = v->y1 - v->y0 + 1;
    if (w < 18 || h < 18 || w > 5 * h || h > 5 * w || (long)w * h > 4000000L) return false;
    const int xm = (v->x0 + v->x1) / 2, ym = (v->y0 + v->y1) / 2;
    const int across = count_crossings(v->x0, v->x1, ym, ym, page, cs), down = count_crossings(xm, xm, v->y0, v->y1, page, cs);
    return across >= 2 && down >= 2 && across + down >= 6;
}

// The minimum (or maximum) of each value of a line of n values (stride apart) and of its
// neighbours within the radius, the window clipped at the line's ends. A queue of indices whose
// values only rise (fall) keeps each step constant work, whatever the radius: a page of texture
// gives many big candidates. queue holds n indices.
void sliding_extreme(const int* in, size_t stride, int n, int radius, bool minimum, int* out, int* queue) {
    auto better = [&](int a, int b) { return minimum ? a <= b : a >= b; };
    int head = 0, tail = 0;  // queue[head, tail)
    for (int j = 0; j < n + radius; j++) {
        if (j < n) {
            const int value = in[(size_t)j * stride];
            while (tail > head && better(value, in[(size_t)queue[tail - 1] * stride])) tail--;
            queue[tail++] = j;
        }
        const int i = j - radius;
        if (i < 0) continue;
        while (queue[head] < i - radius) head++;
        out[(size_t)i * stride] = in[(size_t)queue[head] * stride];
    }
}

// Contrast against the neighbourhood: each pixel against the midpoint between the lightest
// and the darkest (3 x 3 smoothed) grey within the radius, scaled by their difference; below
// 128 is ink. A local mean would be pulled up by the quiet zone beside the symbol's edge and
// make its light modules dark; the midpoint follows fading ink as well.
std::vector<uint8_t> local_contrast(const pixel_map* page, int x0, int y0, int w, int h, int radius) {
    constexpr int kFlat = 48;  // less grey range than this is paper or solid ink
    std::vector<int> smooth((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int sum = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) sum += pixel_at(page, x0 + x + dx, y0 + y + dy);
            smooth[(size_t)y * w + x] = sum / 9;
        }
    // Separable minimum and maximum filters: along the rows, then down the columns.
    std::vector<int> row_min((size_t)w * h), row_max((size_t)w * h), lo((size_t)w * h), hi((size_t)w * h);
    std::vector<int> queue(std::max(w, h));
    for (int y = 0; y < h; y++) {
        const size_t row = (size_t)y * w;
        sliding_extreme(&smooth[row], 1, w, radius, true, &row_min[row], queue.data());
        sliding_extreme(&smooth[row], 1, w, radius, false, &row_max[row], queue.data());
    }
    for (int x = 0; x < w; x++) {
        sliding_extreme(&row_min[x], w, h, radius, true, &lo[x], queue.data());
        sliding_extreme(&row_max[x], w, h, radius, false, &hi[x], queue.data());
    }
    std::vector<uint8_t> out((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t i = (size_t)y * w + x;
            const int grey = pixel_at(page, x0 + x, y0 + y), range = hi[i] - lo[i];
            const int value = range < kFlat ? (grey < kUprightDark ? 0 : 255)
                                            : kUprightDark + (grey - (lo[i] + hi[i]) / 2) * 255 / range;
            out[i] = (uint8_t)std::clamp(value, 0, 255);
        }
    return out;
}

struct dark_point {
    float x, y;
};

// Sum of the squared counts of the dark points' projections on one axis turned by angle: the
// u axis (across the symbol's columns) or the v axis (down its rows). Each point is shared
// between its two nearest bins, so that the sum changes smoothly with the angle and peaks
// where the module edges along that axis line up best.
double projection_sharpness(const std::vector<dark_point>& points, double angle, int reach, bool u_axis,
                            std::vector<float>* h) {
    const double c = std::cos(angle), s = std::sin(angle);
    h->assign(2 * reach + 2, 0);
    for (const dark_point& p : points) {
        const double at = (u_axis ? p.x * c + p.y * s : -p.x * s + p.y * c) + reach;
        if (at < 0 || at > 2 * reach) continue;
        const int bin = (int)at;
        const float share = (float)(at - bin);
        (*h)[bin] += 1 - share;
        (*h)[bin + 1] += share;
    }
    double sharpness = 0;
    for (float n : *h) sharpness += (double)n * n;
    return sharpness;
}

// The symbol's extent along one axis: from the first bin holding a share (in tenths) of the
// fullest one to the last bin holding the other share. The finder's side is nearly as full as
// the fullest bin, where a blurred edge is not; the clock track is half dark, a stray speck of
// the paper is far less.
void projection_extent(const std::vector<float>& h, int first_share, int last_share, int* first, int* last) {
    const float full = *std::max_element(h.begin(), h.end());
    *first = 0, *last = (int)h.size() - 1;
    while (*first < *last && 10 * h[*first] < first_share * full) ++*first;
    while (*last > *first && 10 * h[*last] < last_share * full) --*last;
}

// straighten_symbol's share of the page: the area of the regions it may still search. Its work
// grows with the region's area; a page of texture gives many big overlapping candidates, a page
// of text or symbols few small ones.
constexpr int kStraightenPages = 1;

bool straighten_symbol(const pixel_map* page, const char_box* v, long* area_left, upright_symbol* out) {
    const int w = v->x1 - v->x0 + 1, h = v->y1 - v->y0 + 1, size = std::max(w, h);
    const int margin = size / 6 + 4;
    const int rx0 = std::max(0, v->x0 - margin), ry0 = std::max(0, v->y0 - margin);
    const int rx1 = std::min(page->width - 1, v->x1 + margin), ry1 = std::min(page->height - 1, v->y1 + margin);
    const int rw = rx1 - rx0 + 1, rh = ry1 - ry0 + 1;
    if (rw < 8 || rh < 8 || (long)rw * rh > *area_left) return false;
    *area_left -= (long)rw * rh;
    const std::vector<uint8_t> contrast = local_contrast(page, rx0, ry0, rw, rh, size / 4 + 2);
    const float cx = (float)(rw / 2), cy = (float)(rh / 2);
    std::vector<dark_point> points;
    for (int y = 0; y < rh; y++)
        for (int x = 0; x < rw; x++)
            if (contrast[(size_t)y * rw + x] < kUprightDark) points.push_back({x - cx, y - cy});
    if (points.size() < 64) return false;

    const int reach = (int)std::ceil(std::hypot(rw, rh) / 2) + 1;
    // Each axis gets its own angle: a page sheared upright for slanted type leaves the symbol
    // a parallelogram.
    const double degree = M_PI / 180;
    auto best_angle = [&](bool u_axis, std::vector<float>* h) {
        int best = 0;  // tenths of a degree
        double best_sharpness = -1;
        auto try_angle = [&](int tenth) {
            const double sh = projection_sharpness(points, tenth * degree / 10, reach, u_axis, h);
            if (sh > best_sharpness) best_sharpness = sh, best = tenth;
        };
        for (int tenth = -120; tenth <= 120; tenth += 5) try_angle(tenth);  // half degrees first
        const int coarse = best;
        for (int tenth = coarse - 4; tenth <= coarse + 4; tenth++) try_angle(tenth);
        projection_sharpness(points, best * degree / 10, reach, u_axis, h);
        return best * degree / 10;
    };
    std::vector<float> hu, hv;
    const double au = best_angle(true, &hu), av = best_angle(false, &hv);
    int u0, u1, v0, v1;
    projection_extent(hu, 7, 2, &u0, &u1);  // the finder on the left, the clock track on the right
    projection_extent(hv, 2, 7, &v0, &v1);  // the clock track on top, the finder at the bottom
    u0 -= reach, u1 -= reach, v0 -= reach, v1 -= reach;
    const int fw = u1 - u0 + 1, fh = v1 - v0 + 1;
    if (fw < 10 || fh < 10) return false;

    const int W = kUprightScale * fw + 2 * kUprightPad, H = kUprightScale * fh + 2 * kUprightPad;
    out->pixels.assign((size_t)W * H, 255);
    // u = x cos(au) + y sin(au), v = -x sin(av) + y cos(av), solved for x and y.
    const double cu = std::cos(au), su = std::sin(au), cv = std::cos(av), sv = std::sin(av), det = cu * cv + su * sv;
    auto page_x = [&](double u, double t) { return cx + (u * cv - t * su) / det; };
    auto page_y = [&](double u, double t) { return cy + (u * sv + t * cu) / det; };
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) {
            const double u = u0 + (double)(i - kUprightPad) / kUprightScale;
            const double t = v0 + (double)(j - kUprightPad) / kUprightScale;
            const double x = page_x(u, t), y = page_y(u, t);
            const int xi = (int)std::floor(x), yi = (int)std::floor(y);
            if (xi < 0 || yi < 0 || xi + 1 >= rw || yi + 1 >= rh) continue;
            const double fx = x - xi, fy = y - yi;
            auto at = [&](int xx, int yy) { return (double)contrast[(size_t)yy * rw + xx]; };
            const double value = (1 - fy) * ((1 - fx) * at(xi, yi) + fx * at(xi + 1, yi)) +
                                 fy * ((1 - fx) * at(xi, yi + 1) + fx * at(xi + 1, yi + 1));
            out->pixels[(size_t)j * W + i] = (uint8_t)std::lround(value);
        }
    out->map.data = out->pixels.data();
    out->map.width = W, out->map.height = H, out->map.bpp = 1;
    out->frame.x0 = kUprightPad, out->frame.y0 = kUprightPad;
    out->frame.x1 = kUprightPad + kUprightScale * fw - 1, out->frame.y1 = kUprightPad + kUprightScale * fh - 1;
    // The turned frame's corners on the page.
    out->x0 = INT_MAX, out->y0 = INT_MAX, out->x1 = INT_MIN, out->y1 = INT_MIN;
    for (int corner = 0; corner < 4; corner++) {
        const double u = corner & 1 ? u1 : u0, t = corner & 2 ? v1 : v0;
        const int x = rx0 + (int)std::lround(page_x(u, t)), y = ry0 + (int)std::lround(page_y(u, t));
        out->x0 = std::min(out->x0, x), out->x1 = std::max(out->x1, x);
        out->y0 = std::min(out->y0, y), out->y1 = std::max(out->y1, y);
    }
    return true;
}

// On a resampled symbol noise and fading ink may break a clock track's runs, so its module
// count is fitted instead: of the accepted counts, the one whose cells alternate most clearly
// (the mean grey of each cell's dark half against its light half) on the best line near the
// edge. Returns the count, 0 when no line alternates clearly enough.
int fit_clock_track(const pixel_map* p, const char_box* v, bool top, int* line) {
    const int length = top ? v->x1 - v->x0 + 1 : v->y1 - v->y0 + 1;
    const int depth = (top ? v->y1 - v->y0 + 1 : v->x1 - v->x0 + 1) / 5;
    int best_k = 0;
    long best = 0;
    if (length < 16) return 0;  // shorter than any track of four cells
    // The grey sums along each line near the edge, so that every count reads its cells from
    // them: a big candidate on a page of texture has long lines and many counts to try.
    std::vector<std::vector<long>> sums(depth + 1, std::vector<long>(length + 1, 0));
    for (int d = 0; d <= depth; d++) {
        const int fixed = top ? v->y0 + d : v->x1 - d;
        for (int i = 0; i < length; i++)
            sums[d][i + 1] = sums[d][i] + (top ? pixel_at(p, v->x0 + i, fixed) : pixel_at(p, fixed, v->y0 + i));
    }
    for (int k = 4; 4 * k <= length && k <= 72; k++) {
        bool accepted = false;
        for (int other = 4; other <= 72 && !accepted; other++)
            accepted = top ? datamatrix_size_accepted(k, other) : datamatrix_size_accepted(other, k);
        if (!accepted) continue;
        for (int d = 0; d <= depth; d++) {
            const int fixed = top ? v->y0 + d : v->x1 - d;
            const std::vector<long>& sum = sums[d];
            long contrast = 0;
            int clear = 0;
            for (int m = 0; m < k; m++) {
                // Cell m: [a, c) dark half and [c, b) light half, read from the left (top track)
                // or from the top, light half first (right track).
                const int a = m * length / k, b = (m + 1) * length / k, c = (a + b) / 2;
                const long first = sum[c] - sum[a], second = sum[b] - sum[c];
                const long diff = top ? second / std::max(1, b - c) - first / std::max(1, c - a)
                                      : first / std::max(1, c - a) - second / std::max(1, b - c);
                contrast += diff;
                clear += diff > 32;
            }
            const long mean = contrast / k;
            if (10 * clear >= 8 * k && mean > best) best = mean, best_k = k, *line = fixed;
        }
    }
    return best_k;
}

// The finder and clock tracks of a resampled symbol: the left column and the bottom row
// nearly all dark, and fitted clock tracks of an accepted size.
bool find_resampled_symbol(const pixel_map* p, const char_box* v, clock_tracks* t) {
    auto dark_share = [&](int xa, int xb, int ya, int yb) {
        int dark = 0, n = 0;
        for (int y = ya; y <= yb; y++)
            for (int x = xa; x <= xb; x++) dark += pixel_at(p, x, y) < kUprightDark, n++;
        return 100 * dark / std::max(1, n);
    };
    if (dark_share(v->x0, v->x0, v->y0, v->y1) < 85 || dark_share(v->x0, v->x1, v->y1, v->y1) < 85) return false;
    t->f = fit_clock_track(p, v, true, &t->clock_row);
    t->g = fit_clock_track(p, v, false, &t->clock_col);
    return datamatrix_size_accepted(t->f, t->g);
}

// How well the frame's outer modules match the finder (left column and bottom row dark) and
// the clock tracks (top row dark from the left, right column dark from the bottom, every other
// module): the sum of the module means' distances from the cut, counted against a wrong colour.
long border_fit(const sampler& s) {
    const int cut = module_cut(s);
    long fit = 0;
    auto add = [&](int row, int col, bool dark) { fit += dark ? cut - s.mean(row, col) : s.mean(row, col) - cut; };
    for (int r = 0; r < s.rows; r++) {
        add(r, 0, true);
        add(r, s.cols - 1, (s.rows - 1 - r) % 2 == 0);
    }
    for (int c = 1; c < s.cols - 1; c++) {
        add(s.rows - 1, c, true);
        add(0, c, c % 2 == 0);
    }
    return fit;
}

// The frame edges found from the projections may be off by a pixel or so (blur widens ink):
// each edge is moved to where the outer modules fit the finder and clock tracks best.
void fit_frame(upright_symbol* u, const clock_tracks& t) {
    sampler s{&u->map, 0, 0, 0, 0, 2 * t.f, 2 * t.g, kUprightDark};
    auto fit_of = [&](const char_box& f) {
        s.x0 = f.x0, s.y0 = f.y0, s.w = f.x1 - f.x0 + 1, s.h = f.y1 - f.y0 + 1;
        return border_fit(s);
    };
    long best = fit_of(u->frame);
    for (int round = 0; round < 2; round++)
        for (int edge = 0; edge < 4; edge++) {
            char_box f = u->frame;
            int* side = edge == 0 ? &f.x0 : edge == 1 ? &f.x1 : edge == 2 ? &f.y0 : &f.y1;
            const int start = *side;
            for (int step = -2 * kUprightScale; step <= 2 * kUprightScale; step++) {
                *side = start + step;
                if (f.x1 - f.x0 < 2 * t.f || f.y1 - f.y0 < 2 * t.g) continue;
                const long fit = fit_of(f);
                if (fit > best) best = fit, u->frame = f;
            }
        }
}

// Reads a turned or unevenly inked symbol around box v into v's element, when the check
// codewords accept the reading; v's frame then covers the turned symbol. The finder's edges
// may be off by a pixel or two after resampling: frames moved in by up to two page pixels at
// the finder's sides are tried, each fitted to the modules.
bool read_resampled_symbol(ocr_job* job, char_box* v, long* area_left) {
    upright_symbol u;
    if (!straighten_symbol(&job->page, v, area_left, &u)) return false;
    const char_box base = u.frame;
    for (int left = 0; left <= 2 * kUprightScale; left++)
        for (int bottom = 0; bottom <= 2 * kUprightScale; bottom++) {
            clock_tracks t;
            u.frame = base;
            u.frame.x0 += left, u.frame.y1 -= bottom;
            if (!find_resampled_symbol(&u.map, &u.frame, &t)) continue;
            fit_frame(&u, t);
            if (!read_symbol(job, &u.map, &u.frame, kUprightDark, true, true, v, t)) continue;
            v->x0 = std::min(v->x0, u.x0), v->y0 = std::min(v->y0, u.y0);
            v->x1 = std::max(v->x1, u.x1), v->y1 = std::max(v->y1, u.y1);
            return true;
        }
    return false;
}

int remove_boxes_inside(ocr_job* job, const char_box* v) {
    int removed = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b == v || !is_unclassified(b)) continue;
        if (b->x0 >= v->x0 && b->x1 <= v->x1 && b->y0 >= v->y0 && b->y1 <= v->y1) {
            list_remove(&job->boxes, b);
            box_free(b);
            removed++;
        }
    }
    return removed;
}

}  // namespace

int datamatrix_regions(int clock_count) {
    return clock_count < 16 ? 1 : clock_count < 32 ? 2 : clock_count < 60 ? 4 : 6;
}

bool looks_like_datamatrix(const pixel_map* page, const char_box* box, int cs) {
    clock_tracks t;
    return find_symbol(page, box, cs, &t);
}

int find_datamatrix_frames(ocr_job* job, datamatrix_frames* out) {
    out->count = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (out->count == kMaxDatamatrixFrames) break;
        if (!is_unclassified(b) || b->x1 - b->x0 < 7 || b->y1 - b->y0 < 7) continue;
        if (!b->image || !looks_like_datamatrix(b->image, b, job->options.cs)) continue;
        int* f = out->frame[out->count++];
        f[0] = b->x0, f[1] = b->y0, f[2] = b->x1, f[3] = b->y1;
    }
    return out->count;
}

bool datamatrix_frames_cover(const datamatrix_frames* frames, const char_box* b) {
    for (int i = 0; i < frames->count; i++) {
        const int* f = frames->frame[i];
        if (b->x0 >= f[0] && b->y0 >= f[1] && b->x1 <= f[2] && b->y1 <= f[3]) return true;
    }
    return false;
}

bool datamatrix_size_accepted(int f, int g) {
    if (f == g) {
        return (f >= 5 && f <= 13) || (f >= 16 && f <= 26 && f % 2 == 0) || (f >= 32 && f <= 52 && f % 4 == 0) ||
               (f >= 60 && f <= 72 && f % 6 == 0);
    }
    const int rect[6][2] = {{4, 9}, {4, 16}, {6, 13}, {6, 18}, {8, 18}, {8, 24}};  // (G, F)
    for (const auto& r : rect)
        if (g == r[0] && f == r[1]) return true;
    return false;
}

int read_datamatrix_codewords(const uint8_t* grid, int nrow, int ncol, uint8_t* out, datamatrix_trace* trace) {
    if (nrow <= 0 || ncol <= 0) return 0;
    const size_t cells = (size_t)nrow * ncol;
    int* owner = (int*)calloc(cells, sizeof(int));
    uint8_t* bit = (uint8_t*)calloc(cells, 1);
    if (!owner || !bit) {
        free(owner), free(bit);
        return 0;
    }
    placement p{nrow, ncol, owner, bit, trace, 0};
    run_placement(&p);
    memset(out, 0, p.count);
    for (size_t i = 0; i < cells; i++)
        if (owner[i] && grid[i]) out[owner[i] - 1] |= bit[i];
    free(owner), free(bit);
    return p.count;
}

bool append_datamatrix_codeword(char* text, int* pos, int capacity, int codeword) {
    char piece[16];
    if (codeword >= 33 && codeword <= 128) {
        const int c = codeword - 1;
        snprintf(piece, sizeof piece, "%s",
                 c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : "");
        if (!piece[0]) piece[0] = (char)c, piece[1] = 0;
    } else if (codeword >= 130 && codeword <= 229) {
        snprintf(piece, sizeof piece, "%02d", codeword - 130);
    } else {
        snprintf(piece, sizeof piece, "&#%d;", codeword);
    }
    const int len = (int)strlen(piece);
    if (*pos + len + kTailRoom > capacity) return false;
    memcpy(text + *pos, piece, len + 1);
    *pos += len;
    return true;
}

void detect_datamatrix(ocr_job* job) {
    const int verbose = job->options.verbose, cs = job->options.cs;
    const pixel_map* page = &job->page;
    long straighten_area_left = (long)kStraightenPages * page->width * page->height;
    if (verbose) diag("# barcode.c detect_barcode search datamatrix ");
    for_each_data(&job->boxes, char_box, v) {
        clock_tracks t;
        if (!is_unclassified(v)) continue;
        // The straight reading on the page's threshold first; a turned or unevenly inked symbol
        // (or one whose reading the check codewords reject) is resampled upright. Failing both,
        // a straight symbol still shows its codewords as read.
        const bool straight = find_symbol(page, v, cs, &t);
        bool done = straight && read_symbol(job, page, v, cs, false, true, v, t);
        if (!done && (straight || may_be_turned_symbol(page, v, cs)))
            done = read_resampled_symbol(job, v, &straighten_area_left);
        if (!done && straight) done = read_symbol(job, page, v, cs, false, false, v, t);
        if (!done) continue;
        const int removed = remove_boxes_inside(job, v);
        if (verbose) diag("\n# ... removed boxes: %d", removed);
    }
    if (verbose) diag("\n# ... boxes %d nC %d\n", job->boxes.n, job->numC);
}
