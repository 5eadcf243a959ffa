#pragma once
#include "platform/win_types.h"

// The geometry of the drag shapes of the draw tool, from the press point and the pointer, in
// screen coordinates. The sub-page number is the shape.
constexpr int DRAW_SHAPE_LINE = 0;
constexpr int DRAW_SHAPE_RECTANGLE = 1;
constexpr int DRAW_SHAPE_ELLIPSE = 2;
constexpr int DRAW_SHAPE_TRIANGLE = 3;
constexpr int DRAW_SHAPE_STAR = 4;
constexpr int DRAW_SHAPE_HEXAGON = 5;
constexpr int DRAW_SHAPE_ROUND_RECT = 6;
constexpr int DRAW_SHAPE_COUNT = 7;
constexpr int DRAW_SHAPE_MAX_POINTS = 11;

// A computed shape. Polygonal shapes (line, rectangle, triangle, star, hexagon) hold their
// outline, closed ones ending on their first point; the ellipse holds its centre and radii; the
// rounded rectangle its centre, half sizes and (radius, radius): the points the macro records.
struct draw_shape {
    int count = 0;
    POINT points[DRAW_SHAPE_MAX_POINTS] = {};
};

// The shape of a drag from press to pointer; with constrain (Ctrl held) the line keeps to the
// horizontal or vertical, the rectangle becomes a square and the ellipse a circle. 0 (count 0)
// for an unknown shape.
int draw_shape_compute(int shape, POINT press, POINT pointer, int constrain, draw_shape* out);
// The area the rubber band of a shape covers, grown by 2 pixels; empty for an empty shape.
RECT draw_shape_rect(int shape, const draw_shape& s);
