#pragma once
#include "image/dib_core.h"

#include <cstdio>

// Windows BMP files: a 14-byte file header followed by the bitmap header, the palette and the
// rows. Read: uncompressed 1-, 4-, 8- and 24-bit pictures keep their depth (8-bit palette
// indices stay the pixel bytes); RLE8 and RLE4 become 8-bit with the file's palette; 16- and
// 32-bit pictures become 24-bit. Every size, count and run is checked against the picture
// limits and against what is really in the file.
dib* dib_read_bmp(FILE* file);       // the file stays open; null on any error
dib* dib_read_bmp_close(FILE* file); // the same, then closes the file
// Writes the file header and the whole block, replacing the file only once everything is
// written; 1, or 0 for a null or invalid picture or a write error.
int dib_save_bmp(const char* path, const dib* picture);
