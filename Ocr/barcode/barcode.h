// Linear barcodes on the page: rows of bars are merged into one box whose text is an XML element.
#pragma once

struct ocr_job;
struct char_box;

// Pipeline stage: finds rows of bars among the unknown and picture boxes and decodes them.
int detect_barcode(ocr_job* job);
// Reads the add-ons right of EAN/UPC symbols that have none yet; returns how many were found.
int find_missing_addons(ocr_job* job);
// Reads the element widths along the box's middle row (ink below cs) and runs the decoders;
// malloc'ed XML or null.
char* decode_barcode(char_box* box, int cs);

struct pixel_map;
// Element widths (bar, space, ..., bar, 0) read from the grey extremes along row ym between
// x0 and x1, for blurred rows, in 1/kEdgeScale pixels (rounding whole pixels would cost a
// two-pixel module half its width); *bars gets their number. malloc'ed, or null.
constexpr int kEdgeScale = 4;
int* edge_widths(const pixel_map* p, int x0, int x1, int ym, int* bars);

// Decoders over element widths (bar, space, ..., bar, 0) of n bars; malloc'ed XML or null.
char* decode_code128(const int* widths, int n);
char* decode_ean_upc(const int* widths, int n);
char* decode_ean_addon(const int* widths, int n);
char* decode_code39(const int* widths, int n);
char* decode_interleaved25(const int* widths, int n);
char* decode_codabar(const int* widths, int n);

// order = 0..count-1 sorted by decreasing width; equal widths keep their index order.
void sort_indices_by_width(const int* widths, int* order, int count);
