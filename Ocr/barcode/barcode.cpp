// Finding rows of bars among the boxes and reading their element widths.
#include "Ocr/barcode/barcode.h"

#include <cstdlib>
#include <cstring>

#include "Ocr/box.h"
#include "Ocr/barcode/datamatrix.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"

namespace {

const char kUnknownBarcode[] = "<barcode type=\"unknown\" />";

bool is_unclassified(const char_box* b) { return b->c == UNKNOWN || b->c == PICTURE; }

bool inside_page(const char_box* b, const pixel_map* p) {
    return b->x0 >= 0 && b->y0 >= 0 && b->x1 < p->width && b->y1 < p->height && b->x0 <= b->x1 && b->y0 <= b->y1;
}

// Dark width of the box along its middle row: its width less the light margins.
int bar_thickness(const char_box* b, const pixel_map* p, int cs) {
    const int ym = (b->y0 + b->y1) / 2, len = b->x1 - b->x0;
    return b->x1 - b->x0 + 1 - run_length(p, b->x0, ym, len, cs, 0, RUN_RIGHT) -
           run_length(p, b->x1, ym, len, cs, 0, RUN_LEFT);
}

bool rows_match(int y0, int y1, int top, int bottom, int h0) {
    return abs(y0 - top) < h0 / 16 + 4 && abs(y1 - bottom) < h0 / 2;
}

// The row of bars that grows around one start bar.
struct bar_row {
    int left, right, top, bottom;
    int left_y0, left_y1, right_y0, right_y1;  // rows of the outermost bars
    int unit, h0, bars;
};

// One pass over the boxes; returns the number of bars added.
int add_bars(ocr_job* job, const char_box* u, int t, bar_row* r) {
    const pixel_map* page = &job->page;
    int added = 0;
    for_each_data(&job->boxes, char_box, f) {
        if (f == u || !is_unclassified(f) || !inside_page(f, page)) continue;
        const int fh = f->y1 - f->y0;
        if (fh < 20 || 4 * t >= fh || f->x1 - f->x0 >= 4 * r->h0) continue;
        const bool matches = rows_match(f->y0, f->y1, r->top, r->bottom, r->h0) ||
                             (rows_match(f->y0, f->y1, r->left_y0, r->left_y1, r->h0) && f->x0 <= r->left) ||
                             (rows_match(f->y0, f->y1, r->right_y0, r->right_y1, r->h0) && f->x0 >= r->right);
        if (!matches) continue;
        if (f->x0 <= r->left - 12 * r->unit || f->x1 >= r->right + 12 * r->unit) continue;
        if (f->x0 <= r->left - r->h0 / 2 || f->x1 >= r->right + r->h0 / 2) continue;
        if (f->x0 >= r->left && f->x1 <= r->right) continue;
        if (f->x0 < r->left) r->left = f->x0, r->left_y0 = f->y0, r->left_y1 = f->y1;
        if (f->x1 > r->right) r->right = f->x1, r->right_y0 = f->y0, r->right_y1 = f->y1;
        if (3 * (r->bottom - r->top) < 4 * fh) {
            if (f->y0 > r->top) r->top = f->y0;
            if (f->y1 < r->bottom) r->bottom = f->y1;
        }
        r->bars++;
        added++;
    }
    return added;
}

// Frees the bars now covered by the barcode box u; returns how many.
int remove_merged_bars(ocr_job* job, const char_box* u, const bar_row& r) {
    int removed = 0;
    for_each_data(&job->boxes, char_box, f) {
        if (f == u || !is_unclassified(f)) continue;
        if (abs(f->y0 - r.top) < r.h0 / 16 + 4 && abs(f->y1 - r.bottom) < r.h0 / 2 && f->x1 <= r.right &&
            f->x0 >= r.left) {
            list_remove(&job->boxes, f);
            box_free(f);
            removed++;
        }
    }
    return removed;
}

// The decoders in their order, each only while no earlier one gave a result and n fits.
char* run_decoders(const int* widths, int n, int w) {
    char* text = nullptr;
    if ((n - 1) % 3 == 0 && n >= 10 && w >= (11 * n - 11) / 3 + 2) text = decode_code128(widths, n);
    if (!text && n % 2 == 0 && n > 7 && (n - 6) / 2 >= 0 && ((n - 6) / 2) % 2 == 0 && w >= (7 * n - 42) / 2 + 11)
        text = decode_ean_upc(widths, n);
    if (!text && (n == 7 || n == 16)) text = decode_ean_addon(widths, n);
    if (!text && n % 5 == 0 && n > 14) text = decode_code39(widths, n);
    if (!text && n % 5 == 4 && n > 3) text = decode_interleaved25(widths, n);
    if (!text && n % 4 == 0 && n > 3) text = decode_codabar(widths, n);
    return text;
}

}  // namespace

