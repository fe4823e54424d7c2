// Page rotation from pairs of neighbouring characters.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/detect.h"
#include "Ocr/diag.h"

namespace {

// Points into the job's box list, which must stay unchanged while the references are in use; the
// centres are worked out once.
struct box_ref {
    const char_box* b;
    int index;  // position in the box list, for "first of equal distances"
    int cx, cy;
};

// 1024 * sin^2 of the angle between (u, v) and (X, Y).
int deviation(long u, long v, long X, long Y) {
    // The squared cross product over the product of the squared lengths is sin^2, so neither the
    // sign of the angle nor the lengths matter. (10, 0) against (10, 1) gives 1024 * 100 / 10100,
    // cut to 10. A zero vector gives 0.
    const double cross = (double)u * Y - (double)v * X;
    const double norms = ((double)u * u + (double)v * v) * ((double)X * X + (double)Y * Y);
    return norms > 0 ? (int)(1024.0 * cross * cross / norms) : 0;
}

}  // namespace

// Pairs each box with its nearest neighbour of similar size, to the right or at the same centre x,
// and averages the pair vectors into a direction (X, Y). Passes after the first accept only pairs
// close to the direction found before. The starting limit of 256 is sin^2 = 1/4, or 30 degrees.
int estimate_rotation(ocr_job* job) {
    std::vector<box_ref> boxes;
    int index = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c != PICTURE) boxes.push_back({b, index, (b->x0 + b->x1) / 2, (b->y0 + b->y1) / 2});
        index++;
    }
    // Sorted by centre x, so that only boxes in reach are looked at.
    std::stable_sort(boxes.begin(), boxes.end(), [](const box_ref& a, const box_ref& b) { return a.cx < b.cx; });
    const long page_bound = (long)job->page.width * job->page.width + (long)job->page.height * job->page.height;
    long X = 1024, Y = 0;
    int limit = 256;
    for (int pass = 0; pass < 4; pass++) {
        long long sum_x = 0, sum_y = 0, sum_dev = 0;
        int pairs = 0;
        for (size_t i = 0; i < boxes.size(); i++) {
            const char_box* B = boxes[i].b;
            const int hB = B->y1 - B->y0, wB = B->x1 - B->x0;
            if (hB <= 3) continue;
            const int cxB = boxes[i].cx, cyB = boxes[i].cy;
            // A partner's width is at most (5 wB + 18) / 2, so |u| <= 2 s stays below this.
            const long reach = 7L * wB + 24;
            // Boxes with the same centre x may be sorted before i, so the scan steps back over
            // them.
            size_t first = i;
            while (first > 0 && boxes[first - 1].cx == cxB) first--;
            const box_ref* best = nullptr;
            long best_d = page_bound;
            for (size_t j = first; j < boxes.size() && boxes[j].cx - cxB <= reach; j++) {
                if (j == i) continue;
                const char_box* N = boxes[j].b;
                const long u = boxes[j].cx - cxB, v = boxes[j].cy - cyB;
                const int hN = N->y1 - N->y0, wN = N->x1 - N->x0;
                // Heights may differ by about a third down or two thirds up, plus some slack: for
                // hB = 30, partners from 17 to 50 pass.
                if (3 * hN + 12 < 2 * hB + 2 || 3 * hB + 12 < 2 * hN + 2) continue;
                if (5 * wB + 20 < 2 * wN + 2 || 5 * wN + 20 < 2 * wB + 2) continue;
                if (boxes[j].cx >= B->x0 + 1 && boxes[j].cx <= B->x1 - 1 && boxes[j].cy >= B->y0 + 1 &&
                    boxes[j].cy <= B->y1 - 1)
                    continue;
                const long s = wB + wN + 2;
                if (2 * s < labs(u) || s < labs(v) || u * u + v * v < 9) continue;
                if (pass > 0 && deviation(u, v, X, Y) > limit) continue;
                const long d = u * u + v * v;
                // Of equally distant partners the one earlier in the box list wins, so the sorting
                // does not decide.
                if (d < best_d || (d == best_d && best && boxes[j].index < best->index)) {
                    best_d = d;
                    best = &boxes[j];
                }
            }
            if (!best) continue;
            const char_box* N = best->b;
            const long u = best->cx - cxB;
            long vd = best->cy - cyB;
            const int hN = N->y1 - N->y0;
            // On a nearly level page, letters of unequal height have centres that differ although
            // they share a line, so the smallest of the centre, bottom and top offsets is used.
            // Heights 16 and 24 on one baseline give centres 4 apart but bottoms 0 apart, so vd
            // becomes 0.
            if (pass > 0 && labs(Y) * 16 < X && abs(hN - hB) > hB / 8) {
                const long bottoms = N->y1 - B->y1, tops = N->y0 - B->y0;
                if (labs(bottoms) < labs(vd)) vd = bottoms;
                if (labs(tops) < labs(vd)) vd = tops;
            }
            if (labs(u) > 3) {
                sum_x += u * 1024;
                sum_y += vd * 1024;
                pairs++;
                if (pass > 0) sum_dev += deviation(u, vd, X, Y);
            }
        }
        // Keeps the direction of the pass before, or the level (1024, 0) if even the first pass
        // found no pair.
        if (pairs == 0) break;
        X = (long)(sum_x / pairs);
        Y = (long)(sum_y / pairs);
        // The mean deviation becomes the next limit, so outlying pairs are dropped from pass to
        // pass.
        if (pass > 0) limit = (int)(sum_dev / pairs);
        if (job->options.verbose)
            diag("# rotation angle (x,y,maxr,num) %6ld %6ld %6d %4d pass %d\n", X, Y, limit, pairs, pass + 1);
    }
    if (labs(50 * X) < labs(100 * Y)) diag("<!-- ravlo-ocr will fail, strong rotation angle detected -->\n");
    // Stored with dx = 1024; the direction is that of the summed pair vectors.
    job->lines.dx = 1024;
    // Rescales the slope to the fixed dx: X = 20480 and Y = 400 give dy = 20.
    job->lines.dy = X != 0 ? (int)(Y * 1024 / X) : 0;
    return 0;
}
