#pragma once
#include "image/dib_core.h"

// Small drawing operations with fixed ink settings for previews, handle frames and handle
// squares over the canvas, and the transparency checkerboard. All draw into a 24-bit dib and
// keep no state.

// A line whose pixels take their own inverse (rubber bands).
void dib_draw_line_inverted(dib* target, LONG x0, LONG y0, LONG x1, LONG y1);
// The four edges (left, top)-(right - 1, top), (right - 1, top)-(right - 1, bottom - 1),
// (left, bottom - 1)-(right - 1, bottom - 1), (left, top)-(left, bottom - 1), each a separate
// line, inverted (so the corners, inverted twice, keep their colour) or in opaque black.
void dib_draw_rect_outline_inverted(dib* target, LONG left, LONG top, LONG right, LONG bottom);
void dib_draw_rect_outline_black(dib* target, LONG left, LONG top, LONG right, LONG bottom);
// The border of an ellipse or rounded-rectangle region, inverted; nothing for a radius (or half
// size) below 1.
void dib_draw_ellipse_outline_inverted(dib* target, LONG cx, LONG cy, LONG radius_x, LONG radius_y);
void dib_draw_round_rect_outline_inverted(dib* target, LONG corner_radius, LONG cx, LONG cy, LONG half_width,
                                          LONG half_height);
// Every pixel of [left, right) x [top, bottom) inside the picture takes the colour.
void dib_fill_rect(dib* target, COLORREF colour, LONG left, LONG top, LONG right, LONG bottom);
// A new white 24-bit picture whose cell x cell squares with an even column plus row index
// (counted from the top-left) are 0xC0C0C0 grey. Null for a size or cell below 1 or no memory.
dib* dib_checkerboard(LONG width, LONG height, LONG cell);
