#pragma once
#include "image/dib_core.h"

// Read-only picture readers picked by extension ("PCX", "TGA", "TIF", "PSD"). Each opens the
// file by path and returns a new picture of the file's own depth (1, 4, 8 or 24 bits per pixel,
// with a palette where the depth needs one; the PSD reader always 24 bits), or null with the
// reason in dib_last_error. Sizes, counts and offsets from the file are checked against what
// the file holds and against the picture limits before anything is allocated; layouts and
// compressions a reader does not decode are refused rather than shown black. Data that ends
// early leaves the rest of the picture black.

dib* dib_read_pcx(const char* path);
dib* dib_read_tga(const char* path);
// The first directory of the file.
dib* dib_read_tiff(const char* path);
// The merged composite image of an 8-bit RGB file; the file itself is never changed.
dib* dib_read_psd_composite(const char* path);
