// Lines, point lists, traces and shapes given in view coordinates, stroked onto a layer with the
// current pen through the pen path of the painting engines, or outlined one pixel wide.
#include "panels/draw/view_lines.h"

#include "document/view/mox_file_canvas.h"
#include "document/view/view_drawing.h"
#include "image/drawing/trace_points.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "paint/pen/pen_engine.h"

#include <vector>

namespace {

// One segment mapped into the document and stroked with the open pen path.
void stroke_segment(const mox_file_canvas* view, LONG x0, LONG y0, LONG x1, LONG y1, layer_bitmap* layer,
                    COLORREF colour, const dib* pattern, float opacity, const rgn* selection) {
    view->view_to_doc(&x0, &y0);
    view->view_to_doc(&x1, &y1);
    pen_stroke_line(int(x0), int(y0), int(x1), int(y1), layer, GetRValue(colour), GetGValue(colour), GetBValue(colour),
                    opacity, pattern, selection);
}

// A shape built as a region in view coordinates, carried into the document and outlined one
// pixel wide on the layer.
void outline_region(rgn* region, const mox_file_canvas* view, layer_bitmap* layer, COLORREF colour, const dib* pattern,
                    float opacity, const rgn* selection) {
    if (!region) return;
    region = map_region_through_canvas(view, region);
    layer_bitmap_draw_region_outline(layer, nullptr, region, colour, opacity, pattern, selection, nullptr);
    rgn_free(region);
}

// A trace's points joined by lines with the pen; `one_coat` paints each pixel of a one-pixel
// path once (pen_path_begin).
void stroke_trace(mox_pen_engine* engine, const dib_smart_trace* trace, int width, const mox_file_canvas* view,
                  layer_bitmap* layer, COLORREF colour, const dib* pattern, float opacity, const rgn* selection,
                  bool one_coat) {
    if (!layer || !view || !trace || !trace->items || trace->count < 2) return;
    pen_path_begin(width, engine, one_coat);
    for (LONG i = 0; i + 1 < trace->count; i++)
        stroke_segment(view, trace->items[i].x, trace->items[i].y, trace->items[i + 1].x, trace->items[i + 1].y, layer,
                       colour, pattern, opacity, selection);
    pen_path_end(nullptr, layer);
}

// An outline collected in view coordinates, stroked with the pen.
template <typename Build>
void stroke_outline(Build build, mox_pen_engine* engine, int width, const mox_file_canvas* view, layer_bitmap* layer,
                    COLORREF colour, const dib* pattern, float opacity, const rgn* selection, bool one_coat = false) {
    dib_smart_trace trace;
    trace.grow_step = TRACE_GROW_STEP;
    if (!build(trace)) return;
    stroke_trace(engine, &trace, width, view, layer, colour, pattern, opacity, selection, one_coat);
}

} // namespace

void draw_polyline_in_view(int count, int width, const mox_file_canvas* view, layer_bitmap* layer,
                           mox_pen_engine* engine, const POINT* points, COLORREF colour, const dib* pattern,
                           float opacity, const rgn* selection) {
    if (!layer || !view || !points || count < 2) return;
    pen_path_begin(width, engine);
    for (int i = 0; i + 1 < count; i++)
        stroke_segment(view, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, layer, colour, pattern,
                       opacity, selection);
    pen_path_end(nullptr, layer);
}

void draw_segments_in_view(int count, int width, const mox_file_canvas* view, layer_bitmap* layer,
                           mox_pen_engine* engine, const view_segment* segments, COLORREF colour, const dib* pattern,
                           float opacity, const rgn* selection) {
    if (!layer || !view || !segments || count <= 0) return;
    pen_path_begin(width, engine);
    for (int i = 0; i < count; i++)
        stroke_segment(view, segments[i].x0, segments[i].y0, segments[i].x1, segments[i].y1, layer, colour, pattern,
                       opacity, selection);
    pen_path_end(nullptr, layer);
}

void draw_point_list_in_view(mox_pen_engine* engine, int width, const mox_file_canvas* view, layer_bitmap* layer,
                             const dib_smart_ipoint* list, COLORREF colour, const dib* pattern, float opacity,
                             const rgn* selection) {
    if (!layer || !view || !list || !list->items || list->count < 2) return;
    pen_path_begin(width, engine);
    for (LONG i = 0; i + 1 < list->count; i++)
        stroke_segment(view, list->items[i].x, list->items[i].y, list->items[i + 1].x, list->items[i + 1].y, layer,
                       colour, pattern, opacity, selection);
    pen_path_end(nullptr, layer);
}

void draw_trace_in_view(mox_pen_engine* engine, const dib_smart_trace* trace, int width, const mox_file_canvas* view,
                        layer_bitmap* layer, COLORREF colour, const dib* pattern, float opacity, const rgn* selection) {
    stroke_trace(engine, trace, width, view, layer, colour, pattern, opacity, selection, false);
}

void draw_ellipse_in_view(LONG cx, LONG cy, LONG rx, LONG ry, COLORREF colour, int width, const mox_file_canvas* view,
                          layer_bitmap* layer, mox_pen_engine* engine, const dib* pattern, float opacity,
                          const rgn* selection) {
    if (!layer || !view) return;
    if (width <= 1) {
        outline_region(rgn_create_ellipse(cx, cy, rx, ry), view, layer, colour, pattern, opacity, selection);
        return;
    }
    stroke_outline([&](dib_smart_trace& t) { return t.add_ellipse_edge(cx, cy, rx, ry); }, engine, width, view, layer,
                   colour, pattern, opacity, selection);
}

void draw_round_rect_in_view(LONG cx, LONG cy, LONG half_width, LONG half_height, LONG corner_radius, COLORREF colour,
                             int width, const mox_file_canvas* view, layer_bitmap* layer, mox_pen_engine* engine,
                             const dib* pattern, float opacity, const rgn* selection) {
    if (!layer || !view) return;
    if (width <= 1) {
        outline_region(rgn_create_round_rect(corner_radius, cx, cy, half_width, half_height), view, layer, colour,
                       pattern, opacity, selection);
        return;
    }
    stroke_outline(
        [&](dib_smart_trace& t) { return t.add_round_rect_edge(cx, cy, half_width, half_height, corner_radius); },
        engine, width, view, layer, colour, pattern, opacity, selection);
}

void draw_bezier_in_view(const POINT* points, int count, COLORREF colour, int width, const mox_file_canvas* view,
                         layer_bitmap* layer, mox_pen_engine* engine, const dib* pattern, float opacity,
                         const rgn* selection) {
    if (!layer || !view || !points || count < 4) return;
    // A curve stays open at every width: its flattened points joined by lines, one pixel wide
    // (anti-aliased) or with the pen; the region a curve would enclose has a chord that the
    // curve has not. One pixel wide its lines meet end to end: each pixel takes one coat.
    stroke_outline([&](dib_smart_trace& t) { return t.add_bezier(points, LONG(count)); }, engine, width, view, layer,
                   colour, pattern, opacity, selection, true);
}
