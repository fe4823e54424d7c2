// Debug images: the page with boxes, pictures, the rotation and the text lines marked.
#include <cstdlib>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/input/pnm.h"

// Draws straight into debug_page, so marks remain there after the call unless flag 8 clears them
// next time. Without page data it returns 0 and writes no file.
int write_debug_image(const char* name, ocr_job* job, int flags) {
    pixel_map* p = &job->debug_page;
    if (!p->data) return 0;
    const int cs = job->options.cs;
    const line_table& lt = job->lines;
    if (flags & 8) {
        const long n = (long)p->width * p->height;
        // Clears bits 2, 4 and 8, which carry the marks: 255 becomes 241.
        for (long i = 0; i < n; i++) p->data[i] &= ~14;
    }
    if ((job->options.verbose & 32) && lt.dx != 0) {
        for (int x = 0; x < p->width; x += 2) {
            // With x even, columns 0, 2 and 4 of each eight are drawn and 6 is left out, which
            // makes a dashed line.
            if (x % 8 >= 5) continue;
            const int y = p->height / 2 + x * lt.dy / lt.dx;
            if (pixel_at(p, x, y) >= cs) put_pixel_bits(p, x, y, 255, 8);
        }
    }
    for_each_data(&job->boxes, char_box, b) {
        if (b->c == 10 || b->c == 32) continue;
        const int mark = (b->c == UNKNOWN && (flags & 3)) ? 2 : 4;
        // The left and bottom edges lie one pixel outside the box, hence the border tests.
        if (b->x0 > 1)
            for (int y = b->y0; y <= b->y1; y++)
                if (pixel_at(p, b->x0 - 1, y) >= cs) put_pixel_bits(p, b->x0 - 1, y, 255, mark);
        if (b->y1 + 1 < p->height)
            for (int x = b->x0; x <= b->x1; x++)
                if (pixel_at(p, x, b->y1 + 1) >= cs) put_pixel_bits(p, x, b->y1 + 1, 255, mark);
        if (b->c == PICTURE) {
            const int w = b->x1 - b->x0, h = b->y1 - b->y0;
            // Stepping along the longer side leaves no gaps in the diagonals: for w = 10 and h =
            // 5, step 4 lands at 4, 2.
            const int n = w > h ? w : h;
            for (int i = 0; i <= n; i++) {
                const int dx = n ? i * w / n : 0, dy = n ? i * h / n : 0;
                put_pixel_bits(p, b->x0 + dx, b->y0 + dy, 255, 4);
                put_pixel_bits(p, b->x1 - dx, b->y0 + dy, 255, 4);
            }
        }
    }
    if (flags & 4) {
        if (job->options.verbose) diag("# mark lines for %s.ppm\n", name);
        for (int i = 1; i < lt.entries; i++) {
            for (int x = lt.x0[i]; x <= lt.x1[i]; x++) {
                // Shifts the line's band by the page's slope at this column.
                const int c = lt.dx ? x * lt.dy / lt.dx : 0;
                for (int y = lt.m1[i] + c; y <= lt.m4[i] + c; y++) {
                    const bool band_edge = y < lt.m2[i] + c || y > lt.m3[i] + c || x == lt.x0[i] || x == lt.x1[i];
                    // Skips pixels already marked, so box marks stay visible under the line bands.
                    if (band_edge && pixel_at(p, x, y) >= cs && mark_bits(p, x, y) == 0)
                        put_pixel_bits(p, x, y, 255, 6);
                }
            }
        }
    }
    if (job->options.verbose & 1) diag("# writing %s[.png] xy= %d %d\n", name, p->width, p->height);
    return write_ppm(name, p);
}
