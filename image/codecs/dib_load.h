#pragma once
#include "image/dib_core.h"

#include <cstdio>

// Picture loading by extension: the reader is picked by the text after the last "." of the
// path, upper-cased, and the result is always a 24-bit picture.

// A new 24-bit picture, or null when the name has no extension, the extension is unknown, the
// file cannot be opened or read, or the conversion fails.
dib* dib_load_file(const char* path);
// The same; for formats that carry transparency (PNG alpha) the mask receives a new 8-bit
// picture and the picture comes back as the reader made it; otherwise *mask is null.
dib* dib_load_file_masked(const char* path, dib** mask);

// The reader's own picture before any conversion (1-, 4-, 8- or 24-bit), with the PNG alpha
// in *mask when one is asked for. For tools that report what a file holds.
dib* dib_load_file_native(const char* path, dib** mask);

// The width and height the file's header states, read by extension without decoding the
// pixels; false for an unknown extension, a file that cannot be opened or a header that is not
// of its kind. For a caller that refuses pictures by size before it lets a reader allocate.
bool dib_file_picture_size(const char* path, LONG* width, LONG* height);

// Reads the next piece of a counted stretch: when the chunk length is below the remaining
// count, the remaining count shrinks by it; otherwise the chunk takes what remains and *end is
// set. Then one chunk of that length is read into the buffer. Returns 0.
int fread_chunk(DWORD* remaining, WORD* chunk, FILE* file, void* buffer, int* end);
