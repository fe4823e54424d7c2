// Where the engine's diagnostics go: standard error unless the job's "-e" opened a log file.
#pragma once

#include <cstdio>

FILE* diag_stream();
// Sets the diagnostics stream (null = standard error again).
void set_diag_stream(FILE* f);
void diag(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The running job's verbose bits (0 while no job runs).
int diag_verbose();
