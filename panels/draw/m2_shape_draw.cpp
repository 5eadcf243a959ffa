// The recognised shapes drawn cleanly with the page's pen onto the current layer of the open
// document, through the view, and recorded for macros. They live with the draw pages, beside the
// macro recorders they call, while the fits stay with the painting engines.
#include "paint/shapes/m2_shape.h"

#include "document/mox_file.h"
#include "document/view/view_drawing.h"
#include "macro_records/macro_recorder.h"
#include "panels/draw/view_lines.h"
#include "program/records/core_record.h"

#include <cstdint>

namespace {

// Null tells the draw methods to skip both the painting and the macro record.
mox_file* open_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

} // namespace

int m2_line::draw(const m2_pen& pen) const {
    mox_file* doc = open_document();
    // Having no document still counts as done and returns 1; the ellipse and the arc return 0 only
    // for a fit that is not valid.
    if (!doc) return 1;
    view_segment segments_in_view[M2_MAX_SEGMENTS];
    for (LONG i = 0; i < count && i < M2_MAX_SEGMENTS; ++i)
        segments_in_view[i] = view_segment{segments[i].x0, segments[i].y0, segments[i].x1, segments[i].y1};
    draw_segments_in_view(int(count), pen.line_width, doc->view, doc->current_layer_bitmap(), pen.engine,
                          segments_in_view, pen.colour, pen.pattern, pen.opacity, doc->selection());
    // The recorder takes plain integers, four to a segment: segment 2 fills entries 8 to 11.
    int32_t flat[4 * M2_MAX_SEGMENTS];
    for (LONG i = 0; i < count && i < M2_MAX_SEGMENTS; ++i) {
        flat[4 * i] = segments[i].x0;
        flat[4 * i + 1] = segments[i].y0;
        flat[4 * i + 2] = segments[i].x1;
        flat[4 * i + 3] = segments[i].y1;
    }
    // The record gets the pen's key, width and texture; colour and opacity are used for the
    // painting above but are not passed here.
    macro_record_segments(get_macro_data(), flat, int(count), pen.pen_key, pen.line_width, pen.texture);
    return 1;
}

int m2_rect::draw(const m2_pen& pen) const {
    mox_file* doc = open_document();
    if (!doc) return 1;
    draw_polyline_in_view(5, pen.line_width, doc->view, doc->current_layer_bitmap(), pen.engine, points, pen.colour,
                          pen.pattern, pen.opacity, doc->selection());
    // Five points make ten values, x before y, while the count given to the recorder is in points.
    int32_t flat[10];
    for (int i = 0; i < 5; ++i) {
        flat[2 * i] = points[i].x;
        flat[2 * i + 1] = points[i].y;
    }
    macro_record_draw(get_macro_data(), MACRO_DRAW_POLYLINE, flat, 5, pen.pen_key, pen.line_width, pen.texture);
    return 1;
}

int m2_ellipse::draw(const m2_pen& pen) const {
    if (!valid) return 0;
    mox_file* doc = open_document();
    if (!doc) return 1;
    // Centre and radii alone cannot describe a tilted ellipse, so it becomes a point list that is
    // painted and recorded as a polyline. Only angle 0 keeps the short ellipse record.
    if (angle != 0) {
        dib_smart_ipoint outline;
        m2_ellipse_outline(this, &outline);
        draw_point_list_in_view(pen.engine, pen.line_width, doc->view, doc->current_layer_bitmap(), &outline,
                                pen.colour, pen.pattern, pen.opacity, doc->selection());
        macro_record_polyline(get_macro_data(), &outline, pen.pen_key, pen.line_width, pen.texture);
        return 1;
    }
    draw_ellipse_in_view(cx, cy, rx, ry, pen.colour, pen.line_width, doc->view, doc->current_layer_bitmap(), pen.engine,
                         pen.pattern, pen.opacity, doc->selection());
    // Two pairs, the centre and then the radii, hence the count of 2. A dragged ellipse is
    // recorded in the same layout, so both kinds must change together.
    const int32_t pairs[4] = {cx, cy, rx, ry};
    macro_record_draw(get_macro_data(), MACRO_DRAW_ELLIPSE, pairs, 2, pen.pen_key, pen.line_width, pen.texture);
    return 1;
}

int m2_arc::draw(const m2_pen& pen) const {
    if (!valid) return 0;
    mox_file* doc = open_document();
    if (!doc) return 1;
    // With a direction the arc is drawn through the list that points() fills. With 0 it is painted
    // below as a full circle.
    if (direction != 0) {
        dib_smart_ipoint arc;
        points(&arc);
        draw_point_list_in_view(pen.engine, pen.line_width, doc->view, doc->current_layer_bitmap(), &arc, pen.colour,
                                pen.pattern, pen.opacity, doc->selection());
        macro_record_polyline(get_macro_data(), &arc, pen.pen_key, pen.line_width, pen.texture);
        return 1;
    }
    draw_ellipse_in_view(cx, cy, r, r, pen.colour, pen.line_width, doc->view, doc->current_layer_bitmap(), pen.engine,
                         pen.pattern, pen.opacity, doc->selection());
    // The radius stands for both axes, so the circle uses the ellipse record: r 20 gives the
    // second pair 20, 20.
    const int32_t pairs[4] = {cx, cy, r, r};
    macro_record_draw(get_macro_data(), MACRO_DRAW_ELLIPSE, pairs, 2, pen.pen_key, pen.line_width, pen.texture);
    return 1;
}
