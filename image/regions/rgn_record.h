#pragma once
#include "platform/win_types.h"

// The selection region record: a rectangle of 32-bit cells, one per document pixel (0 outside,
// RGN_CELL_INSIDE fully inside, any other value a border code carrying partial coverage), the
// list of its border cells, and the data of the shape it was built from while it still is one.
// The record, its cells, its points and its border list are separate counted blocks owned by
// the record. A null region means that every pixel counts as inside.

constexpr DWORD RGN_CELL_INSIDE = 0x10000000;

constexpr LONG RGN_KIND_FREE = 0;
constexpr LONG RGN_KIND_POLYGON = 1;
constexpr LONG RGN_KIND_RECT = 2;
constexpr LONG RGN_KIND_ELLIPSE = 3;
constexpr LONG RGN_KIND_PIE = 4;
constexpr LONG RGN_KIND_ROUND_RECT = 5;
constexpr LONG RGN_KIND_BEZIER = 6;

// One entry of the border list: a position relative to the region's origin and its cell code.
struct rgn_border_cell {
    LONG x;
    LONG y;
    DWORD code;
};

struct rgn {
    LONG x; // document position of the array's left column
    LONG y; // and of its top row
    LONG width;
    LONG height;
    DWORD* cells; // width x height, row-major from the top row
    LONG kind;
    LONG point_count;
    POINT* points; // outline in document coordinates (kinds 1, 2, 6)
    // The eight shape words.
    LONG centre_x;
    LONG centre_y;
    LONG radius_x;
    LONG radius_y;
    LONG corner_radius;
    LONG start_angle;
    LONG sweep_angle;
    LONG bezier_layout;
    LONG border_count;
    rgn_border_cell* border;
};

// A region of that size at (x, y) with every cell 0; null for an empty size or no memory.
rgn* rgn_create(LONG width, LONG height, LONG x, LONG y);
// A zero-filled counted cell array; null for an empty or oversized array.
DWORD* rgn_alloc_cells(LONG width, LONG height);
void rgn_free(rgn* region);
// The region itself when its border list and size are non-empty; otherwise it is freed.
rgn* rgn_free_if_empty(rgn* region);
int rgn_get_rect(const rgn* region, RECT* out);
// Without a region every point is inside (RGN_CELL_INSIDE, 1). With one: 1 and the cell when
// (x, y) lies in the array and its cell is non-zero; else 0.
int rgn_get_cell(const rgn* region, LONG x, LONG y, DWORD* out_cell);
int rgn_set_cell(rgn* region, LONG x, LONG y, DWORD value);
// 1 when (x, y) lies in the array and its cell is exactly RGN_CELL_INSIDE.
int rgn_is_inside(const rgn* region, LONG x, LONG y);
// Forgets the shape: points freed, kind, point count and the shape words zero.
void rgn_clear_shape(rgn* region);
