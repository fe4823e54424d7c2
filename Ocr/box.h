// Character boxes: one connected component with its outlines and recognition candidates.
#pragma once

#include <cstdint>

#include "Ocr/list.h"
#include "Ocr/pixmap.h"

constexpr int UNKNOWN = 0xE000;
constexpr int PICTURE = 0xE001;

constexpr int kMaxFrames = 8;         // outlines per box
constexpr int kMaxFramePoints = 128;  // outline points per box, all outlines together
constexpr int kMaxCandidates = 9;     // candidates held
constexpr int kCandidateSlots = 10;

struct char_box {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // frame, inclusive
    int x = 0, y = 0;                    // start pixel of the first outline
    int dots = 0;
    int num_boxes = 1;
    int num_subboxes = 0;
    uint16_t c = UNKNOWN;
    uint16_t mod = 0;
    int number = 0;
    int line = 0;
    int m1 = 0, m2 = 0, m3 = 0, m4 = 0;
    pixel_map* image = nullptr;  // not owned
    int num_ac = 0;
    uint16_t alt_codes[kCandidateSlots] = {};
    int alt_weights[kCandidateSlots] = {};
    char* alt_strings[kCandidateSlots] = {};  // owned
    int num_frames = 0;
    int frame_area[kMaxFrames] = {};
    int frame_perimeter[kMaxFrames] = {};
    int frame_end[kMaxFrames] = {};
    int outline[kMaxFramePoints][2] = {};
};

char_box* box_create();
char_box* box_copy(const char_box* b);
void box_free(char_box* b);
void box_free_datum(void* b);  // for list_clear_all

// Outlines.
int frame_vector(char_box* b, int x, int y, int cs, int mark, int diag, int start_direction);
int reduce_vectors(char_box* b);
int merge_boxes(char_box* target, char_box* other);
int cut_box(char_box* b);
inline int frame_start(const char_box* b, int k) { return k > 0 ? b->frame_end[k - 1] : 0; }
inline int total_points(const char_box* b) { return b->num_frames > 0 ? b->frame_end[b->num_frames - 1] : 0; }

struct ocr_job;

// Candidates. The job's character filter (none without a job) keeps codes out.
void setac(const ocr_job* job, char_box* b, int code, int weight);
void setas(const ocr_job* job, char_box* b, const char* text, int weight);
int testac(char_box* b, int code);
void clear_candidates(char_box* b);
bool char_filter_allows(const char* filter, int code);

// Diagnostic listings, read with the job's threshold.
void dump_box(const ocr_job* job, const char_box* b);
void list_two_patterns(const ocr_job* job, const char_box* a, const char_box* b);
void list_shapes(ocr_job* job);

// Finds every connected component of the job's page; returns numC.
int scan_boxes(ocr_job* job, pixel_map* page);
