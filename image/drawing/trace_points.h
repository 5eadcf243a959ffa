#pragma once
#include "image/dib_core.h"

// Point traces: generators append the pixels of a line, arc, outline or curve, each with a
// coverage, to a growable list in drawing order; consumers stamp the list into a picture,
// stroke a pen along it or step an animation along it.

struct trace_point {
    LONG x;
    LONG y;
    float coverage; // 0..1
};

constexpr LONG TRACE_GROW_STEP = 4096;

// A growable list of integer points.
class dib_smart_ipoint {
public:
    dib_smart_ipoint();
    virtual ~dib_smart_ipoint();
    dib_smart_ipoint(const dib_smart_ipoint&) = delete;
    dib_smart_ipoint& operator=(const dib_smart_ipoint&) = delete;

    int reserve(LONG n);
    void clear();
    void add(LONG x, LONG y); // nothing when memory runs out

    POINT* items = nullptr;
    LONG grow_step = TRACE_GROW_STEP;
    LONG count = 0;
    LONG capacity = 0;
};

// A growable list of points with coverage, and the generators that fill it.
class dib_smart_trace {
public:
    dib_smart_trace();
    virtual ~dib_smart_trace();
    dib_smart_trace(const dib_smart_trace&) = delete;
    dib_smart_trace& operator=(const dib_smart_trace&) = delete;

    int reserve(LONG n);
    void clear();
    int get_point(LONG index, LONG* x, LONG* y) const;
    void add_point(LONG x, LONG y, float coverage); // coverage clamped to 0..1

    int add_straight_line(LONG x1, LONG y1, LONG x2, LONG y2);
    int add_aa_line(LONG x1, LONG y1, LONG x2, LONG y2);
    int add_line(LONG x1, LONG y1, LONG x2, LONG y2);
    int add_aa_arc(LONG cx, LONG cy, LONG radius, int start_degrees, int sweep_degrees);
    void add_arc_octants(int start, LONG x, LONG y, LONG cx, LONG cy, int sweep, float coverage);
    void add_arc_quadrants(int start, LONG x, LONG cx, LONG cy, int sweep, LONG y, float coverage);
    int add_arc_points(LONG cx, LONG cy, LONG radius, float start, float sweep, float step);
    int add_eased_arc(LONG cx, LONG cy, LONG radius, float start, float sweep, float step);
    int add_eased_path(LONG x1, LONG y1, LONG x2, LONG y2);
    int add_ellipse_edge(LONG cx, LONG cy, LONG radius_x, LONG radius_y);
    int add_round_rect_edge(LONG cx, LONG cy, LONG half_width, LONG half_height, LONG corner_radius);
    int add_bezier(const POINT* points, LONG count, bool four_point_layout = false);

    trace_point* items = nullptr;
    LONG grow_step = TRACE_GROW_STEP;
    LONG count = 0;
    LONG capacity = 0;
};

// Poly-Bezier flattening: one cubic segment, or a chain (3n + 1 points sharing end points) or,
// with the layout flag, separate 4-point segments. Null for a bad count.
dib_smart_ipoint* bezier_flatten_segment(const POINT* p0, const POINT* p1, const POINT* p2, const POINT* p3);
dib_smart_ipoint* bezier_flatten(LONG count, const POINT* points, bool four_point_layout);

// Blends the colour into every point of the trace with opacity x coverage; 0 for null input.
int dib_stamp_trace(const dib_smart_trace* trace, dib* target, COLORREF colour, float opacity, bool invert);
