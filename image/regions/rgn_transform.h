#pragma once
#include "image/regions/rgn_record.h"

// Geometric operations on regions. A region that still is a plain shape (rectangle, ellipse,
// rounded rectangle, polygon, Bezier outline) is rebuilt exactly from its shape data; any
// other region has its cells moved. Each operation either changes its input in place and
// returns it, or frees it and returns a new region, so a caller always replaces its pointer by
// the result. When a rebuild or a new cell array cannot be made, the input comes back as it was.

// Shrinks the array in place to its non-zero content. With the symmetric flag the same margin
// is cut from both sides of each axis, so the centre stays where it was. Nothing happens when
// nothing is set, nothing would change, or memory runs out. The shape is cleared (kind 0).
void rgn_trim(rgn* region, bool symmetric);

// Quarter turn about the region's centre. Rectangles, ellipses and rounded rectangles are
// rebuilt with their sizes exchanged; every other region has its cells turned counter-clockwise
// on the screen and becomes kind 0. Null for null.
rgn* rgn_turn_90(rgn* region);
// Rotation by an angle in degrees, counter-clockwise on the screen: exactly 90 is rgn_turn_90,
// any other angle turns the cells and gives a fresh soft edge (kind 0). Null for null.
rgn* rgn_rotate(float degrees, rgn* region);
// Resize to width x height about the same centre: rectangles, ellipses and rounded rectangles
// are rebuilt at the new size, other regions are resampled (kind 0). Null for null; the region
// unchanged for a size of 0 or less, or one it cannot take (beyond the limits, no memory).
// *resized, when given, says whether the region took the new size.
rgn* rgn_resize(rgn* region, LONG width, LONG height, bool* resized = nullptr);
// Left-right (mirror) and top-bottom (flip) about the region's centre. Polygons and Bezier
// outlines are rebuilt from their mirrored outline; pies and free regions have their cells and
// border list mirrored (a pie's centre and angles follow); rectangles, ellipses and rounded
// rectangles are symmetric and come back unchanged. Null for null.
rgn* rgn_mirror(rgn* region);
rgn* rgn_flip(rgn* region);

// The in-place cell steps of the operations above. Each replaces the cell array, or leaves the
// region unchanged when the new array cannot be allocated.
void rgn_turn_cells_90(rgn* region);                           // border rebuilt from the cells, kind 0
void rgn_rotate_cells(rgn* region, float degrees);             // then trimmed and recomputed, kind 0
bool rgn_resample_cells(rgn* region, LONG width, LONG height); // then recomputed, kind 0; false: unchanged
void rgn_mirror_cells(rgn* region);                            // border list mirrored; shape kept
void rgn_flip_cells(rgn* region);                              // border list flipped; shape kept
