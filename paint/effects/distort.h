#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"

// Distortions that move a layer's pixels instead of painting new colour: the lens magnifies or
// pinches a disc, the warp pushes pixels along a dragged stroke, the water drop ripples the area
// around a point and the mesh distorts the whole selection by a jittered grid. Each works inside
// a selection (null: none) and reports a dirty rectangle in layer coordinates, zeroed first and
// left zero when nothing changed. Callers push the undo step before and redraw after.

constexpr int WARP_MIN_RADIUS = 10;
constexpr int WARP_MAX_RADIUS = 100;
constexpr double WARP_STEP = 10; // the stroke is pushed in pieces of this length
// Callers (and macro files) pass sizes; these bounds keep one call short.
constexpr int LENS_MAX_RADIUS = 2048;
constexpr int WATER_DROP_MAX_RADIUS = 200;
constexpr int MESH_MAX_AMOUNT = 4096;
constexpr LONG WARP_MAX_COORDINATE = 65536; // strokes reaching further are refused
constexpr float WARP_MAX_STRENGTH = 1000;

// Magnifies (strength below 1) or pinches (above 1) the disc of the radius centred on column x
// and row y - 1. 0 when the layer is null, has an alpha plane or its copy cannot be made; else
// 1, also when the disc with a one-pixel margin does not fit inside the layer, or the strength
// is not above 0 or lies within 0.01 of 1 (then nothing changes).
int lens_apply(layer_bitmap* layer, LONG x, LONG y, LONG radius, float strength, const rgn* selection, RECT* dirty);

// Pushes the content along the stroke from (x0, y0) to (x1, y1) inside a capsule of the radius
// (clamped to 10..100); the strength is raised to at least 0.05. The alpha factor (callers pass
// 1) thins the alpha that is dragged along. 0 when the layer is null, the stroke is shorter than
// 1 px or reaches beyond WARP_MAX_COORDINATE; else 1.
int warp_stroke_apply(layer_bitmap* layer, LONG radius, LONG x0, LONG y0, LONG x1, LONG y1, float strength,
                      float alpha_factor, const rgn* selection, RECT* dirty);

// Ripples the area around (x, y) as a drop of the radius falling into water. 0 when the layer
// is null or has an alpha plane, the selection misses the layer, radius + 8 is not above 1, or
// the work buffers cannot be had; else 1. Radii above WATER_DROP_MAX_RADIUS count as that.
int water_drop_apply(layer_bitmap* layer, LONG x, LONG y, LONG radius, const rgn* selection, RECT* dirty);

// Distorts the selected part of the layer by a grid of 16-px cells whose inner vertices are
// moved by draws of the shared random generator (the amount, at least 8, shifts them up and
// left). 0 when the layer is null or has an alpha plane, the selection misses the layer, or
// the grid cannot be had; else 1.
int mesh_distort_apply(layer_bitmap* layer, const rgn* selection, int amount, RECT* dirty);
