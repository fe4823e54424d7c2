// Diagnostic listings of boxes: geometry, outlines, candidates and a picture of the pixels.
#include <cstring>
#include <initializer_list>

#include "Ocr/box.h"
#include "Ocr/diag.h"
#include "Ocr/job.h"
#include "Ocr/output/output.h"

namespace {

// Prints boxes as text through diag, for reading what the recognition has stored about them.
// candidate_text and outline_point_in_cell supply dump_box with candidate names and outline hits.
// Both picture routines compare pixel_at with the job's threshold, or with the constant below when
// there is no job, and fetch the marking bits separately through mark_bits. list_shapes walks the
// job's boxes, selects by the character list and passes its choice on to dump_box when verbose
// asks for it. Boxes and pixels are only read.
const char* candidate_text(const char_box* b, int i) {
    return b->alt_strings[i] ? b->alt_strings[i] : code_to_text(b->alt_codes[i], FMT_ASCII);
}

// The cell is half open, [x, x + step_x) by [y, y + step_y), so an outline point belongs to
// exactly one cell of the shrunken picture.
bool outline_point_in_cell(const char_box* b, int x, int y, int step_x, int step_y) {
    const int total = total_points(b);
    for (int i = 0; i < total; i++)
        if (b->outline[i][0] >= x && b->outline[i][0] < x + step_x && b->outline[i][1] >= y &&
            b->outline[i][1] < y + step_y)
            return true;
    return false;
}

}  // namespace

// Without a job the listing reads at the usual threshold.
constexpr int kListingThreshold = 160;
// Boxes narrower than this get their marking bits listed beside the pattern, which fits the line.
constexpr int kMarkBitsWidth = 40;

void dump_box(const ocr_job* job, const char_box* b) {
    if (!b) return;
    const int cs = job ? job->options.cs : kListingThreshold;
    // Both corners belong to the box, hence the + 1: x0 = 10 and x1 = 19 give w = 10.
    const int w = b->x1 - b->x0 + 1, h = b->y1 - b->y0 + 1;
    diag("\n# list box      x= %4d %4d d= %3d %3d r= %3d %3d nrun=%d p=%p", b->x0, b->y0, w, h, b->x - b->x0,
         b->y - b->y0, job ? job->nrun : 0, (const void*)b);
    // m1 to m4 are printed relative to the top of the box. A value of 0 means the line is not set
    // and is printed as 0 instead of a large negative offset.
    diag("\n#  dots=%d boxes=%d subboxes=%d c=%s mod=%s line=%d m= %d %d %d %d", b->dots, b->num_boxes,
         b->num_subboxes, code_to_text(b->c, FMT_ASCII), code_to_text(b->mod, FMT_ASCII), b->line,
         b->m1 ? b->m1 - b->y0 : 0, b->m2 ? b->m2 - b->y0 : 0, b->m3 ? b->m3 - b->y0 : 0,
         b->m4 ? b->m4 - b->y0 : 0);
    if (b->num_frames > 0) {
        diag("\n#  frames= %d (sumvects=%d)", b->num_frames, total_points(b));
        for (int k = 0; k < b->num_frames; k++) {
            // The third number is the frame's count of points, from its start to its exclusive end
            // index in outline.
            diag("\n#  frame %d (%+4d,%3d,%2d) ", k, b->frame_area[k], b->frame_perimeter[k],
                 b->frame_end[k] - frame_start(b, k));
            for (int i = frame_start(b, k); i < b->frame_end[k] && i < kMaxFramePoints; i++)
                diag(" #%02d %2d %2d", i, b->outline[i][0] - b->x0, b->outline[i][1] - b->y0);
        }
    }
    if (b->num_ac > 0) {
        diag("\n# list box char: ");
        // num_ac is checked against kCandidateSlots as well before it indexes the candidate
        // arrays.
        for (int i = 0; i < b->num_ac && i < kCandidateSlots; i++)
            diag(" %s(%d)", candidate_text(b, i), b->alt_weights[i]);
    }
    diag("\n");
    if (!b->image) return;
    // One printed character stands for step_x by step_y pixels. A box 100 high gets step_y = 100 /
    // 40 + 1 = 3 and so 34 rows; below 40 the step is 1.
    const int step_y = h / 40 + 1, step_x = w / 80 + 1;
    diag("# list pattern  x= %4d %4d d= %3d %3d t= %d %d yy0= %d\n", b->x0, b->y0, w, h, step_x, step_y, b->y0);
    for (int y = b->y0; y <= b->y1; y += step_y) {
        diag("# ");
        for (int x = b->x0; x <= b->x1; x += step_x) {
            // Darkness is sampled at the cell's top left pixel only, while an outline point counts
            // anywhere in the cell. '$' is dark with a point, '@' dark, 'S' light with a point,
            // '.' light.
            const bool dark = pixel_at(b->image, x, y) < cs;
            const bool point = outline_point_in_cell(b, x, y, step_x, step_y);
            diag("%c", dark ? (point ? '$' : '@') : (point ? 'S' : '.'));
        }
        if (w < kMarkBitsWidth) {
            diag(" ");
            // mark_bits returns 0 to 7, which always hits one of the eight digits. At this width
            // step_x is 1, so every pixel column gets its own digit.
            for (int x = b->x0; x <= b->x1; x += step_x) diag("%c", "01234567"[mark_bits(b->image, x, y)]);
        }
        bool reference = false;
        // Unset reference lines (0) are skipped; the others flag the printed row whose pixel rows
        // contain them.
        for (int r : {b->m1, b->m2, b->m3, b->m4})
            if (r && r >= y && r < y + step_y) reference = true;
        if (reference) diag("<");
        if (y == b->y0 || y + step_y > b->y1) diag("-");
        diag("\n");
    }
}

