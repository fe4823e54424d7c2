// Preparation of the grey page before thresholding, where the grey values still tell more
// than the thresholded bits: a tilted page is turned straight (straighten.h), small type is
// enlarged, slanted (italic) lines are sheared upright, and the threshold of small or blurred
// type is raised.
#pragma once

#include <vector>

#include "Ocr/pixmap.h"

// The commonest grey of the page's outermost rows and columns: the paper, in most scans.
int border_grey(const pixel_map* page);

// A band of page rows that hold ink, with blank rows above and below it: one text line, or
// a few lines whose ascenders and descenders touch.
struct ink_band {
    int y0, y1;  // inclusive
};
// Bands of rows with dark pixels (below cs); rows with a few specks only count as blank.
std::vector<ink_band> find_ink_bands(const pixel_map* page, int cs);
// The median x-height of the bands (rows that hold a third of the band's densest row's ink
// or more); 0 when there are none.
int typical_x_height(const pixel_map* page, const std::vector<ink_band>& bands, int cs);

// Below this x-height (pixels) the page is enlarged twice.
constexpr int kSmallXHeight = 14;
// Enlarged strokes are soft at their edges: the threshold of an enlarged page is lifted by
// this share (percent) of its distance to white, so that thin strokes stay whole.
constexpr int kEnlargedThresholdLift = 10;
// Enlarges the grey page twice in each direction (bilinear) when its lines are small.
// Returns the factor applied (1 or 2).
int enlarge_small_type(pixel_map* page, int cs, int verbose);

// Blur widens the soft edge of every stroke: a page whose mid-grey pixels (between the ink
// and the paper levels) outnumber its ink pixels by this ratio (percent) is blurred. Sharp
// pages, small type at 150 dpi among them, stay below 100.
constexpr int kBlurredEdgeRatio = 150;
// Percent by which the threshold of a blurred page is raised, so that its softened strokes
// (and the holes between them) keep the shapes they had.
constexpr int kBlurredThresholdLift = 10;
// Mid-grey pixels per hundred ink pixels; the ink is whichever of dark and light is rarer.
int soft_edge_ratio(const pixel_map* page);

// The slant of the band's strokes in degrees (positive: tops lean right, as in italics),
// 0 when they stand upright or nothing tells.
double measure_slant(const pixel_map* page, const ink_band& band, int cs);
// Shears every band whose glyphs lean by 4 degrees or more upright, about its middle row.
// Returns the number of bands sheared; their rows go to *sheared when given.
int deslant_lines(pixel_map* page, int cs, int verbose, std::vector<ink_band>* sheared = nullptr);

// Every step above in turn, with the page's threshold cs. An automatic threshold is measured
// again on a changed page and raised for small or blurred type; one the user gave is kept.
// Returns the threshold to apply; the rows of the lines sheared upright go to *sheared.
int prepare_grey_page(pixel_map* page, int cs, bool automatic, int verbose, std::vector<ink_band>* sheared);
