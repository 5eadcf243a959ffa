#pragma once
#include "image/dib_core.h"

// JPEG files through libjpeg. Library errors never end the program: they come back as a null
// or 0 result with the file closed.

// Reads a colour JPEG into one counted block of 40 + stride x height bytes whose first 40 bytes
// are left zero for the caller's bitmap header, rows bottom-up in blue, green, red order.
// The outputs are set only on success. Greyscale files, truncated files and pictures beyond the
// limits are refused (null).
BYTE* jpeg_read_pixels(const char* path, int* width, int* height, short* components);
// jpeg_read_pixels with the header filled in: a 24-bit dib, or null.
dib* dib_read_jpeg(const char* path);
// Writes a 24-bit picture at quality 100; the file is replaced only once everything is
// written. 1, or 0 for a bad picture or a library or write error.
int dib_save_jpeg(const char* path, const dib* picture);
