#pragma once
#include "platform/win_types.h"

struct dib;

// The colour map of the gradient map: columns start..end of a 24-bit strip 256 pixels wide
// take, in every row, either the top row of the colour texture number gradient - 1 (when
// gradient > 0, and only when that texture is a picture 256 pixels wide) or the colours from
// fore (at start) to back (at end). Other columns keep what the strip holds. start and end are
// kept within 0..255 whatever the caller passes; nothing is written when end <= start.
void gradient_strip_fill(dib* strip, int start, int end, int gradient, COLORREF fore, COLORREF back);

// How many colour textures exist, counted from number 0 up to the first missing file.
int gradient_texture_count();
