// Recognition passes over all boxes of a page: packing equal shapes, the built-in
// recognizers, and matching unknown glyphs against confidently recognised ones.
#pragma once

#include "Ocr/box.h"
#include "Ocr/pixmap.h"

struct ocr_job;

int char_recognition(ocr_job* job, int mode);
int compare_chars(ocr_job* job, int mode);
int pack_same_chars(ocr_job* job);
// Pixel distance of two glyphs, 0 (identical) .. 100 (different sizes or nothing in common).
// Not symmetric: the line-relation penalties look only at box1.
// A search that keeps only distances below `enough` may stop early: then the result is some
// value of at least `enough` (with the default, the distance itself always).
int distance(const pixel_map* p1, const char_box* box1, const pixel_map* p2, const char_box* box2, int cs,
             int enough = 101);
