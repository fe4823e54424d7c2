// Cleaning, gluing and dividing of boxes: the stages between the component scan and the
// output that bring the box list close to one box per character.
#pragma once

#include <utility>
#include <vector>

#include "Ocr/box.h"
#include "Ocr/job.h"

// Stages, in pipeline order. Each returns 0; find_pictures returns -1 when there are no boxes.
int remove_dust(ocr_job* job);
int smooth_big_chars(ocr_job* job);
int find_pictures(ocr_job* job);
int remove_pictures(ocr_job* job);
int glue_holes_inside_chars(ocr_job* job);
int divide_vertical_glued_boxes(ocr_job* job, int mode);
int remove_melted_serifs(ocr_job* job);
int glue_broken_chars(ocr_job* job);
int remove_dust2(ocr_job* job);
int try_divide_unknown(ocr_job* job, int mode);

// Shared routines.
int update_averages(ocr_job* job);
int stroke_width(const char_box* b, int cs);
bool boxes_touch(const char_box* a, const char_box* b);
bool box_within(const char_box* a, const char_box* b);
int count_subboxes(ocr_job* job);

// The boxes in list order with the running maximum of their top rows: every box whose top
// row lies in a range sits inside the index span that span_of gives, without a walk of the list.
struct box_order {
    std::vector<char_box*> items;
    std::vector<int> top_max;
    explicit box_order(ocr_list* boxes);
    // Indexes [*begin, *end) that hold every box with y0 in [top_min, top_limit], and none
    // after the first box (in list order) that starts below top_limit.
    void span_of(int top_min, int top_limit, size_t* begin, size_t* end) const;
    // The indexes in [begin, end), ascending, of the boxes whose left column (when the order
    // was made) lies in [left_min, left_max]: the boxes inside a frame or sharing it, without
    // a walk over every box of its rows (a page of specks has hundreds in a row).
    void starting_in(size_t begin, size_t end, int left_min, int left_max, std::vector<size_t>* out) const;

private:
    std::vector<std::pair<int, size_t>> by_left_;  // (x0, index), sorted
};
// Splits b into a left part ending at left_end_plus1 - 1 (a new box, inserted before b) and
// a right part from right_start (b itself). Returns the new box, null when that failed.
char_box* split_box(ocr_job* job, char_box* b, int left_end_plus1, int right_start);

// Recognises a cut-out part for try_divide_unknown: fills its candidates and returns its code.
// The default runs the built-in glyph recognizers (whatletter).
using part_recognizer = int (*)(const ocr_job* job, char_box* part);
void set_part_recognizer(part_recognizer r);  // null restores the default
