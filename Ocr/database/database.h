// The pattern database: glyph pictures taught by the user, kept as PBM files in a directory
// with a list file "db.lst" that ties each picture to a character or a string.
#pragma once

#include <cstdio>

struct ocr_job;
struct char_box;
struct pixel_map;

constexpr int kDbPathMax = 255;  // directory + file name, bytes
constexpr int kDbNoMatch = 0xE000;

// Loads the list file and its pattern images into job->pattern_db.
// 0; 1 when the list file cannot be opened; -1 when a listed image cannot be read (the run
// must end: the database on disk does not match its list).
int load_db(ocr_job* job);
// Best database code for the box, 0xE000 when none; with mode bit 128 asks the user.
int ocr_db(ocr_job* job, char_box* box);
// Writes the box's picture as a new pattern file and appends its list line.
// 0; 1 list file not accessible; 2 no memory; -1 the box cannot be copied; 3 the pattern
// file cannot be written (the list is then left as it was).
int store_db(ocr_job* job, char_box* box);
// 0 (identical) .. 100; p1/b1 is the pattern, p2/b2 the page box; dark below cs.
int pattern_distance(const pixel_map* p1, const char_box* b1, const pixel_map* p2, const char_box* b2, int cs);
// The question for an unknown box (mode bit 128); the answer is read from job->db_answers
// (standard input when null). Returns the code for the box: result unchanged, the typed code,
// or '_' for a typed string.
int ask_db_question(ocr_job* job, char_box* box, int result);
// The console picture of the box and its surroundings, shown above the question.
void print_box_environment(const ocr_job* job, const char_box* box);

// A pattern that owns its image (and the image's pixels); for list_clear_all.
void free_pattern(void* pattern);
// A copy of the page box that owns a copy of its frame's pixels, with its frame, start point
// and reference rows moved into the copy's own coordinates; null when memory is short.
char_box* pattern_from_box(const char_box* box);

// Directory of the database: the -p option or "./db/".
const char* db_directory(const ocr_job* job);
// dir + name into out (kDbPathMax + 1 bytes); false when too long.
bool db_join_path(char* out, const char* dir, const char* name);
// A list line's file name stays inside the database directory: not absolute, no "..".
bool db_name_is_safe(const char* name);
// Parses one list line (CR/LF already removed; not empty, not a comment) into name and result.
// kind: 0 none, 1 code, 2 string (malloc'ed into *text), -1 bad quoted string, -2 no memory.
struct db_line {
    char name[kDbPathMax + 1];
    int kind;
    int code;
    char* text;
};
void parse_db_line(const char* line, db_line* out);
