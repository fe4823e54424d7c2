// Data Matrix ECC200 symbols on the page: found by their finder and clock tracks (turned or
// unevenly inked ones resampled upright), sampled, corrected by their check codewords and
// shown as their codeword stream (no decoding beyond ASCII and digit pairs).
#pragma once

#include <cstdint>

struct ocr_job;

// Pipeline stage, run after the linear barcodes: each symbol's box gets the XML element
// <barcode type="datamatrix ecc200" rawcode="..." /> and the boxes inside it are removed.
void detect_datamatrix(ocr_job* job);

struct pixel_map;
struct char_box;
// The box's frame holds a Data Matrix symbol (finder, clock tracks, accepted size).
bool looks_like_datamatrix(const pixel_map* page, const char_box* box, int cs);
// Frames (x0, y0, x1, y1) of the symbols among the job's boxes, so that stages changing pixels
// before the barcode search can leave the symbols and the module groups inside them alone.
constexpr int kMaxDatamatrixFrames = 64;
struct datamatrix_frames {
    int count;
    int frame[kMaxDatamatrixFrames][4];
};
int find_datamatrix_frames(ocr_job* job, datamatrix_frames* out);
bool datamatrix_frames_cover(const datamatrix_frames* frames, const char_box* b);
// Data regions along one direction for a clock count (dark clock modules) of that direction.
int datamatrix_regions(int clock_count);
// F dark modules on the top clock track, G on the right one: an ECC200 size?
bool datamatrix_size_accepted(int f, int g);
// Reads the codewords of a data area (one byte per module, 1 = dark, ncol per row) in the
// standard placement order; out holds nrow * ncol / 8 bytes. Returns the number read.
// trace (may be null) gets per codeword its anchor column, row and sweep direction.
struct datamatrix_trace {
    int column, row, direction;
};
int read_datamatrix_codewords(const uint8_t* grid, int nrow, int ncol, uint8_t* out, datamatrix_trace* trace);
// Appends the text of one codeword (XML-escaped) at text + *pos, if it fits in capacity bytes
// with room left for closing the element; false when it does not fit.
bool append_datamatrix_codeword(char* text, int* pos, int capacity, int codeword);
