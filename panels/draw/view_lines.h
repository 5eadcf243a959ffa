#pragma once
#include "document/layers/layer_bitmap.h"
#include "platform/win_types.h"

class mox_file_canvas;
class mox_pen_engine;
class dib_smart_ipoint;
class dib_smart_trace;
struct rgn;

// Lines and shapes given in view coordinates, stroked onto the layer with the pen engine through
// its pen path (width above 1) or, for the closed shapes, outlined one pixel wide (width 1 or less;
// a curve is open, drawn as anti-aliased lines): every segment's ends are mapped into the document
// and drawn with the current pen, the colour, a pattern or null, the opacity and the selection.
struct view_segment {
    LONG x0, y0, x1, y1;
};
// Points i -> i + 1; nothing for fewer than 2 points.
void draw_polyline_in_view(int count, int width, const mox_file_canvas* view, layer_bitmap* layer,
                           mox_pen_engine* engine, const POINT* points, COLORREF colour, const dib* pattern,
                           float opacity, const rgn* selection);
void draw_segments_in_view(int count, int width, const mox_file_canvas* view, layer_bitmap* layer,
                           mox_pen_engine* engine, const view_segment* segments, COLORREF colour, const dib* pattern,
                           float opacity, const rgn* selection);
void draw_point_list_in_view(mox_pen_engine* engine, int width, const mox_file_canvas* view, layer_bitmap* layer,
                             const dib_smart_ipoint* list, COLORREF colour, const dib* pattern, float opacity,
                             const rgn* selection);
void draw_trace_in_view(mox_pen_engine* engine, const dib_smart_trace* trace, int width, const mox_file_canvas* view,
                        layer_bitmap* layer, COLORREF colour, const dib* pattern, float opacity, const rgn* selection);
void draw_ellipse_in_view(LONG cx, LONG cy, LONG rx, LONG ry, COLORREF colour, int width, const mox_file_canvas* view,
                          layer_bitmap* layer, mox_pen_engine* engine, const dib* pattern, float opacity,
                          const rgn* selection);
void draw_round_rect_in_view(LONG cx, LONG cy, LONG half_width, LONG half_height, LONG corner_radius, COLORREF colour,
                             int width, const mox_file_canvas* view, layer_bitmap* layer, mox_pen_engine* engine,
                             const dib* pattern, float opacity, const rgn* selection);
// 3n + 1 points of a chain of cubic segments: an open curve at every width.
void draw_bezier_in_view(const POINT* points, int count, COLORREF colour, int width, const mox_file_canvas* view,
                         layer_bitmap* layer, mox_pen_engine* engine, const dib* pattern, float opacity,
                         const rgn* selection);
