#include "Ocr/diag.h"

#include <cstdarg>

#include "Ocr/job.h"

static FILE* g_diag = nullptr;

FILE* diag_stream() { return g_diag ? g_diag : stderr; }

void set_diag_stream(FILE* f) { g_diag = f; }

void diag(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vfprintf(diag_stream(), fmt, args);
    va_end(args);
}

int diag_verbose() { return current_job ? current_job->options.verbose : 0; }
