#pragma once
#include "platform/win_types.h"

#include <cstdio>

// The width and height a picture file states in its header, read without decoding anything
// else: what a caller checks before it lets a reader allocate for the pixels. Each reads from
// the start of the open file and answers false when the file is not of its kind or its header
// is cut short or states an empty size. The sizes are the ones the file's reader decodes (a
// GIF's logical screen, a JPEG's frame header, a BMP's absolute height).

bool bmp_picture_size(FILE* file, LONG* width, LONG* height);
bool png_picture_size(FILE* file, LONG* width, LONG* height);
bool jpeg_picture_size(FILE* file, LONG* width, LONG* height);
bool gif_picture_size(FILE* file, LONG* width, LONG* height);
bool pcx_picture_size(FILE* file, LONG* width, LONG* height);
bool tga_picture_size(FILE* file, LONG* width, LONG* height);
bool psd_picture_size(FILE* file, LONG* width, LONG* height);
// The first directory's ImageWidth and ImageLength.
bool tiff_picture_size(FILE* file, LONG* width, LONG* height);
