// Page input (PNM streams, PCX), thresholding, and the PPM/PBM writers.
#pragma once

#include "Ocr/pixmap.h"

struct ocr_job;

// Reader results: another image follows / the stream ended / no image.  READ_FAILED is a
// fault that ends the run (header error, no memory, unsupported input).
constexpr int READ_MORE = 1, READ_LAST = 0, READ_NONE = -1, READ_FAILED = -2;

int read_pnm(const char* name, pixel_map* result, int verbose);
// Closes a PNM stream left open by an unfinished run and forgets its state.
void pnm_stream_reset();
int read_pcx(const char* name, pixel_map* result, int verbose);
// Does the engine read this input itself: standard input ("-"), a PCX name, or a file that
// starts as PNM (P1 to P6) or PCX (10) does? A missing file counts as its own when named .pnm,
// .pbm, .pgm or .ppm, so that the engine's reader says that it cannot be opened.
bool engine_reads_input(const char* name);

int compute_otsu_threshold(uint8_t* pixels, int row_length, int x0, int y0, int dx, int dy, int verbose);
int apply_threshold(uint8_t* pixels, int row_length, int x0, int y0, int dx, int dy, int threshold);

// 0, -1 for names holding "|", READ_FAILED when the file cannot be written.
int write_ppm(const char* name, const pixel_map* p);
int write_pbm(const char* name, pixel_map* p);
int write_debug_image(const char* name, ocr_job* job, int flags);

// Error line of a reader unit: "ERROR <unit> L<line>: <text>".
void unit_error(const char* unit, int line, bool leading_newline, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
#define PNM_ERROR(...) unit_error("Ocr/pnm", __LINE__, true, __VA_ARGS__)
#define PCX_ERROR(...) unit_error("Ocr/pcx", __LINE__, false, __VA_ARGS__)
