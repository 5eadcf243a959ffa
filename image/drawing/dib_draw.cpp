/*
 * Draws lines, outlines and curves into a 24-bit picture. Lines, polylines, arcs and Bezier curves
 * are first gathered as points with coverage in a dib_smart_trace, then blended by one
 * dib_stamp_trace call, so partial opacity acts on a whole shape at once. Ellipses and rounded
 * rectangles become a temporary region whose border is drawn. The target is checked first, and a
 * shape with nothing to draw still counts as success.
 */
#include "image/drawing/dib_draw.h"

#include "image/dib_geometry.h"
#include "image/drawing/trace_points.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_shape.h"

#include <cmath>

namespace {

constexpr float pi_single = 3.1415925f;

// A single point, with both pairs equal, also takes the straight way.
void add_segment(dib_smart_trace& trace, LONG x1, LONG y1, LONG x2, LONG y2) {
    if (x1 == x2 || y1 == y2)
        trace.add_straight_line(x1, y1, x2, y2);
    else
        trace.add_aa_line(x1, y1, x2, y2);
}

// Appends a segment's points to the merged trace, all of them or all but its first.
void append_segment(dib_smart_trace& merged, LONG x1, LONG y1, LONG x2, LONG y2, bool skip_first) {
    // The segment gets a trace of its own because its first point must be dropped after the points
    // are made, not by moving its start, which would change the slope.
    dib_smart_trace segment;
    add_segment(segment, x1, y1, x2, y2);
    for (LONG i = skip_first ? 1 : 0; i < segment.count; ++i) {
        const trace_point& p = segment.items[i];
        merged.add_point(p.x, p.y, p.coverage);
    }
}

// Degrees run counter-clockwise from the right. Rows grow downwards, so the sine is subtracted: 90
// degrees with radius 10 around (50, 50) gives (50, 40).
POINT point_on_circle(LONG cx, LONG cy, LONG radius, int degrees) {
    const float a = float(degrees) * pi_single / 180.0f;
    return POINT{cx + round_nearest(std::cos(a) * float(radius)), cy - round_nearest(std::sin(a) * float(radius))};
}

// Takes over the region and frees it, so callers can pass a newly made one straight in. A null
// region draws nothing.
int draw_region_border(dib* target, rgn* region, COLORREF colour, float opacity, bool invert) {
    if (!region) return 1;
    rgn_draw_border(target, region, colour, opacity, invert);
    rgn_free(region);
    return 1;
}

} // namespace

int dib_draw_line(dib* target, LONG x1, LONG y1, LONG x2, LONG y2, COLORREF colour, float opacity, bool invert) {
    if (!dib_is_24bit(target)) return 0;
    dib_smart_trace trace;
    add_segment(trace, x1, y1, x2, y2);
    return dib_stamp_trace(&trace, target, colour, opacity, invert);
}

int dib_draw_polyline(dib* target, const POINT* points, LONG count, COLORREF colour, float opacity, bool invert,
                      bool closed) {
    if (!dib_is_24bit(target)) return 0;
    if (!points || count < 2) return 1;
    dib_smart_trace merged;
    // From the second segment on the first point is skipped, as the segment before has already
    // added it; blended twice, a joint would stand out at partial opacity.
    for (LONG i = 0; i + 1 < count; ++i)
        append_segment(merged, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, i > 0);
    const POINT &first = points[0], &last = points[count - 1];
    if (closed && (last.x != first.x || last.y != first.y))
        append_segment(merged, last.x, last.y, first.x, first.y, true);
    return dib_stamp_trace(&merged, target, colour, opacity, invert);
}

int dib_draw_rect_outline(dib* target, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour, float opacity,
                          bool invert) {
    if (!dib_is_24bit(target)) return 0;
    // Right and bottom are exclusive, so 0, 0, 10, 5 has its far corner at (9, 4). The fifth point
    // repeats the first and lets the loop form four edges from neighbouring pairs.
    const POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    for (int i = 0; i < 4; ++i)
        dib_draw_line(target, corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y, colour, opacity, invert);
    return 1;
}

int dib_draw_ellipse(dib* target, LONG cx, LONG cy, LONG radius_x, LONG radius_y, COLORREF colour, float opacity,
                     bool invert) {
    if (!dib_is_24bit(target)) return 0;
    if (radius_x <= 0 || radius_y <= 0) return 1;
    return draw_region_border(target, rgn_create_ellipse(cx, cy, radius_x, radius_y), colour, opacity, invert);
}

int dib_draw_round_rect(dib* target, LONG cx, LONG cy, LONG half_width, LONG half_height, LONG corner_radius,
                        COLORREF colour, float opacity, bool invert) {
    if (!dib_is_24bit(target)) return 0;
    if (half_width < 1 || half_height < 1 || corner_radius < 1) return 1;
    return draw_region_border(target, rgn_create_round_rect(corner_radius, cx, cy, half_width, half_height), colour,
                              opacity, invert);
}

int dib_draw_arc(dib* target, LONG cx, LONG cy, LONG radius, int start_degrees, int sweep_degrees, COLORREF colour,
                 float opacity, bool invert) {
    if (!dib_is_24bit(target)) return 0;
    const POINT start = point_on_circle(cx, cy, radius, start_degrees);
    // The sweep counts its starting degree: from 0 over 90 degrees the last one is 89, and the
    // closing radius starts there.
    const POINT end = point_on_circle(cx, cy, radius, start_degrees + sweep_degrees - 1);
    dib_smart_trace trace;
    add_segment(trace, cx, cy, start.x, start.y);
    trace.add_aa_arc(cx, cy, radius, start_degrees, sweep_degrees);
    add_segment(trace, end.x, end.y, cx, cy);
    return dib_stamp_trace(&trace, target, colour, opacity, invert);
}

int dib_draw_bezier(dib* target, const POINT* points, LONG count, bool four_point_layout, COLORREF colour,
                    float opacity, bool invert, bool closed) {
    if (!dib_is_24bit(target)) return 0;
    dib_smart_ipoint* flat = bezier_flatten(count, points, four_point_layout);
    if (!flat) return 1;
    // The result can be ignored: the target has been checked, and too few points are no error. The
    // polyline only reads the points, so the list is freed right after.
    dib_draw_polyline(target, flat->items, flat->count, colour, opacity, invert, closed);
    delete flat;
    return 1;
}
