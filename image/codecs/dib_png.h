#pragma once
#include "image/dib_core.h"

#include <cstdio>
#include <vector>

// PNG files through libpng, 8-bit samples only: grey and palette pictures become 8-bit blocks
// (a paletted one keeps exactly the file's palette), RGB becomes 24-bit, RGBA 24-bit plus its
// alpha as an 8-bit grey block. Interlaced files are read too. Other sample layouts (16-bit
// samples, 1-, 2- and 4-bit pixels, grey with alpha) are refused.

// Reads the file and always closes it. For an RGBA file and a non-null out argument the alpha
// comes back in *alpha; otherwise *alpha is set to null. Null on any error.
dib* dib_read_png(dib** alpha, FILE* file);

// The receiver of a picture read a row at a time (dib_read_png_rows).
class dib_png_rows {
public:
    virtual ~dib_png_rows() = default;
    // The picture's size, and whether it has alpha, before any row; false stops the reading.
    virtual bool begin(int width, int height, bool has_alpha) = 0;
    // Row y (top first) as 24-bit BGR pixels and, for RGBA, its alpha (null for RGB); the
    // buffers are the reader's and change with the next row.
    virtual void row(int y, const BYTE* bgr, const BYTE* alpha) = 0;
    // Whether the file's checksums (chunk CRCs, the image data's Adler-32) are worked out and
    // compared: a file the program wrote itself a moment before may be read without them.
    virtual bool checksums() const { return true; }
};
// Reads an RGB or RGBA file without holding the whole picture, with the same samples as
// dib_read_png, and always closes the file. 1 on success; 0 on an error, or for a grey or
// paletted file (before begin), with the reason in dib_last_error. Rows handed over before an
// error in the file stay handed over.
int dib_read_png_rows(FILE* file, dib_png_rows* rows);
// Writes RGB, or RGBA when an 8-bit alpha of the picture's size is given; the file is replaced
// only once everything is written. 1, or 0 for a bad picture or alpha or a write error.
int dib_save_png(const char* path, const dib* picture, const dib* alpha);
// The same PNG file as bytes in memory (for a caller that writes several files as one); 1, or 0
// for a bad picture or alpha.
int dib_encode_png(const dib* picture, const dib* alpha, std::vector<BYTE>* bytes);
