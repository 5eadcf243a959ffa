#pragma once
#include "platform/win_types.h"

#include <cstdint>

// The arithmetic of the transform pages, apart from the pages so that it can be checked alone.
// View rectangles and pointer positions are view (client) coordinates; they can be far beyond
// the screen on a strongly zoomed view, so products are taken in 64 bits and results saturate.

// A value brought into the range of LONG.
LONG saturate_long(int64_t value);

// The four corners of a preview, in drawing order (corner k to corner k + 1, mod 4).
struct preview_corners {
    POINT corner[4];
};

// The move handle's preview: the rectangle V moved by the pointer's displacement.
preview_corners move_preview(const RECT& v, POINT press, POINT current);
// The rotate handle's preview: V's corners turned about its centre by the angle the pointer
// swept around it.
preview_corners rotate_preview(const RECT& v, POINT press, POINT current);
// The scale handle's preview: V grown by the pointer's displacement on each side, mirrored about
// the centre; 0 (no preview) unless both sizes stay positive.
int scale_preview(const RECT& v, POINT press, POINT current, preview_corners* out);
// The bounding rectangle of the corners grown by 1 (what a repaint of the preview covers).
RECT preview_bounds(const preview_corners& corners);

// The angle in radians the pointer swept from P to Q about the centre (counter-clockwise
// positive, single precision), points in document coordinates with y pointing down.
float swept_angle(LONG cx, LONG cy, POINT p, POINT q);
// The whole degrees a summed angle turns the picture by (toward zero).
int rotation_degrees(float angle);
// The size the scale handle sets: twice the pointer's distance from the centre, right and up.
// 0 when a size is not positive or the picture it asks for is beyond the program's limits.
int scale_size(LONG cx, LONG cy, POINT q, LONG* width, LONG* height);