int detect_barcode(ocr_job* job) {
    const int verbose = job->options.verbose, cs = job->options.cs;
    const pixel_map* page = &job->page;
    if (verbose) diag("# barcode.c detect_barcode ");
    for_each_data(&job->boxes, char_box, u) {
        if (!is_unclassified(u) || !inside_page(u, page)) continue;
        const int t = bar_thickness(u, page, cs);
        if (u->y1 - u->y0 <= 19 || 8 * t >= u->y1 - u->y0) continue;
        bar_row r{u->x0, u->x1, u->y0, u->y1, u->y0, u->y1, u->y0, u->y1, u->x1 - u->x0 + 2, u->y1 - u->y0 + 1, 1};
        while (add_bars(job, u, t, &r) > 0) {
        }
        if (r.bars <= 5) continue;

        u->x0 = r.left, u->x1 = r.right, u->y0 = r.top, u->y1 = r.bottom;
        u->c = PICTURE;
        if (verbose) {
            const int ym = (r.top + r.bottom) / 2;
            const int crossed = count_crossings(r.left, r.right, ym, ym, page, cs);
            diag("\n# barcode at %3d %3d size %3d %3d nbars %d (%d)", r.left, r.top, r.right - r.left + 1,
                 r.bottom - r.top + 1, crossed, r.bars);
            if (crossed != r.bars) diag("\n# ... trouble: num_found_bars != num_cross");
        }
        char* text = decode_barcode(u, cs);
        if (verbose) diag("\n# ... decoded as: %s", text ? text : kUnknownBarcode);
        clear_candidates(u);  // the element is the box's only reading
        setas(job, u, text ? text : kUnknownBarcode, 99);
        free(text);
        const int removed = remove_merged_bars(job, u, r);
        if (verbose) diag("\n# ... removed boxes: %d", removed);
    }
    find_missing_addons(job);
    if (verbose) diag("\n# ... boxes %d nC %d\n", job->boxes.n, job->numC);
    detect_datamatrix(job);
    return 0;
}

namespace {

// The decoders over the runs of ink below cs along row ym from x0 to x1; malloc'ed XML or null.
char* read_row(const pixel_map* p, int x0, int x1, int ym, int cs) {
    const int n = count_crossings(x0, x1, ym, ym, p, cs);
    const int w = x1 - x0 + 1;
    if (diag_verbose()) diag("\n# ... detect bars=%3d w=%4d", n, w);
    if (n <= 0) return nullptr;
    int* widths = (int*)malloc(sizeof(int) * 2 * (size_t)n);
    if (!widths) return nullptr;

    // Start at the left end of the bar that covers x0, or at the first bar right of it.
    int x = x0;
    if (pixel_at(p, x, ym) < cs) {
        while (x > x0 - 8 && pixel_at(p, x - 1, ym) < cs) x--;
    } else {
        x += run_length(p, x, ym, w, cs, 0, RUN_RIGHT);
    }
    for (int i = 0; i < 2 * n; i++) {
        const int remaining = x1 - x + 1;
        const int len = remaining > 0 ? run_length(p, x, ym, remaining, cs, i % 2 == 0 ? 1 : 0, RUN_RIGHT) : 0;
        widths[i] = len;
        x += len;
    }
    widths[2 * n - 1] = 0;
    char* text = run_decoders(widths, n, w);
    free(widths);
    return text;
}

// Does the reading carry a check that failed? EAN/UPC and Code 128 name the remainder of
// their check, which is 0 when it holds.
bool check_fails(const char* text) {
    if (!strstr(text, "type=\"UPC\"") && !strstr(text, "type=\"128\"")) return false;
    const char* crc = strstr(text, " crc=\"");
    return crc && strncmp(crc + 6, "0\"", 2) != 0;
}

// Halfway between the darkest and the lightest grey of row ym from x0 to x1.
int middle_grey(const pixel_map* p, int x0, int x1, int ym) {
    int lo = 255, hi = 0;
    for (int x = x0; x <= x1; x++) {
        const int g = pixel_at(p, x, ym);
        lo = g < lo ? g : lo;
        hi = g > hi ? g : hi;
    }
    return (lo + hi + 1) / 2;
}

}  // namespace

char* decode_barcode(char_box* box, int cs) {
    const pixel_map* p = box->image;
    if (!p || !p->data) return nullptr;
    const int x0 = box->x0, x1 = box->x1, ym = (box->y0 + box->y1) / 2;
    const int n = count_crossings(x0, x1, ym, ym, p, cs);
    if (n <= 0) return nullptr;
    char* text = read_row(p, x0, x1, ym, cs);
    if (!text) {
        // A blur may have filled narrow spaces below the threshold: read the grey extremes.
        int bars = 0;
        int* widths = edge_widths(p, x0, x1, ym, &bars);
        if (widths && bars != n) {
            if (diag_verbose()) diag("\n# ... grey profile bars=%3d", bars);
            text = run_decoders(widths, bars, kEdgeScale * (x1 - x0 + 1));
        }
        free(widths);
    }
    if (text && check_fails(text)) {
        // Blurred narrow elements stay between the extremes of their wide neighbours, which
        // skews the edges found there; the row's own middle grey splits them evenly.
        const int level = middle_grey(p, x0, x1, ym);
        char* again = level != cs ? read_row(p, x0, x1, ym, level) : nullptr;
        if (again && !check_fails(again)) {
            if (diag_verbose()) diag("\n# ... read again at grey %d", level);
            free(text);
            text = again;
        } else {
            free(again);
        }
    }
    return text;
}
