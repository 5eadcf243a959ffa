#pragma once
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"

// Region shapes: each builder fills the interior cells with RGN_CELL_INSIDE and draws the
// outline as border codes carrying anti-aliasing, into the cells and, in drawing order, into
// the border list. The result keeps its shape data, so later turns, resizes and mirrors can
// rebuild the exact shape. All coordinates are document pixels; angles are whole degrees,
// counter-clockwise from the positive x axis with y pointing up. Builders return null when the
// shape is degenerate as each says, too large, or memory runs out.

// A polygon through the points (closed automatically; null when fewer than 3 points remain).
// Kind 2 for an axis-aligned rectangle of 4 points in either winding, else kind 1.
rgn* rgn_create_polygon(const POINT* points, LONG count);
// The rectangle [min x, max x) x [min y, max y), each pair in any order; null unless both
// spans are at least 3.
rgn* rgn_create_rect(LONG x1, LONG x2, LONG y1, LONG y2);
// An ellipse (radii raised to at least 1): a circle for equal radii, else scaled from a circle
// when the radii are close, else built row by row.
rgn* rgn_create_ellipse(LONG cx, LONG cy, LONG radius_x, LONG radius_y);
rgn* rgn_create_circle(LONG cx, LONG cy, LONG radius);
rgn* rgn_create_ellipse_scaled(LONG cx, LONG cy, LONG radius_x, LONG radius_y);
rgn* rgn_create_ellipse_general(LONG cx, LONG cy, LONG radius_x, LONG radius_y);
// A pie sector of the circle from the start angle sweeping counter-clockwise; null for a sweep
// of 0 or less, a circle for a sweep above 359.
rgn* rgn_create_pie(LONG cx, LONG cy, LONG radius, LONG start_degrees, LONG sweep_degrees);
// A rounded rectangle: half sizes at least 4, the corner radius within 2 .. smaller half - 2.
rgn* rgn_create_round_rect(LONG corner_radius, LONG cx, LONG cy, LONG half_width, LONG half_height);
// The area enclosed by a closed poly-Bezier (3n + 1 points, or separate 4-point segments with
// the layout flag).
rgn* rgn_create_bezier(bool four_point_layout, const POINT* points, LONG count);

// Where the edge (x0, y0) - (x1, y1) crosses row y: 0 not at all, 1 at out_x[0], 2 when the
// edge lies on the row (both ends in out_x).
int rgn_edge_crossing(LONG x0, LONG y0, LONG x1, LONG y1, LONG y, float out_x[2]);

// Outline generators: each writes its codes into the region's cells where they fall inside the
// array and pushes the same positions and codes into the collector when one is given.
// An anti-aliased edge, both ends included (edge samples; a zero-length edge is one
// full-coverage sample).
void rgn_edge_outline(LONG x0, LONG y0, LONG x1, LONG y1, rgn* region, rgn_border_cal* cal);
// Coverage samples around a full circle, or only those of the arc [start, start + sweep).
void rgn_circle_outline(rgn* region, LONG cx, LONG cy, LONG radius, rgn_border_cal* cal);
void rgn_arc_outline(rgn* region, LONG cx, LONG cy, LONG radius, LONG start, LONG sweep, rgn_border_cal* cal);
// The coverage (clamped to 0..1) at the eight (or four) symmetric points of (a, b) about the
// centre; the sweep forms keep only points whose angle lies in [start, start + sweep).
void rgn_plot8(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal);
void rgn_plot4(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal);
void rgn_plot8_in_sweep(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal, LONG start,
                        LONG sweep);
void rgn_plot4_in_sweep(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal, LONG start,
                        LONG sweep);
