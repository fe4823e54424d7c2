// Progress output to a file or pipe, throttled to about one report per ten seconds.
#pragma once

#include <cstdio>
#include <ctime>

struct progress_counter {
    const char* name;  // not owned
    int last = -1;
    int maximum = 0;
    int skip = 0;
    time_t start = 0;
    time_t last_time = 0;
};

progress_counter* progress_counter_new(const char* name, int maximum);
void progress_counter_free(progress_counter* c);
// Opens the progress file ("-" = the job's text output, standard output when null; "" = off);
// 0 or -1.
int progress_open(const char* name, FILE* text_output);
void progress_close();
void progress_step(int value, progress_counter* c);
