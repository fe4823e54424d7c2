// The job of one ocr_main call: options, the page, its boxes, lines and finished text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Ocr/input/grey_prep.h"
#include "Ocr/list.h"
#include "Ocr/pixmap.h"

constexpr int MAXlines = 1024;

// Detected text lines; entry 0 is a placeholder. Rows are measured at x = 0.
struct line_table {
    int entries = 0;
    int dx = 1024, dy = 0;  // rotation vector: offset of a point at x is x * dy / dx
    int m1[MAXlines], m2[MAXlines], m3[MAXlines], m4[MAXlines];
    int x0[MAXlines], x1[MAXlines];
    int wt[MAXlines];
    int pitch[MAXlines];
    int mono[MAXlines];
};

enum output_format_code { FMT_ISO8859_1 = 0, FMT_TEX, FMT_HTML, FMT_XML, FMT_SGML, FMT_UTF8, FMT_ASCII };

struct job_options {
    const char* database_path = nullptr;
    int output_format = FMT_UTF8;
    int cs = 0;
    int dust_size = -1;
    int space_width = 0;
    int verbose = 0;
    const char* char_list = "_";
    const char* char_filter = nullptr;
    int mode = 0;
    int only_numbers = 0;
    int certainty = 95;
    const char* unrecognized_marker = "_";
};

// Pages from elsewhere: a host that decodes other file formats hands the engine grey pages.
// read() fills page (one byte per pixel, malloc'ed) from the input named, and returns what
// the PNM reader returns (READ_MORE, READ_LAST, or negative), or READ_OWN_READERS to let the
// engine's own PNM and PCX readers read that input.
constexpr int READ_OWN_READERS = 2;
struct page_reader {
    int (*read)(void* context, const char* input_name, pixel_map* page, int verbose) = nullptr;
    void* context = nullptr;
};

struct ocr_job {
    const char* input_name = "-";
    pixel_map page;
    pixel_map debug_page;
    int nrun = 0;
    ocr_list pattern_db;
    ocr_list boxes;
    ocr_list text_lines;  // owned texts (malloc)
    line_table lines;
    int avX = 5, avY = 8;
    int sumX = 0, sumY = 0;
    int numC = 0;
    std::vector<ink_band> sheared_rows;  // rows of the lines set upright (italics)
    job_options options;

    FILE* out = nullptr;          // recognised text: standard output unless "-o" opened a file
    bool out_owned = false;
    FILE* log = nullptr;          // diagnostics file opened by "-e", if any
    int pages_done = 0;           // pages of this call; only the first one may use "-l"
    FILE* db_answers = nullptr;   // answers to the pattern database's question; null = stdin
    const page_reader* reader = nullptr;  // the host's reader of other formats, if any
};

// Mode bits.
constexpr int MODE_DATABASE = 2, MODE_ZONING = 4, MODE_NO_COMPARE = 8, MODE_NO_DIVIDE = 16,
              MODE_NO_CONTEXT = 32, MODE_PACK = 64, MODE_EXTEND_DB = 128, MODE_NO_BUILTIN = 256,
              MODE_NO_CLASSIFIER = 512;

// Results of parse_options: go on, or stop the call with success / failure.
constexpr int OPTIONS_OK = 0, OPTIONS_STOP = 1, OPTIONS_FAIL = -1;

int ocr_main(int argc, char** argv);
// ocr_main with the host's reader of other formats, asked first for every page.
int ocr_main_with_reader(int argc, char** argv, const page_reader* reader);

// A grey picture in memory: one byte per pixel, 0 black and 255 white, rows stride bytes apart.
struct grey_picture {
    const uint8_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
};
// Recognises one picture held in memory with the options (its output format among them) and
// appends the text, line by line as ocr_main writes it, to *text. Returns 0, negative on failure.
int ocr_recognize(const grey_picture& picture, const job_options& options, std::string* text);
void job_setup(ocr_job* job);
int parse_options(ocr_job* job, int argc, char** argv);
// The input that parse_options would read for this argument vector ("-": standard input),
// found without opening anything.
const char* input_named(int argc, char** argv);
void job_setup_page(ocr_job* job);
int read_page(ocr_job* job);
int pgm2asc_main(ocr_job* job);
int write_text_lines(ocr_job* job);
void job_release_page(ocr_job* job);
void job_release(ocr_job* job);
int show_banner(int flags);
int show_usage();
void print_option_summary(const ocr_job* job);
