// Outline tracing and the component scan that turns a page into boxes.
#include <cstdlib>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/glyph_size.h"
#include "Ocr/job.h"

namespace {

// Directions 0..7: up, up-left, left, down-left, down, down-right, right, up-right.
const int kStepX[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Paired with kStepX by index, y growing downwards. Adding 1 turns an eighth counterclockwise on
// the screen, adding 4 reverses the direction.
const int kStepY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// The remainder of a negative number is negative in C++, hence the second step: -3 becomes 5.
inline int mod8(int d) { return ((d % 8) + 8) % 8; }
inline int sign(int v) { return (v > 0) - (v < 0); }

// Appends (x, y) to outline k; a point that continues the last segment replaces its end.
void store_point(char_box* b, int k, int x, int y, int* interval) {
    // When the points run out, reduce_vectors is asked for room and the caller's interval is
    // widened, so the rest of the walk stores fewer points. A box with sides of 200 and 120 gives
    // 320/32+1=11, one point in eleven steps. If there is still no room, the point is dropped.
    if (total_points(b) >= kMaxFramePoints) {
        reduce_vectors(b);
        *interval = (b->x1 + b->y1 - b->x0 - b->y0) / 32 + 1;
        if (total_points(b) >= kMaxFramePoints) return;
    }
    const int first = frame_start(b, k), end = b->frame_end[k];
    if (end - first >= 2) {
        const int ax = b->outline[end - 1][0] - b->outline[end - 2][0];
        const int ay = b->outline[end - 1][1] - b->outline[end - 2][1];
        const int cx = x - b->outline[end - 1][0], cy = y - b->outline[end - 1][1];
        // A zero cross product alone would also accept a reversal; the signs rule that out. After
        // a segment (2,0), a step (1,0) moves its end, while (-1,0) adds a point.
        if (ax * cy - ay * cx == 0 && sign(ax) == sign(cx) && sign(ay) == sign(cy)) {
            b->outline[end - 1][0] = x;
            b->outline[end - 1][1] = y;
            return;
        }
    }
    b->outline[end][0] = x;
    b->outline[end][1] = y;
    b->frame_end[k] = end + 1;
}

}  // namespace

// Walks along the border between dark and light, starting at (x, y) with dir pointing across that
// border, and keeps the far side on its right hand. Grows the box's x0 to y1 on the way. Returns
// the number of steps, at least 1, or 0 without an image or with a start outside it; negative
// results mean that no outline was opened.
int frame_vector(char_box* b, int x, int y, int cs, int mark, int diag_steps, int dir) {
    pixel_map* p = b->image;
    if (!p || x < 0 || y < 0 || x >= p->width || y >= p->height) return 0;
    dir = mod8(dir);
    const bool dark = pixel_at(p, x, y) < cs;
    // Passable means on the same side of cs as the start pixel. Positions outside the image are
    // not, so the image edge acts as a border.
    auto passable = [&](int tx, int ty) {
        return tx >= 0 && ty >= 0 && tx < p->width && ty < p->height && (pixel_at(p, tx, ty) < cs) == dark;
    };
    if (passable(x + kStepX[dir], y + kStepY[dir])) {
        diag("ERROR frame_vector: no border\n");
        return -7;
    }
    if (b->num_frames >= kMaxFrames) return -2;
    const int k = b->num_frames;
    // The new outline must be empty before store_point reads its end.
    b->frame_end[k] = frame_start(b, k);
    b->num_frames++;
    int interval = 1, steps = 0, turn = 0, area = 0;
    const int sx = x, sy = y;
    put_pixel_bits(p, x, y, 255, mark);
    store_point(b, k, x, y, &interval);
    // A closed walk needs at most eight tries per pixel and direction; the cap only guards.
    const long limit = 16L * p->width * p->height + 64;
    for (long i = 0; i < limit; i++) {
        // Being back at the start is not enough, as a thin stroke can lead through it halfway; a
        // full turn of eight eighths is needed too. A lone pixel gets there by eight blocked
        // tries, without a step.
        if (x == sx && y == sy && abs(turn) > 7) break;
        const int tx = x + kStepX[dir], ty = y + kStepY[dir];
        if (!passable(tx, ty)) {
            // scan_boxes looks at both pixels of a horizontal pair, so the one across the border
            // needs the mark as well.
            if (dir == 2 || dir == 6) put_pixel_bits(p, tx, ty, 255, mark);
            dir = mod8(dir - diag_steps + 2);
            turn += 2 - diag_steps;
            // With diag_steps 1, a blocked look to the left adds 1-x and one to the right adds x,
            // which sums to the row's width: columns 3 to 7 give -2+7=5. Around a hole the sum is
            // negative.
            if (diag_steps + dir == 4) area += 1 - x;
            if (diag_steps + dir == 8) area += x;
        } else {
            if (tx < b->x0) b->x0 = tx;
            if (tx > b->x1) b->x1 = tx;
            if (ty < b->y0) b->y0 = ty;
            if (ty > b->y1) b->y1 = ty;
            steps++;
            turn -= diag_steps + 2;
            dir = mod8(dir - diag_steps - 2);
            x = tx;
            y = ty;
            put_pixel_bits(p, x, y, 255, mark);
            if (steps % interval == 0) store_point(b, k, x, y, &interval);
        }
    }
    b->frame_area[k] = area;
    b->frame_perimeter[k] = steps;
    if (b->frame_end[k] - frame_start(b, k) > 1) b->frame_end[k]--;  // the last point repeats the start
    return steps > 0 ? steps : 1;
}

int scan_boxes(ocr_job* job, pixel_map* p) {
    const int cs = job->options.cs;
    const bool verbose = job->options.verbose != 0;
    if (verbose) diag("# scan_boxes");
    job->numC = job->sumX = job->sumY = 0;
    // Marks left from an earlier scan would make borders look already walked.
    clear_marks(p, 0, p->width - 1, 0, p->height - 1);
    for (int y = 0; y < p->height; y++) {
        uint8_t* row = p->data + (long)y * p->width;
        for (int x = 0; x < p->width; x++) {
            // The low three bits hold marks, so they are masked off before comparing with the
            // threshold.
            if ((row[x] & ~7) >= cs) continue;
            static const int kTries[2][2] = {{-1, 2}, {1, 6}};  // left neighbour, then right
            for (const auto& t : kTries) {
                const int nx = x + t[0];
                if (nx < 0 || nx >= p->width || (row[nx] & ~7) < cs) continue;
                // Both pixels marked means this border has been walked. The row is read live, so
                // marks set by the first try count for the second. The unmarked rim of a hole
                // starts a box of its own.
                if ((row[x] & 1) && (row[nx] & 1)) continue;
                char_box* b = box_create();
                if (!b) {
                    diag("malloc failed!\n");
                    return job->numC;
                }
                b->x0 = b->x1 = b->x = x;
                b->y0 = b->y1 = b->y = y;
                b->number = job->numC;
                b->image = p;
                if (frame_vector(b, x, y, cs, 1, 1, t[1]) < 0) {
                    box_free(b);
                    continue;
                }
                for (int k = 0; k < b->num_frames; k++)
                    if (b->frame_end[k] == frame_start(b, k))
                        diag("\nERROR scan_boxes: no vector in frame (%d,%d)", x, y);
                const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
                job->numC++;
                job->sumX += w;
                job->sumY += h;
                b->c = (long)w * h >= kPictureArea ? PICTURE : UNKNOWN;
                if (list_append(&job->boxes, b)) {
                    diag("malloc failed!\n");
                    box_free(b);
                    return job->numC;
                }
            }
        }
    }
    if (verbose && job->numC > 0)
        diag(" nC= %3d avD= %2d %2d\n", job->numC, (job->sumX + job->numC / 2) / job->numC,
             (job->sumY + job->numC / 2) / job->numC);
    return job->numC;
}
