// Space and line-break boxes between the recognised boxes, in reading order.
#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/output/output.h"

namespace {

// Adds boxes for spaces (code 32) and line breaks (code 10) to the job's box list. insert_spaces
// compares each box with the one before it in a single pass, so the list must already be sorted by
// line and left edge. make_inserted_box takes the line number, reference lines and image pointer
// from the box that follows the gap, and the caller then sets the horizontal extent.
char_box* make_inserted_box(const char_box* before, int code, int weight) {
    char_box* s = box_create();
    if (!s) return nullptr;
    s->x = before->x0 - 1;
    s->y = before->y0;
    s->y0 = before->y0;
    s->y1 = before->y1;
    s->c = (uint16_t)code;
    s->num_ac = 1;
    s->alt_codes[0] = (uint16_t)code;
    s->alt_weights[0] = weight;
    s->number = -1;
    s->line = before->line;
    s->m1 = before->m1;
    s->m2 = before->m2;
    s->m3 = before->m3;
    s->m4 = before->m4;
    s->image = before->image;
    return s;
}

}  // namespace

int insert_spaces(pixel_map* page, ocr_job* job) {
    (void)page;
    const line_table& lt = job->lines;
    const int verbose = job->options.verbose;
    if (verbose & 1) diag("# insert space between words (dy=%d) ...", job->avY);
    int current_line = -1, spaces = 0;
    char_box* previous = nullptr;
    for_each_data(&job->boxes, char_box, b) {
        int code = 0;
        int pitch = 0, mono = 0, gap = 0, dist = 0;
        if (b->line > current_line) {
            // The first line has nothing before it to break from. A break carries the number of
            // the line it opens, not of the one it ends.
            if (current_line >= 0) code = 10;
            current_line = b->line;
        } else if (previous) {
            if (b->line == 0 && current_line > 0) {
                code = 32;
            } else {
                const bool known = b->line < lt.entries;
                pitch = known ? lt.pitch[b->line] : job->options.space_width;
                mono = known ? lt.mono[b->line] : 0;
                gap = b->x0 - previous->x1 + 1;
                // A box narrower than the pitch has its gap raised by a third. With pitch 12, a
                // gap of 10 becomes 13 and yields a space; before a wide box it would not.
                if (b->x1 - b->x0 < pitch) gap = gap * 4 / 3;
                // The distance between the box centres, which replaces the gap on lines flagged as
                // mono.
                dist = (b->x0 + b->x1 - previous->x0 - previous->x1 + 1) / 2;
                if ((mono ? dist : gap) >= pitch) code = 32;
            }
        }
        if (code) {
            char_box* s = make_inserted_box(b, code, 100);
            if (!s) {
                diag("malloc failed!\n");
            } else {
                // Code 32 is chosen only where previous is set, so it can be used here without a
                // test.
                if (code == 32) {
                    s->x0 = previous->x1 + 2;
                    s->x1 = b->x0 - 2;
                } else {
                    s->x0 = b->line < lt.entries ? lt.x0[b->line] : b->x0;
                    s->x1 = b->x0 - 2;
                    if (previous) {
                        s->y0 = previous->y1;
                        s->y1 = b->y0;
                    }
                }
                // When the insertion fails the list has not taken the box, so it is freed here.
                if (list_ins(&job->boxes, b, s)) {
                    diag("malloc failed!\n");
                    box_free(s);
                } else {
                    spaces++;
                    if (verbose & 1)
                        diag("\n# insert space &%d; at %4d %4d box= %p mono %d dx %2d pdx,mdx %2d %2d", code, s->x0,
                             s->y0, (void*)b, mono, pitch, gap, dist);
                }
            }
        }
        // The next gap is measured from this box, not from the space just inserted.
        previous = b;
    }
    if (verbose & 1) diag("\n# ... found %d spaces\n", spaces);
    return 0;
}
