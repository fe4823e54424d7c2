// Page rotation from pairs of neighbouring characters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/layout/detect.h"
#include "Ocr/diag.h"

namespace {

// What the partner search needs of a box, kept together for a fast scan.
struct box_ref {
    int index;  // position in the box list, for "first of equal distances"
    int cx, cy;
    int x0, x1, y0, y1;
};

// 1024 * sin^2 of the angle between (u, v) and (X, Y).
int deviation(long u, long v, long X, long Y) {
    // Computed in double because products of squared lengths can outgrow an integer. A result of
    // 256 means sin^2 = 1/4, an angle of 30 degrees.
    const double cross = (double)u * Y - (double)v * X;
    const double norms = ((double)u * u + (double)v * v) * ((double)X * X + (double)Y * Y);
    return norms > 0 ? (int)(1024.0 * cross * cross / norms) : 0;
}

// Boxes bucketed by the cell of their centre, each cell in list order.
struct centre_grid {
    static constexpr int kCell = 16;
    int columns = 0, rows = 0;
    std::vector<std::vector<int>> cells;
    centre_grid(const std::vector<box_ref>& boxes, int width, int height) {
        columns = width / kCell + 1;
        rows = height / kCell + 1;
        cells.resize((size_t)columns * rows);
        for (size_t i = 0; i < boxes.size(); i++) cells[cell(boxes[i].cx, boxes[i].cy)].push_back((int)i);
    }
    size_t cell(int x, int y) const {
        // Clamping puts centres outside the page into a border cell instead of indexing past the
        // vector.
        const int cx = std::clamp(x / kCell, 0, columns - 1), cy = std::clamp(y / kCell, 0, rows - 1);
        return (size_t)cy * columns + cx;
    }
};

}  // namespace

// Pairs each box with its nearest similar neighbour to the right and averages the vectors, in up
// to four passes. The first pass takes any direction; later ones accept partners whose deviation
// from the previous mean stays within limit, which is then set to the mean deviation of the pairs
// used.
int estimate_rotation(ocr_job* job) {
    std::vector<box_ref> boxes;
    int index = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c != PICTURE)
            boxes.push_back({index, (b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2, b->x0, b->x1, b->y0, b->y1});
        // Pictures are counted too, so index stays the position in the full list.
        index++;
    }
    const centre_grid grid(boxes, job->page.width, job->page.height);
    const long page_bound = (long)job->page.width * job->page.width + (long)job->page.height * job->page.height;
    long X = 1024, Y = 0;
    int limit = 256;
    for (int pass = 0; pass < 4; pass++) {
        long long sum_x = 0, sum_y = 0, sum_dev = 0;
        int pairs = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            const box_ref& B = boxes[i];
            const int hB = B.y1 - B.y0, wB = B.x1 - B.x0;
            if (hB <= 3) continue;
            // A partner is at most (5 wB + 18) / 2 wide, so |u| <= 2 s and |v| <= s stay inside.
            const long s_max = wB + (5L * wB + 18) / 2 + 2;
            // Partners have their centre at or right of B's, so the window starts at B's own cell.
            const int gx0 = std::max(B.cx, 0) / centre_grid::kCell;
            const int gx1 = (int)std::min<long>(B.cx + 2 * s_max, job->page.width - 1) / centre_grid::kCell;
            const int gy0 = (int)std::max<long>(B.cy - s_max, 0) / centre_grid::kCell;
            const int gy1 = (int)std::min<long>(B.cy + s_max, job->page.height - 1) / centre_grid::kCell;
            const box_ref* best = nullptr;
            long best_d = page_bound;
            for (int gy = gy0; gy <= gy1 && gy < grid.rows; gy++)
                for (int gx = gx0; gx <= gx1 && gx < grid.columns; gx++)
                    for (int j : grid.cells[(size_t)gy * grid.columns + gx]) {
                        if ((size_t)j == i) continue;
                        const box_ref& N = boxes[j];
                        if (N.cx < B.cx) continue;
                        const long u = N.cx - B.cx, v = N.cy - B.cy;
                        const int hN = N.y1 - N.y0, wN = N.x1 - N.x0;
                        // Keeps pairs of similar size: next to hB=30, hN must be at least 17. The
                        // next line does the same for widths, where wB=10 allows wN up to 34.
                        if (3 * hN + 12 < 2 * hB + 2 || 3 * hB + 12 < 2 * hN + 2) continue;
                        if (5 * wB + 20 < 2 * wN + 2 || 5 * wN + 20 < 2 * wB + 2) continue;
                        // A centre inside B belongs to a nested shape, not to the next character.
                        if (N.cx >= B.x0 + 1 && N.cx <= B.x1 - 1 && N.cy >= B.y0 + 1 && N.cy <= B.y1 - 1) continue;
                        const long s = wB + wN + 2;
                        if (2 * s < labs(u) || s < labs(v) || u * u + v * v < 9) continue;
                        if (pass > 0 && deviation(u, v, X, Y) > limit) continue;
                        const long d = u * u + v * v;
                        // Cells are not visited in list order, so ties are settled by index; the
                        // choice would otherwise depend on the grid.
                        if (d < best_d || (d == best_d && best && N.index < best->index)) {
                            best_d = d;
                            best = &N;
                        }
                    }
            if (!best) continue;
            const box_ref& N = *best;
            const long u = N.cx - B.cx;
            long vd = N.cy - B.cy;
            const int hN = N.y1 - N.y0;
            // Near level, centres of unequal glyphs mislead. For B at rows 100 to 120 and N at 90
            // to 120 the centres differ by -5 but the bottoms by 0, and the smallest offset is
            // used.
            if (pass > 0 && labs(Y) * 16 < X && abs(hN - hB) > hB / 8) {
                const long bottoms = N.y1 - B.y1, tops = N.y0 - B.y0;
                if (labs(bottoms) < labs(vd)) vd = bottoms;
                if (labs(tops) < labs(vd)) vd = tops;
            }
            if (labs(u) > 3) {
                // The factor 1024 keeps the fraction of a pixel through the integer division by
                // pairs.
                sum_x += u * 1024;
                sum_y += vd * 1024;
                pairs++;
                if (pass > 0) sum_dev += deviation(u, vd, X, Y);
            }
        }
        // Keeps the direction of the previous pass, or level if the first one finds nothing.
        if (pairs == 0) break;
        X = (long)(sum_x / pairs);
        Y = (long)(sum_y / pairs);
        if (pass > 0) limit = (int)(sum_dev / pairs);
        if (job->options.verbose)
            diag("# rotation angle (x,y,maxr,num) %6ld %6ld %6d %4d pass %d\n", X, Y, limit, pairs, pass + 1);
    }
    // True from a slope above one half, about 27 degrees. It prints a message and the result is
    // still stored.
    if (labs(50 * X) < labs(100 * Y)) diag("<!-- ravlo-ocr will fail, strong rotation angle detected -->\n");
    // Stored with dx = 1024; the direction is that of the summed pair vectors.
    job->lines.dx = 1024;
    // Scales the mean to dx = 1024: X=40960 and Y=1280 give dy=32.
    job->lines.dy = X != 0 ? (int)(Y * 1024 / X) : 0;
    return 0;
}
