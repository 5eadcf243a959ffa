#pragma once
#include <cstddef>

// The timing files beside stock frames: small ".ini" texts with "[SECTION]" lines and
// "KEY=VALUE" lines, names matched without regard to case (as the settings files they come
// from). The value of the key is read as text of at most max_chars characters.

// The delay in ticks of a key: the leading whole number of its value; a missing file, section or
// key, a value that is not a number, or a number of 1 or less gives 1.
int timing_file_delay(const char* path, const char* section, const char* key, size_t max_chars);
