#pragma once
#include "image/regions/rgn_record.h"

// Copies, comparison and shape data of regions, and the three set operations.
//
// What a null region means depends on where it appears, and every function here says which:
// - as the selection a pixel is looked up in (rgn_get_cell), null is "no selection", so every
//   pixel counts as selected;
// - as an input of a set operation, null is "no region given": intersecting with it leaves the
//   other region as it is, adding it or subtracting it changes nothing, and subtracting from it
//   leaves nothing;
// - as a result of a set operation or of rgn_from_mask, null is "nothing": the result holds no
//   pixel. A caller that keeps the result as a selection must not read such a null as "every
//   pixel selected" unless dropping the selection is what it means to do.
// Set operations never change or free their inputs.

// A deep copy (cells, border list, kind, shape words, points); null for null. When the border
// list or the points cannot be copied for want of memory the copy lacks them.
rgn* rgn_copy(const rgn* region);
// 1 for the same pointer; 0 when either is null; else whether origin, size and every cell are
// equal (the border list and shape data are not compared).
int rgn_equal(const rgn* a, const rgn* b);
// Replaces the shape data by a kind and a copy of the points (the eight shape words zeroed);
// the shape is cleared again (kind 0) when the copy cannot be made.
void rgn_set_shape(rgn* region, LONG kind, LONG point_count, const POINT* points);
// Moves the shape data (centre or outline points) by (dx, dy); cells and origin stay.
void rgn_offset_shape(rgn* region, LONG dx, LONG dy);

// The common part of two regions. Both null: null. One null: a copy of the other. Bounding
// rectangles without a common pixel: null (nothing).
rgn* rgn_intersect(const rgn* a, const rgn* b);
// Both regions together. Both null: null. One null: a copy of the other. Regions whose cells do
// not overlap keep both soft edges as they were; overlapping ones get a fresh edge. Two regions
// together are never nothing: with both given, null means the union could not be made (its
// bounding rectangle beyond the limits, or no memory), and the caller keeps what it had.
rgn* rgn_union(const rgn* a, const rgn* b);
// a without b. a null: null (nothing). b null, or disjoint bounding rectangles: a copy of a.
// Null when b covers all of a.
rgn* rgn_subtract(const rgn* a, const rgn* b);

// A region at (0, 0) from a row-major byte mask, top row first: every byte other than 0 and 2
// is inside. Trimmed to its content, edge smoothed, border built, kind 0. Null for a null mask,
// an empty size, no memory, or when nothing is inside.
rgn* rgn_from_mask(const BYTE* mask, LONG width, LONG height);
