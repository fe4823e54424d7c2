// The trained glyph classifier: a small network (tools/train-glyph-classifier.py) that names
// a glyph from its scaled ink and its place on the line. It answers where the built-in
// recognizers leave a glyph unknown or below the job's certainty; mode bit
// MODE_NO_CLASSIFIER turns it off.
#pragma once

#include "Ocr/box.h"
#include "Ocr/job.h"
#include "Ocr/pixmap.h"

struct glyph_guess {
    int code = UNKNOWN;
    int permille = 0;  // the network's probability of code, 0..1000
};

// The classifier's best guess for the ink of box b on page (dark = below cs).
glyph_guess classify_glyph(const pixel_map* page, const char_box* b, int cs);

// Does the classifier name box b surely as one glyph that fits its line? Asked before an
// unknown box is cut into several glyphs (an italic w is no "uu"); false while it is off.
bool classifier_names_whole(const ocr_job* job, const char_box* b);

// The pass: every unknown or unsure box that the classifier names surely takes its answer.
// Returns the number of boxes answered.
int classify_unsure_glyphs(ocr_job* job);
