// Text lines: rotation, layout zones, line detection and the reference rows of every box.
#pragma once

#include "Ocr/job.h"

int estimate_rotation(ocr_job* job);
int detect_text_lines(ocr_job* job, int mode);
int zone(ocr_job* job, int x0, int y0, int dx, int dy, int depth);
// Cuts the window along the empty stripes between text columns only, and finds the lines of
// each column in turn (left to right), so that columns read one after the other.
int columns(ocr_job* job, int x0, int y0, int dx, int dy, int depth);
int detect_lines1(ocr_job* job, int x0, int y0, int dx, int dy);
int add_line_infos(ocr_job* job);
int adjust_text_lines(ocr_job* job, int mode);
int get_least_line_indent(ocr_list* boxes, int dx, int dy);
int median_line_gap(const line_table* lines);
