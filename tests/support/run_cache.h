#pragma once
#include <string>

// What a test program finds out by running the program and what every other test program of the
// same ctest run would find out alike (where the board's buttons are on a screen of a size): kept
// for the run in the folder ctest names in MOX_RUN_CACHE (emptied as the run starts, so nothing
// of an earlier build is read), so that it is found once a run instead of once a program. Without
// that folder (a test started by hand) each program finds it out for itself.

// The text kept under `key` in this run; empty when none was kept yet.
std::string run_cache_read(const std::string& key);
// Keeps the text under `key` for the rest of the run (whole, or not at all: programs that find it
// out at the same time each write their own copy and the last one stays).
void run_cache_write(const std::string& key, const std::string& text);