// Draws both boxes side by side, aligned at their top rows. The shorter one is filled up with
// blanks so that the second keeps its columns. Neither pointer may be null, but an image may be
// missing.
void list_two_patterns(const ocr_job* job, const char_box* a, const char_box* b) {
    // The index is the marking bits plus 8 for a light pixel: a dark pixel with bits 5 gives 'x',
    // an unmarked light one gives index 8, '.'.
    static const char kCells[] = "OXXXXxx@.,,,,,,,";
    diag("\n# list 2 patterns");
    const int ha = a->y1 - a->y0 + 1, hb = b->y1 - b->y0 + 1;
    const int cs = job ? job->options.cs : kListingThreshold;
    for (int j = 0; j < (ha > hb ? ha : hb); j++) {
        diag("\n# ");
        for (const char_box* box : {a, b}) {
            for (int x = box->x0; x <= box->x1; x++) {
                const int y = box->y0 + j;
                if (y > box->y1 || !box->image) {
                    diag(" ");
                    continue;
                }
                const int light = pixel_at(box->image, x, y) >= cs ? 8 : 0;
                diag("%c", kCells[mark_bits(box->image, x, y) + light]);
            }
            diag("  ");
        }
    }
}

void list_shapes(ocr_job* job) {
    const char* list = job->options.char_list ? job->options.char_list : "";
    diag("\n# list shape for charlist %s", list);
    // An underscore in the list asks for the boxes that were not recognised.
    const bool unknown_too = strchr(list, '_') != nullptr;
    int index = 0;
    for_each_data(&job->boxes, char_box, b) {
        bool listed = (unknown_too && b->c == UNKNOWN) ||
                      (b->c != UNKNOWN && b->c != 0 && strstr(list, code_to_text(b->c, FMT_UTF8)));
        bool candidate_listed = false;
        for (int i = 0; i < b->num_ac && i < kCandidateSlots; i++) {
            const char* t = b->alt_strings[i] ? b->alt_strings[i] : code_to_text(b->alt_codes[i], FMT_UTF8);
            // strstr finds an empty text in any list, so empty candidates have to be ruled out
            // first.
            if (*t && strstr(list, t)) candidate_listed = true;
        }
        if (listed || candidate_listed) {
            diag("\n# list shape %3d x=%4d %4d d= %3d %3d vf=%d ac=%d %04x %s", index, b->x0, b->y0,
                 b->x1 - b->x0 + 1, b->y1 - b->y0 + 1, b->num_frames, b->num_ac, b->c,
                 code_to_text(b->c, FMT_ASCII));
            if (candidate_listed) diag("\n#            box found in charlist");
            if (job->options.verbose & 4) dump_box(job, b);
        }
        // Counts boxes that are not listed too, so the printed number is the position in the whole
        // box list, from 0.
        index++;
    }
    diag("\n");
}
