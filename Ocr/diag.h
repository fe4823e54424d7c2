// Where the engine's diagnostics go: standard error unless the job's "-e" opened a log file.
#pragma once

#include <cstdio>

FILE* diag_stream();
// Sets the diagnostics stream (null = standard error again).
void set_diag_stream(FILE* f);
void diag(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The verbose bits of the job that runs (0 while none does), for helpers that write
// diagnostics without a job at hand.
int diag_verbose();
// Sets them for a job's run; returns the ones before, which a nested run gives back.
int set_diag_verbose(int verbose);
