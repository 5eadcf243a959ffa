#pragma once
#include "paint/tips/dab_walk.h"
#include "platform/win_types.h"

struct dib;
struct layer_bitmap;
struct rgn;

// The bitmap-tip engine of the "cust" pens: one 8-bit coverage tip per size step, stamped along
// the stroke; pressure scales its coverage.
struct tip_brush {
    int loaded;
    int erasing; // the pen's eraser end: coverage takes paint away instead of laying colour
    layer_bitmap* layer;
    LONG width, height;
    const dib* pattern;
    const rgn* selection;
    BYTE r, g, b;
    double opacity;
    RECT dirty;
    int size;       // side n of the square tip
    BYTE* coverage; // n x n, rows top-down
    double last_x, last_y, current_x, current_y;
    double previous_pressure, current_pressure;
    int active;
    int has_pressure;
    dab_walk_state walk;
    double spacing;   // fraction of n - 1 between dabs: min(2 / n, 0.1)
    double min_scale; // 0.1
    double factor;    // 1
};

// The largest tip side a tip file may have.
constexpr int TIP_BRUSH_MAX_SIDE = 1024;

// Reads the tip file (an 8-bit BMP whose width n is the tip's side; its first n rows, top-down,
// are the coverage). 1 when read; 0 with the state cleared when the file is missing, not 8-bit,
// wider than TIP_BRUSH_MAX_SIDE or shorter than it is wide, or memory runs out. The state must
// be zeroed or freed.
int tip_brush_load(tip_brush* state, const char* path);
// The same from a picture already in memory.
int tip_brush_load_picture(tip_brush* state, const dib* picture);
int tip_brush_begin(tip_brush* state, double x, double y, double pressure, int has_pressure);
// One segment to (x, y); 1 when walked. Refused when not loaded, not active, without a layer or
// with another pressure mode; moves shorter than 0.2 px paint nothing and keep the last point.
int tip_brush_segment(layer_bitmap* layer, const dib* pattern, tip_brush* state, double x, double y, COLORREF colour,
                      double opacity, double pressure, int has_pressure, const rgn* selection, RECT* dirty);
// One dab at (x, y) where the stroke stands (a click of a drawn line, which no walk lays);
// checked and taken as a segment is. 1 and the changed box when it painted.
int tip_brush_dab_in_place(layer_bitmap* layer, const dib* pattern, tip_brush* state, double x, double y,
                           COLORREF colour, double opacity, double pressure, int has_pressure, const rgn* selection,
                           RECT* dirty);
void tip_brush_end(tip_brush* state);
void tip_brush_reset(tip_brush* state);
void tip_brush_free(tip_brush* state);
