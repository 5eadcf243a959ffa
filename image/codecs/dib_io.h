#pragma once
#include <cstdint>
#include <cstdio>

// How many bytes remain from the current position to the end of an open file; -1 when the
// file cannot tell (a pipe). Readers compare sizes read from a file with it before allocating.
int64_t dib_file_remaining(FILE* file);
