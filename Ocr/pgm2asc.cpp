// The page pipeline: from the grey page to the finished text lines, stage by stage.
#include <cstdlib>

#include "Ocr/barcode/barcode.h"
#include "Ocr/box.h"
#include "Ocr/clean/clean.h"
#include "Ocr/layout/detect.h"
#include "Ocr/diag.h"
#include "Ocr/recognize/glyph_classifier.h"
#include "Ocr/input/grey_prep.h"
#include "Ocr/job.h"
#include "Ocr/output/output.h"
#include "Ocr/input/pnm.h"
#include "Ocr/progress.h"
#include "Ocr/recognize/recognition.h"

namespace {

// Reading order: by line, then by left edge.
int compare_reading_order(const void* a, const void* b) {
    const char_box* p = (const char_box*)a;
    const char_box* q = (const char_box*)b;
    // Comparing instead of subtracting cannot overflow, whatever the coordinates.
    if (p->line != q->line) return p->line > q->line ? 1 : -1;
    if (p->x0 != q->x0) return p->x0 > q->x0 ? 1 : -1;
    return 0;
}

void count_codes(ocr_job* job, int* unknown, int* pictures) {
    *unknown = *pictures = 0;
    for_each_data(&job->boxes, char_box, b) {
        if (b->c == UNKNOWN) (*unknown)++;
        if (b->c == PICTURE) (*pictures)++;
    }
}

// chars counts codes 33 to 122, while the per-character counts cover just the twenty listed
// characters and are printed only when not zero.
void print_char_statistics(ocr_job* job) {
    int unknown, pictures, chars = 0, counts[20] = {};
    static const char kListed[] = "0123456789ABCDEFGHIJ";
    count_codes(job, &unknown, &pictures);
    for_each_data(&job->boxes, char_box, b) {
        if (b->c > 32 && b->c < 123) chars++;
        for (int i = 0; i < 20; i++)
            if (b->c == kListed[i]) counts[i]++;
    }
    diag("# debug: (_)= %d picts= %d chars= %d", unknown, pictures, chars);
    for (int i = 0; i < 20; i++)
        if (counts[i]) diag(" (%c)=%d", kListed[i], counts[i]);
    diag("\n");
}

}  // namespace

// Runs the stages in a fixed order, each working on the page, boxes and lines the earlier ones
// left in the job. A page without boxes is a success and returns 0; only a failed debug image
// gives a negative result.
int pgm2asc_main(ocr_job* job) {
    job_options& o = job->options;
    pixel_map* page = &job->page;
    int result = 0;
    progress_counter* pc = progress_counter_new("pgm2asc_main", 100);
    progress_step(0, pc);

    // From the second page on, o.cs holds the value left by the page before, so the threshold has
    // to be computed afresh.
    const bool automatic = job->pages_done > 0 || o.cs == 0;  // else "-l" gave the threshold
    if (automatic)
        o.cs = compute_otsu_threshold(page->data, page->width, 0, 0, page->width, page->height, o.verbose & 1);
    o.cs = prepare_grey_page(page, o.cs, automatic, o.verbose, &job->sheared_rows);
    job->debug_page = job->page;
    job->pages_done++;
    // The value returned here is the threshold the following stages read from the options, so it
    // has to be settled before the boxes are scanned.
    o.cs = apply_threshold(page->data, page->width, 0, 0, page->width, page->height, o.cs);
    if (o.verbose) diag("# thresholding new_threshold= %d\n", o.cs);

    progress_step(5, pc);
    progress_step(8, pc);
    scan_boxes(job, page);
    // Stops before the layout stages and leaves without storing any text lines.
    if (job->numC == 0) {
        diag("# no boxes found - stopped\n");
        if (o.verbose & 32) result = write_debug_image("out01", job, 8);
        progress_counter_free(pc);
        return result < 0 ? result : 0;
    }

    progress_step(10, pc);
    remove_dust(job);
    smooth_big_chars(job);
    progress_step(12, pc);
    detect_barcode(job);
    find_pictures(job);
    remove_pictures(job);
    glue_holes_inside_chars(job);

    estimate_rotation(job);
    detect_text_lines(job, o.mode);
    progress_step(20, pc);
    add_line_infos(job);
    // A failed debug image abandons the page, but goes through done so that the progress counter
    // is freed.
    if ((o.verbose & 32) && (result = write_debug_image("out10", job, 12)) < 0) goto done;

    divide_vertical_glued_boxes(job, o.mode);
    remove_melted_serifs(job);
    glue_broken_chars(job);
    remove_dust2(job);
    // Dividing, gluing and removing boxes can disturb the reading order, so it is restored before
    // the stages that compare neighbours.
    list_sort(&job->boxes, compare_reading_order);
    check_word_pitch(job);

    if (o.mode & MODE_PACK) pack_same_chars(job);
    progress_step(30, pc);
    char_recognition(job, o.mode);
    progress_step(60, pc);
    // A nonzero result means the order and the recognition have to be redone with the adjusted
    // lines. This happens at most once.
    if (adjust_text_lines(job, o.mode)) {
        list_sort(&job->boxes, compare_reading_order);
        char_recognition(job, o.mode);
    }

    {
        int unknown, pictures;
        count_codes(job, &unknown, &pictures);
        if (o.verbose) diag("# debug: unknown= %d picts= %d boxes= %d\n", unknown, pictures, job->boxes.n);
    }
    if ((o.verbose & 32) && (result = write_debug_image("out20", job, 13)) < 0) goto done;
    compare_chars(job, o.mode);
    progress_step(70, pc);
    try_divide_unknown(job, o.mode);
    classify_unsure_glyphs(job);
    progress_step(80, pc);
    // Either bit 2 or bit 4 starts the listing; bit 4 also adds the full dump of each listed box.
    if (o.verbose & 6) list_shapes(job);

    // Spaces go in after the glyph stages, so those do not meet the inserted boxes, and before the
    // output, which needs them for blanks and line ends.
    insert_spaces(page, job);
    if (o.verbose) diag("# context correction if !(mode&32)\n");
    if (!(o.mode & MODE_NO_CONTEXT)) context_correction(job);
    store_boxtree_to_lines(job, o.mode);
    progress_step(90, pc);
    // Runs after the lines are stored, so boxes that were turned to UNKNOWN for low certainty are
    // counted as such.
    if (o.verbose) print_char_statistics(job);
    if ((o.verbose & 32) && (result = write_debug_image("out30", job, 6)) < 0) goto done;
    progress_step(100, pc);
done:
    progress_counter_free(pc);
    // Positive results of write_debug_image are no failure and become 0.
    return result < 0 ? result : 0;
}
