#pragma once
#include "image/dib_core.h"

// Lines, outlines and curves drawn into a 24-bit picture. Each shape is made as a point trace
// (or, for ellipses and rounded rectangles, as the anti-aliased border of a region made for the
// purpose) and every point is blended with opacity x its coverage. With the invert flag each
// touched pixel takes its own inverse colour instead of the colour, which keeps rubber-band
// previews visible on any background; callers that want the colour itself pass false.
// Each returns 0 for a null or non-24-bit target, else 1.

// Straight pixels when horizontal or vertical, else anti-aliased.
int dib_draw_line(dib* target, LONG x1, LONG y1, LONG x2, LONG y2, COLORREF colour, float opacity, bool invert);
// Connected segments stamped as one trace (joints once); with the closed flag a closing
// segment when the last point differs from the first. Nothing for fewer than 2 points.
int dib_draw_polyline(dib* target, const POINT* points, LONG count, COLORREF colour, float opacity, bool invert,
                      bool closed);
// The four edges of [left, right) x [top, bottom), each a separate line (corners blend twice).
int dib_draw_rect_outline(dib* target, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour, float opacity,
                          bool invert);
// The anti-aliased border of an ellipse; nothing when a radius is 0 or less.
int dib_draw_ellipse(dib* target, LONG cx, LONG cy, LONG radius_x, LONG radius_y, COLORREF colour, float opacity,
                     bool invert);
// The anti-aliased border of a rounded rectangle; nothing when a size or the radius is below 1.
int dib_draw_round_rect(dib* target, LONG cx, LONG cy, LONG half_width, LONG half_height, LONG corner_radius,
                        COLORREF colour, float opacity, bool invert);
// A pie outline: the radius to the start, the arc counter-clockwise, the radius back.
int dib_draw_arc(dib* target, LONG cx, LONG cy, LONG radius, int start_degrees, int sweep_degrees, COLORREF colour,
                 float opacity, bool invert);
// A poly-Bezier (3n + 1 points, or 4-point segments with the layout flag) as a polyline.
int dib_draw_bezier(dib* target, const POINT* points, LONG count, bool four_point_layout, COLORREF colour,
                    float opacity, bool invert, bool closed);
