// Data Matrix ECC200: finding symbols by their L-shaped finder and clock tracks, sampling the
// module grid and reading the codewords in the standard placement order.
#include "Ocr/datamatrix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"

namespace {

const char kElementHead[] = "<barcode type=\"datamatrix ecc200\" rawcode=\"";
const char kElementTail[] = "\" />";
constexpr int kHeadLength = sizeof kElementHead - 1;  // 43: the text starts here
constexpr int kTailRoom = sizeof kElementTail;         // closing quote, " />" and the end byte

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
struct sampler {
    const pixel_map* p;
    int x0, y0, w, h, cols, rows, cs;
    bool dark(int row, int col) const {
        const int xa = x0 + (int)((long)col * w / cols), xb = x0 + (int)((long)(col + 1) * w / cols);
        const int ya = y0 + (int)((long)row * h / rows), yb = y0 + (int)((long)(row + 1) * h / rows);
        const int mx = (xb - xa) / 4, my = (yb - ya) / 4;
        int ink = 0, n = 0;
        for (int y = ya + my; y < yb - my; y++)
            for (int x = xa + mx; x < xb - mx; x++) ink += pixel_at(p, x, y) < cs, n++;
        if (2 * ink != n) return 2 * ink > n;
        const long cx = x0 + ((2L * col + 1) * w) / (2L * cols), cy = y0 + ((2L * row + 1) * h) / (2L * rows);
        return pixel_at(p, (int)cx, (int)cy) < cs;
    }
};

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

// Reads the symbol in box v into its element; false when memory is short (message printed).
bool read_symbol(ocr_job* job, char_box* v, const clock_tracks& t) {
    const int verbose = job->options.verbose, cs = job->options.cs;
    const int across = datamatrix_regions(t.f), down = datamatrix_regions(t.g);
    const int ncol = 2 * (t.f - across), nrow = 2 * (t.g - down);
    const int rx = 2 * t.f / across, ry = 2 * t.g / down;
    const sampler s{&job->page, v->x0, v->y0, v->x1 - v->x0 + 1, v->y1 - v->y0 + 1, 2 * t.f, 2 * t.g, cs};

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

    v->c = PICTURE;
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
    setas(v, text, 99);
    free(text), free(codewords), free(trace), free(grid);
    return true;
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
    if (verbose) diag("# barcode.c detect_barcode search datamatrix ");
    for_each_data(&job->boxes, char_box, v) {
        clock_tracks t;
        if (!is_unclassified(v) || !find_symbol(page, v, cs, &t)) continue;
        if (!read_symbol(job, v, t)) continue;
        const int removed = remove_boxes_inside(job, v);
        if (verbose) diag("\n# ... removed boxes: %d", removed);
    }
    if (verbose) diag("\n# ... boxes %d nC %d\n", job->boxes.n, job->numC);
}
