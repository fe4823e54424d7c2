/*
 * Formats diagnostics onto one process-wide stream, looked up at each call, and keeps a
 * process-wide verbose value whose setter returns the previous one for restoring.
 */
#include "Ocr/diag.h"

#include <cstdarg>

static FILE* g_diag = nullptr;
static int g_verbose = 0;

FILE* diag_stream() { return g_diag ? g_diag : stderr; }

void set_diag_stream(FILE* f) { g_diag = f; }

void diag(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vfprintf(diag_stream(), fmt, args);
    va_end(args);
}

int diag_verbose() {
    return g_verbose;
}

int set_diag_verbose(int verbose) {
    const int before = g_verbose;
    g_verbose = verbose;
    return before;
}
