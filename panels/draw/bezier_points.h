#pragma once
#include "platform/win_types.h"

#include <cstdint>

// The points of a bezier editor in screen coordinates, and the operations on them that the
// bezier draw page and the bezier selection page share. Anchor k is point 3k; the segment from
// anchor k - 1 to anchor k has its control points at 3k - 2 and 3k - 1, so a complete path has
// 3n + 1 points for n segments. Each operation does nothing (or answers empty) when the page
// that owns the points is not built.
constexpr int BEZIER_MAX_POINTS = 2000;
// Modes of an editor.
constexpr int BEZIER_EMPTY = 0;
constexpr int BEZIER_ADDING = 1;
constexpr int BEZIER_EDITING = 2;
constexpr int BEZIER_SELECTED = 3;
constexpr int BEZIER_DRAGGING = 4;

struct bezier_points {
    int32_t mode = BEZIER_EMPTY;
    int32_t count = 0;
    POINT points[BEZIER_MAX_POINTS] = {};
    int32_t current = -1; // the selected anchor, -1 none
    int32_t side = 0;     // the grabbed handle: 0 the mirrored one, 1 the control point itself
    int32_t handle_width = 8;
    int32_t handle_height = 8;
};

// The side of the point handles of the bezier pages and the polygon page: the environment's
// size of those squares (8 pixels), not the larger box of a placed object's handles.
int bezier_handle_size();

// Adds an anchor: the first as anchor 0, every later one with the two control points at a third
// and two thirds of the chord from the last point, so each new segment starts straight.
// Nothing once more than 1,994 points are stored.
void bezier_add_point(bezier_points* b, int built, int x, int y);
void bezier_clear_points(bezier_points* b, int built);
// The handle of the selected anchor: side 1 its incoming control point, side 0 that point
// mirrored through the anchor; (0, 0) without a selected anchor of 1 or above.
POINT bezier_handle_point(const bezier_points* b, int side);
// The handle's square (empty when not built) and whether a point lies in it (left and top
// inclusive).
RECT bezier_handle_rect(const bezier_points* b, int built, int side);
int bezier_handle_hit(const bezier_points* b, int built, int side, int x, int y);
// Whether a point lies on the handle square of point i.
int bezier_hit_point(const bezier_points* b, int built, int i, int x, int y);
// The bounding box of the points grown by half a handle and 1 pixel, with both handle squares
// from the selected mode on; empty without points.
RECT bezier_outline_rect(const bezier_points* b, int built);
