#pragma once
#include "image/dib_core.h"

#include <cstdio>

// PNG files through libpng, 8-bit samples only: grey and palette pictures become 8-bit blocks
// (a paletted one keeps exactly the file's palette), RGB becomes 24-bit, RGBA 24-bit plus its
// alpha as an 8-bit grey block. Interlaced files are read too. Other sample layouts (16-bit
// samples, 1-, 2- and 4-bit pixels, grey with alpha) are refused.

// Reads the file and always closes it. For an RGBA file and a non-null out argument the alpha
// comes back in *alpha; otherwise *alpha is set to null. Null on any error.
dib* dib_read_png(dib** alpha, FILE* file);
// Writes RGB, or RGBA when an 8-bit alpha of the picture's size is given; the file is replaced
// only once everything is written. 1, or 0 for a bad picture or alpha or a write error.
int dib_save_png(const char* path, const dib* picture, const dib* alpha);
