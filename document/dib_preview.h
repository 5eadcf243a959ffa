#pragma once
#include "image/dib_core.h"

// Small drawing operations with fixed ink settings for previews, handle frames and handle
// squares over the canvas, and the transparency checkerboard. All draw into a 24-bit dib and
// keep no state.

// Every pixel of [left, right) x [top, bottom) inside the picture takes the colour.
void dib_fill_rect(dib* target, COLORREF colour, LONG left, LONG top, LONG right, LONG bottom);
// A new white 24-bit picture whose cell x cell squares with an even column plus row index
// (counted from the top-left) are 0xC0C0C0 grey. Null for a size or cell below 1 or no memory.
dib* dib_checkerboard(LONG width, LONG height, LONG cell);
