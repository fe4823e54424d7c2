// Spaces, context correction, assembling the output text, and the character-code services.
#pragma once

#include "Ocr/box.h"
#include "Ocr/job.h"

// Character code + accent modifier -> precomposed character (unchanged when there is none).
int compose(int code, int modifier);
// The text of a code in an output format; valid until eight further calls.
const char* code_to_text(int code, int format);

int check_word_pitch(ocr_job* job);
int insert_spaces(pixel_map* page, ocr_job* job);
int change_char(const ocr_job* job, char_box* b, int code);
int context_correction(ocr_job* job);
int store_boxtree_to_lines(ocr_job* job, int mode);

// Growable text buffer of the output assembly.
struct text_buffer {
    char* text = nullptr;
    int used = 0;
    int capacity = 0;
};
void append_text(text_buffer* buf, const char* text);
