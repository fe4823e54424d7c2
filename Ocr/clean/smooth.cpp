// Smoothing of big characters: flips border pixels that stick out of, or into, a thick stroke.
#include "Ocr/clean/clean.h"
#include "Ocr/barcode/datamatrix.h"
#include "Ocr/diag.h"

namespace {

// Ring directions: left, upper-left, up, upper-right, right, lower-right, down, lower-left.
const int kRingX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kRingY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// On a ring of eight colours: the first run of `colour` (one that follows the other colour),
// its length and the length of the other colour's run after it.
void ring_runs(const bool* ring, bool colour, int* own, int* other) {
    int start = -1;
    for (int i = 0; i < 8; i++)
        if (ring[i] == colour && ring[(i + 7) % 8] != colour) {
            start = i;
            break;
        }
    if (start < 0) {  // one colour all round
        *own = ring[0] == colour ? 8 : 0;
        *other = 8 - *own;
        return;
    }
    int i = 0;
    while (i < 8 && ring[(start + i) % 8] == colour) i++;
    *own = i;
    int j = 0;
    while (i + j < 8 && ring[(start + i + j) % 8] != colour) j++;
    *other = j;
}

// Which of the rules below a ring pattern meets (bit i: ring pixel i has the centre's colour);
// worked out once for all 256 patterns, since every pixel of every big glyph asks.
struct ring_rule {
    int own_max, other_min;
    bool inner;
};
constexpr ring_rule kInnerRing = {3, 4, true};    // step 1: a pixel sticking out of its colour
constexpr ring_rule kOuterRing = {2, 2, false};   // step 2: ... next to a stroke of the other one

struct ring_table {
    bool fits[256];
    explicit ring_table(const ring_rule& r) {
        for (int pattern = 0; pattern < 256; pattern++) {
            bool ring[8];
            for (int i = 0; i < 8; i++) ring[i] = (pattern >> i) & 1;
            int own, other;
            ring_runs(ring, true, &own, &other);
            fits[pattern] = r.inner ? own <= r.own_max && other > r.other_min : own > r.own_max && other > r.other_min;
        }
    }
};

int ring_pattern(const pixel_map* p, int x, int y, int step, int cs, bool dark) {
    int pattern = 0;
    if (x >= step && y >= step && x + step < p->width && y + step < p->height) {  // no bounds to check
        const uint8_t* centre = p->data + (long)y * p->width + x;
        for (int i = 0; i < 8; i++)
            pattern |= int(((centre[step * (kRingY[i] * (long)p->width + kRingX[i])] & ~7) < cs) == dark) << i;
        return pattern;
    }
    for (int i = 0; i < 8; i++)
        pattern |= int((pixel_at(p, x + step * kRingX[i], y + step * kRingY[i]) < cs) == dark) << i;
    return pattern;
}

}  // namespace

int smooth_big_chars(ocr_job* job) {
    const int cs = job->options.cs;
    const bool verbose = job->options.verbose != 0;
    if (verbose) diag("# smooth big chars 7x16 cs=%d", cs);
    int changes = 0, smoothed = 0, boxes = 0;
    static const ring_table inner(kInnerRing), outer(kOuterRing);
    datamatrix_frames symbols;
    find_datamatrix_frames(job, &symbols);
    for_each_data(&job->boxes, char_box, b) {
        boxes++;
        if (b->c == PICTURE || !b->image || b->x1 - b->x0 + 1 < 7 || b->y1 - b->y0 + 1 < 16) continue;
        if (stroke_width(b, cs) <= 2) continue;
        if (datamatrix_frames_cover(&symbols, b)) continue;  // modules are not strokes
        pixel_map* p = b->image;
        const int before = changes;
        for (int y = b->y0; y <= b->y1; y++)
            for (int x = b->x0; x <= b->x1; x++) {
                const bool dark = pixel_at(p, x, y) < cs;
                // A run of five or more ring pixels of the other colour holds two of the four
                // straight neighbours: most pixels, inside a stroke or the paper, fail here.
                const int straight = ((pixel_at(p, x - 1, y) < cs) != dark) + ((pixel_at(p, x + 1, y) < cs) != dark) +
                                     ((pixel_at(p, x, y - 1) < cs) != dark) + ((pixel_at(p, x, y + 1) < cs) != dark);
                if (straight < 2) continue;
                if (!inner.fits[ring_pattern(p, x, y, 1, cs, dark)]) continue;
                if (!outer.fits[ring_pattern(p, x, y, 2, cs, dark)]) continue;
                const int grey = dark ? ((cs | 32) & ~7) : ((cs / 2) & ~7);
                put_pixel_bits(p, x, y, 7, grey);
                changes++;
            }
        if (changes > before) smoothed++;
    }
    if (verbose) diag(" ... %3d changes in %d of %d\n", changes, smoothed, boxes);
    return 0;
}
