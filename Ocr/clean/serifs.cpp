// Melted serifs: neighbouring serif glyphs whose serifs ran together at the top or bottom
// row are cut apart there, and split when a clear way runs between them.
#include <initializer_list>

#include "Ocr/clean/clean.h"
#include "Ocr/diag.h"
#include "Ocr/progress.h"

namespace {

bool dark_at(const pixel_map* p, int x, int y, int cs) {
    return pixel_at(p, x, y) < cs;
}

// An empty range counts as clear. cut_serifs can ask for one: when b->m3 lies above the middle
// row, the far part from u to base holds no rows at all.
bool column_clear(const pixel_map* p, int x, int ya, int yb, int cs) {
    if (ya > yb) return true;
    return !(area_colours(x, x, ya, yb, p, cs, 1) & 1);
}

// One edge of the box: the top row walked downward (dir +1) or the bottom row upward (-1).
struct edge {
    int row;      // y0 or y1
    int dir;      // +1 down from the top, -1 up from the bottom
    int run_dir;  // RUN_DOWN or RUN_UP: into the box
};

struct serif_counts {
    int corrected = 0, new_boxes = 0;
};

// Walks the serif runs along one edge of b and cuts (and splits) where glyphs melted together.
void cut_serifs(ocr_job* job, char_box* b, const edge& e, serif_counts* n) {
    pixel_map* p = b->image;
    const int cs = job->options.cs, verbose = job->options.verbose;
    // h is the row difference, one less than the height. A box on rows 0 to 31 gives h = 31,
    // margin o = 1, cut depth r = 4, middle row u = 15 and half height v = 16.
    const int h = b->y1 - b->y0, o = (h + 1) / 32, r = (h + 5) / 8, u = (b->y0 + b->y1) / 2, v = (h + 1) / 2;
    const bool upper = e.dir > 0;
    int x = b->x0;
    while (x <= b->x1) {
        int j0 = x;
        while (j0 <= b->x1 && !dark_at(p, j0, e.row, cs)) j0++;
        if (j0 > b->x1) break;
        const int len_a = run_length(p, j0, e.row, b->x1 - j0 + 1, cs, 1, RUN_RIGHT);
        const int len_b = run_length(p, j0, e.row + e.dir, b->x1 - j0 + 1, cs, 1, RUN_RIGHT);
        // The longer run of the edge row and its neighbour counts, so a ragged edge row does not
        // end the serif too early.
        const int len = len_a > len_b ? len_a : len_b, j1 = j0 + len;  // j1: first column after the run
        x = j1 > j0 ? j1 : j0 + 1;
        int thin = 0, depth_sum = 0;
        for (int c = j0; c < j1; c++) {
            const int light = run_length(p, c, e.row, h + 1, cs, 0, e.run_dir);
            // With h = 31, a column that starts with four or more light rows ends the scan, as the
            // glyph no longer reaches the edge there. Columns whose light and dark rows together
            // make three or fewer are bare serif; stem columns run deeper and stay out of the
            // mean.
            if (8 * light > h) break;
            const int dark = run_length(p, c, e.row + e.dir * light, h + 1, cs, 1, e.run_dir);
            if (8 * (light + dark) < h) {
                thin++;
                depth_sum += light + dark;
            }
        }
        if (thin > 0) {
            // The mean is rounded up so that the probe row lands past the bar: depths 2, 3 and 3
            // give (8 + 2) / 3 = 3, and with o = 1 the row is four steps in from the edge.
            const int depth = (depth_sum + thin - 1) / thin;
            const int row = e.row + e.dir * (o + depth);
            if (verbose) {
                if (upper)
                    diag("\n#  upper serif x0,y0,j1-x0+x,y-y0 %4d %4d %2d+%2d %2d", b->x0, b->y0, j0 - b->x0,
                         len, row - b->y0);
                else
                    diag("\n#  lower serif x0,y0,j1-x0+x,y1-y %4d %4d %2d+%2d %2d", b->x0, b->y0, j0 - b->x0,
                         len, b->y1 - row);
            }
            // The first serif must overhang its stem on the left, hence light at j0, and at least
            // two crossings are needed to have two stems.
            if (!dark_at(p, j0, row, cs) && count_crossings(j0, j1 - 1, row, row, p, cs) >= 2) {
                if (verbose) diag(" ok1");
                // The cut: middle of the first light gap of two or more after the first stem.
                int k = j0 + run_length(p, j0, row, len, cs, 0, RUN_RIGHT);
                k += run_length(p, k, row, j1 - k, cs, 1, RUN_RIGHT);
                int gap = 0;
                while (k < j1) {
                    gap = run_length(p, k, row, j1 - k, cs, 0, RUN_RIGHT);
                    // A one-pixel gap is stepped over together with the ink behind it. If no wide
                    // gap turns up, k ends at j1 with gap 0, and second_stem below is false.
                    if (gap >= 2) break;
                    k += gap;
                    k += run_length(p, k, row, j1 - k, cs, 1, RUN_RIGHT);
                    gap = 0;
                }
                // A gap of 4 starting at column 20 puts the cut at 21, a gap of 5 at 22.
                const int cut = k + (gap - 1) / 2;
                const int stem2 =
                    k + gap < j1 ? run_length(p, k + gap, row, j1 - k - gap, cs, 1, RUN_RIGHT) : 0;
                const int after = k + gap + stem2;
                // The second stem must also have at least two light columns to its right within
                // the run, the overhang of its own serif.
                const bool second_stem = gap >= 2 && stem2 > 0 && after < j1 &&
                                         run_length(p, after, row, j1 - after, cs, 0, RUN_RIGHT) > 1;
                if (second_stem && len > 5) {
                    // Thin columns satisfy 8 * depth < h, so r rows reach at least as deep as any
                    // of them.
                    for (int i = 0; i < r; i++) put_pixel_bits(p, cut, e.row + e.dir * i, 255, 192);
                    n->corrected++;
                    if (verbose) {
                        diag("\n");
                        dump_box(job, b);
                        diag("# melted serifs corrected on %d %d j1=%d j3=%d", cut - b->x0, e.row - b->y0,
                             j0 - b->x0, j1 - b->x0);
                    }
                    // A clear way from the far side: light across the middle row to the cut.
                    int base;
                    // The base moves up to m3 when the middle between m3 and m4 lies above the box
                    // bottom. With m3 = 40 and m4 = 50, y1 = 48 gives base 40 (90 < 96), while y1
                    // = 42 keeps the bottom row.
                    if (upper)
                        base = (b->y0 < b->m3 && b->m3 + b->m4 < 2 * b->y1) ? b->m3 : b->y1;
                    else
                        base = b->y0;
                    const int span = upper ? base - b->y0 : b->y1 - base;
                    const int far_dir = upper ? RUN_UP : RUN_DOWN;
                    int a = 0;
                    bool found = false;
                    // Columns are tried outwards from the cut, left before right at each distance.
                    // One fits if it is light from the base for more than half the height and the
                    // middle row is light from the cut towards it. If none fits, a stays 0 and the
                    // cut column itself is tested below.
                    for (int l = 0; l < (b->x1 - b->x0 + 4) / 8 && !found; l++) {
                        for (int side : {-1, 1}) {
                            const int cx = cut + side * l;
                            if (run_length(p, cx, base, span, cs, 0, far_dir) <= v) continue;
                            if (run_length(p, cut, u, l, cs, 0, side < 0 ? RUN_LEFT : RUN_RIGHT) < l)
                                continue;
                            a = side * l;
                            found = true;
                            break;
                        }
                    }
                    // This has to come after the cut, since the serif bar would otherwise block
                    // the column at the edge.
                    const bool near_clear =
                        upper ? column_clear(p, cut, b->y0, u, cs) : column_clear(p, cut, u, b->y1, cs);
                    const bool far_clear =
                        upper ? column_clear(p, cut + a, u, base, cs) : column_clear(p, cut + a, base, u, cs);
                    if (near_clear && far_clear && cut > b->x0 && cut < b->x1) {
                        const bool ok = upper ? split_box(job, b, cut, cut + 1) != nullptr
                                              : split_box(job, b, cut, cut) != nullptr;
                        if (ok) {
                            if (verbose) diag(" => splitted");
                            n->new_boxes++;
                            // x was measured on the frame before the split, so the walk starts
                            // again at b's left edge.
                            x = b->x0;
                        }
                    }
                }
            }
        }
        // At most five columns are left here, and a cut needs a run longer than five.
        if (x >= b->x1 - 4) break;
    }
}

}  // namespace

int remove_melted_serifs(ocr_job* job) {
    const int verbose = job->options.verbose;
    progress_counter* pc = progress_counter_new("remove_melted_serifs", job->boxes.n);
    if (verbose) diag("# searching melted serifs ...");
    serif_counts n;
    int done = 0;
    for_each_data(&job->boxes, char_box, b) {
        progress_step(done++, pc);
        if (b->c != UNKNOWN || !b->image) continue;
        // Both rows are taken before the first walk, because that walk may split b.
        const int y0 = b->y0, y1 = b->y1;
        cut_serifs(job, b, edge{y0, 1, RUN_DOWN}, &n);
        cut_serifs(job, b, edge{y1, -1, RUN_UP}, &n);
    }
    progress_counter_free(pc);
    if (verbose) diag(" %3d cluster corrected, %d new boxes\n", n.corrected, n.new_boxes);
    return 0;
}
