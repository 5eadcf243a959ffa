#pragma once
#include "platform/win_types.h"

// The poly-Bezier outline the Bezier pages (the drawing tool's and the selection's) edit in view
// coordinates: anchor 0, then for each further anchor its two control points and the anchor
// itself, so that anchor i is point 3i. A new segment's control points start at a third and two
// thirds of its chord. Node c (c >= 1) has two handles: the direct one, point 3c - 1, and its
// mirror about the anchor; dragging either reshapes the segment that ends at the node.
struct bezier_outline {
    static constexpr int capacity = 2000;
    // An anchor is added only while at most this many points are held.
    static constexpr int most_before_add = 1994;

    int32_t count = 0;
    POINT points[capacity] = {};
    int32_t selected_node = -1; // -1 none
    int32_t handle_side = 0;    // 0 the mirrored handle, 1 the direct one
    int32_t square_width = 8;   // the handle squares
    int32_t square_height = 8;
};

// Appends an anchor (the first alone, each later one with its two control points); 0 when more
// than 1994 points are held.
int bezier_add_point(bezier_outline* o, LONG x, LONG y);
void bezier_clear_points(bezier_outline* o);
// Returns the outline to its first anchor when at least 2 points are held and the last differs
// from it. The closing anchor is allowed at the point limit, so an outline can always be closed.
void bezier_close_outline(bezier_outline* o);
// The selected node's handle: side 1 the direct one, side 0 its mirror; (0, 0) without a node.
POINT bezier_handle_point(const bezier_outline* o, int side);
// The square of a point (square size, centred, half sizes by integer division; right and
// bottom excluded) and whether a position lies in it.
RECT bezier_point_square(const bezier_outline* o, POINT p);
void bezier_handle_rect(const bezier_outline* o, RECT* out, int side);
int bezier_handle_hit(const bezier_outline* o, int side, LONG x, LONG y);
// Whether the position lies in the square of point index.
int bezier_hit_point(const bezier_outline* o, int index, LONG x, LONG y);
// Moves the selected node's direct handle to the target: point 3c - 1 becomes it and point
// 3c - 2 the midpoint of anchor c - 1 and it. Side 0 takes the target mirrored about the anchor.
void bezier_drag_handle(bezier_outline* o, int side, LONG x, LONG y);
