#pragma once
#include "paint/tips/dab_walk.h"
#include "paint/tips/tex_tip_set.h"
#include "platform/win_types.h"

struct layer_bitmap;
struct rgn;

// The clone brush: copies the pixels of a source layer, at the offset between the source point
// and the stroke's start, through the soft round textured tip (kind 13). Its tips come only
// from the installed tip files; there is no generated fallback.
struct clone_brush {
    int ready;
    int kind; // 13
    int size;
    layer_bitmap* target;
    double start_x, start_y;
    layer_bitmap* source;
    double source_x, source_y;
    const rgn* selection;
    tex_tip_set tips; // grid mode, tip size = size
    double last_x, last_y, current_x, current_y;
    double previous_pressure, current_pressure;
    int active;
    dab_walk_state walk;
    double spacing; // 2.5 / size within 0.1..0.25
    double opacity;
    double min_scale; // 0.5
    double factor;    // 1
    RECT dirty;
};

// Clears the brush and loads its tips for a size (at least 2) from the tip folder: the tone
// table and the tip-set picture must both be there. 1 when ready; 0 with the tip set freed.
// The brush must be zeroed or freed.
int clone_brush_init(clone_brush* brush, int size, const char* folder);
// Starts a stroke at (x, y); returns the ready flag.
int clone_brush_begin(clone_brush* brush, double x, double y, double pressure);
// One move to (x, y) copying from the source layer, whose point (source_x, source_y) matches
// the stroke's start. 1 when walked; refused when not ready or active and without both layers.
int clone_brush_move(clone_brush* brush, layer_bitmap* source, layer_bitmap* target, double source_x, double source_y,
                     double x, double y, double opacity, double pressure, const rgn* selection, RECT* dirty);
// Ends the stroke; returns the ready flag.
int clone_brush_end(clone_brush* brush);
// Frees the tip set and clears the brush.
void clone_brush_free(clone_brush* brush);
