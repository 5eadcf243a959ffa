#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "paint/tips/dab_walk.h"
#include "platform/win_types.h"

#include <algorithm>
#include <cmath>

// Moves shorter than this paint nothing and keep the last point.
constexpr double DAB_MIN_MOVE = 0.2;

// The walk every dab engine makes along a segment, once it has taken the segment's state: dabs
// `step` apart from the brush's last point to (x, y), each by dab(x, y, pressure), which grows
// s->dirty; the box they changed, clipped to the layer's painted box, in *dirty; (x, y) and its
// pressure become the last point. Returns 1.
template <typename Brush, typename Dab>
int dab_walk_segment(Brush* s, layer_bitmap* layer, double x, double y, double step, Dab&& dab, RECT* dirty) {
    s->dirty = RECT{0, 0, 0, 0};
    dab_walk(s->walk, s->last_x, s->last_y, x, y, step, s->previous_pressure, s->current_pressure, dab);
    RECT changed = s->dirty;
    if (!rect_is_empty(&changed)) layer_bitmap_clip_to_painted_box(&changed, layer, true);
    if (dirty) *dirty = changed;
    s->previous_pressure = s->current_pressure;
    s->last_x = x;
    s->last_y = y;
    return 1;
}

// Takes a segment's layer, pattern, selection, colour and pressure into a tip engine's brush
// (textured tips, bitmap tips): both keep these fields under the same names.
template <typename Brush>
void dab_take_segment(Brush* s, layer_bitmap* layer, const dib* pattern, const rgn* selection, double x, double y,
                      COLORREF colour, double opacity, double pressure) {
    s->layer = layer;
    s->width = layer->width;
    s->height = layer->height;
    s->pattern = dib_is_24bit(pattern) ? pattern : nullptr;
    s->selection = selection;
    s->current_x = x;
    s->current_y = y;
    s->current_pressure = std::clamp(pressure, 0.0, 1.0);
    s->r = GetRValue(colour);
    s->g = GetGValue(colour);
    s->b = GetBValue(colour);
    s->opacity = opacity;
}

// One segment of a tip engine's stroke, after the engine has checked its own state: the
// segment taken into the brush, then the dabs walked as above. 0 when the move is too short to
// paint.
template <typename Brush, typename Dab>
int dab_segment(Brush* s, layer_bitmap* layer, const dib* pattern, const rgn* selection, double x, double y,
                COLORREF colour, double opacity, double pressure, double step, Dab&& dab, RECT* dirty) {
    dab_take_segment(s, layer, pattern, selection, x, y, colour, opacity, pressure);
    if (std::hypot(x - s->last_x, y - s->last_y) < DAB_MIN_MOVE) return 0;
    return dab_walk_segment(s, layer, x, y, step, dab, dirty);
}

// One dab at (x, y) of a stroke that does not move there (a click of a drawn line), which a
// walk would never place: the segment taken into the brush, the dab laid, and the box it
// changed, clipped to the layer's painted box, in *dirty. The stroke's walk stays as it was.
// 1 when the dab changed a box.
template <typename Brush, typename Dab>
int dab_in_place(Brush* s, layer_bitmap* layer, const dib* pattern, const rgn* selection, double x, double y,
                 COLORREF colour, double opacity, double pressure, Dab&& dab, RECT* dirty) {
    dab_take_segment(s, layer, pattern, selection, x, y, colour, opacity, pressure);
    s->dirty = RECT{0, 0, 0, 0};
    dab(x, y, s->current_pressure);
    RECT changed = s->dirty;
    if (!rect_is_empty(&changed)) layer_bitmap_clip_to_painted_box(&changed, layer, true);
    if (dirty) *dirty = changed;
    return rect_is_empty(&changed) ? 0 : 1;
}
