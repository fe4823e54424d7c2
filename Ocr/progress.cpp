/*
 * Writes progress lines for long loops to one process-wide destination, throttled by both count
 * and time. The destination is opened first; a loop then creates a counter, reports its values
 * through it and frees it. While no destination is set, a step returns at once, so loops need not
 * check.
 */
#include "Ocr/progress.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "Ocr/diag.h"

namespace {
FILE* g_file = nullptr;        // a file we opened
FILE* g_text_output = nullptr;  // "-": the job's text output (standard output unless "-o")
const int kInterval = 10;      // seconds between reports

FILE* progress_file() {
    return g_text_output ? g_text_output : g_file;
}
}  // namespace

progress_counter* progress_counter_new(const char* name, int maximum) {
    progress_counter* c = new (std::nothrow) progress_counter;
    if (!c) return nullptr;
    c->name = name;
    c->maximum = maximum;
    c->start = c->last_time = time(nullptr);
    return c;
}

void progress_counter_free(progress_counter* c) { delete c; }

void progress_close() {
    if (g_file) fclose(g_file);
    g_file = nullptr;
    g_text_output = nullptr;
}

int progress_open(const char* name, FILE* text_output) {
    progress_close();
    if (!name || !*name) return 0;
    if (name[0] == '-' && name[1] == 0) {
        // This stream is borrowed: progress_close only forgets it and closes nothing but g_file.
        g_text_output = text_output ? text_output : stdout;
        return 0;
    }
    g_file = fopen(name, "w");
    if (!g_file) g_file = fopen(name, "a");
    if (!g_file) {
        diag("could not open %s for progress output\n", name);
        return -1;
    }
    return 0;
}

void progress_step(int value, progress_counter* c) {
    FILE* f = progress_file();
    if (!f || !c || value - c->last <= c->skip) return;
    time_t now = time(nullptr);
    long dt = (long)(now - c->last_time);
    // Steps less than 4 seconds after the last report widen the skip (0, 1, 3, 7, up to 2047), so
    // a fast loop seldom reaches the clock.
    if (5 * dt < 2 * kInterval && value - c->last >= c->skip && c->skip < 1024) c->skip = 2 * c->skip + 1;
    if (3 * dt < 2 * kInterval) return;
    if (2 * dt > 3 * kInterval) c->skip >>= 1;
    // Zero prints no line because the estimate divides by value: 50 of 200 done in 20 seconds
    // gives 80 seconds in total.
    if (value != 0) {
        long elapsed = (long)(now - c->start);
        const bool standard = g_text_output || f == stdout || f == stderr || f == stdin;
        fprintf(f, " progress %s %5d / %d  time[s] %5ld / %5ld  (skip=%d)%c", c->name, value, c->maximum,
                elapsed, (long)c->maximum * elapsed / value, c->skip, standard ? '\r' : '\n');
    }
    fflush(f);
    c->last = value;
    c->last_time = now;
}
