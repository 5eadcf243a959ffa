#pragma once
#include "image/drawing/trace_points.h"
#include "platform/win_types.h"

struct dib;
class mox_pen_engine;

// Shape recognition of freehand strokes. The freehand draw page collects the points of one
// stroke in an m2_data and asks the recognisers, in the order m2_recognise runs them, whether
// the stroke was a set of straight lines, a rectangle, an ellipse or circle, or an arc. Each
// fit fills a result of its own class and returns 1 on success, 0 otherwise; a fit never
// produces a shape from a degenerate stroke (one point, two equal points, points on a line for
// the round shapes), whose arithmetic would otherwise divide by zero.
//
// Coordinates are canvas-area pixels with y growing downwards. Angles are whole degrees 0..359
// measured counter-clockwise with the y axis pointing up, that is, of the vector (dx, -dy).

constexpr LONG M2_MIN_SPACING = 5;
constexpr int M2_MAX_SEGMENTS = 100;
constexpr size_t M2_DESCRIPTION_SIZE = 128;
// Strokes longer than this are cut: the fits are quadratic in nothing, but a stroke is a
// human gesture, and a bound keeps an endless input (a macro file, a stuck pointer) short.
constexpr LONG M2_MAX_POINTS = 65536;

struct m2_segment {
    LONG x0, y0, x1, y1;
};

// The stroke to recognise, owned by the page.
class m2_data {
public:
    m2_data();
    virtual ~m2_data();
    m2_data(const m2_data&) = delete;
    m2_data& operator=(const m2_data&) = delete;

    void init();  // a fresh point list
    void clear(); // empties the list (room for 4096 points again)
    // Records a pointer position when it lies at least min_spacing from the last recorded one
    // (the first always); 1 when it was recorded.
    int add_point(LONG x, LONG y);

    dib_smart_ipoint* points = nullptr;
    LONG min_spacing = M2_MIN_SPACING;
    // What the last successful fit found, for the page to show.
    char description[M2_DESCRIPTION_SIZE] = {};
};

// What every draw operation of a result takes from the page: its pen engine, the texture (or
// null), the colour, the opacity, and for the macro record the pen key, the line width and the
// texture number. A draw strokes the shape onto the current layer of the open document inside
// the selection, mapped through the view, and records it for macros; it pushes no undo step.
// The draws are defined with the draw pages (panels/draw/m2_shape_draw.cpp), beside the
// document and the macro recorders they reach.
struct m2_pen {
    mox_pen_engine* engine;
    const dib* pattern;
    COLORREF colour;
    float opacity;
    int pen_key;
    int line_width;
    int texture;
};

// The polyline of a stroke: straight runs merged while their direction holds.
class m2_line {
public:
    virtual ~m2_line();
    int fit(m2_data* data);
    // Every segment; 1.
    int draw(const m2_pen& pen) const;

    LONG count = 0;
    m2_segment segments[M2_MAX_SEGMENTS] = {};
};

class m2_rect {
public:
    virtual ~m2_rect();
    void reset();
    int fit(const m2_line* lines, m2_data* data);
    // The closed outline through the five points; 1.
    int draw(const m2_pen& pen) const;

    LONG count = 0;
    m2_segment segments[M2_MAX_SEGMENTS] = {};
    POINT points[5] = {}; // P0 the first corner, P1..P3 the others, P4 the end (= P0)
    LONG equal = 0;       // both side lengths equal: a square
    LONG valid = 0;
};

class m2_arc {
public:
    virtual ~m2_arc();
    void reset();
    int fit(m2_data* data);
    // The points of the arc from `from` to `to` one degree at a time in the direction
    // (inclusive), or of the full circle for direction 0; 0 when the result is not valid.
    int points(dib_smart_ipoint* out) const;
    // The arc as a line through its points, a full circle as an ellipse; 0 when not valid.
    int draw(const m2_pen& pen) const;

    LONG cx = 0, cy = 0, r = 0;
    LONG from = 0, to = 360;
    LONG direction = 0; // +1 counter-clockwise, -1 clockwise, 0 a full circle
    LONG valid = 0;
};

class m2_ellipse {
public:
    virtual ~m2_ellipse();
    void reset();
    int fit(m2_data* data);
    // An upright ellipse or circle as itself, a turned one as a line through its outline; 0
    // when not valid.
    int draw(const m2_pen& pen) const;

    LONG cx = 0, cy = 0;
    LONG rx = 0, ry = 0; // rx along the angle, ry across it
    LONG angle = 0;      // 0 for a circle
    LONG outlier_percent = 0;
    LONG valid = 0;
};

// What a stroke was recognised as, in the order the page tries the fits.
enum class m2_shape_kind { none, line, polyline, rectangle, ellipse, arc };

struct m2_result {
    m2_shape_kind kind = m2_shape_kind::none;
    m2_line line;
    m2_rect rect;
    m2_ellipse ellipse;
    m2_arc arc;
};

// Runs the fits in the page's order: the polyline (fewer than 2 distinct points: none); one
// segment is a line and nothing else is tried; then the rectangle, the ellipse and the arc;
// otherwise the polyline stands. The description of the data says what was found.
m2_shape_kind m2_recognise(m2_data* data, m2_result* result);

// Helpers the fits share, visible for tests.
int m2_angle(LONG dx, LONG dy); // whole degrees 0..359 of (dx, -dy)
int m2_angle_difference(int a, int b);
// The least-squares run segment of points[first..last] (inclusive); 0 for fewer than 2 points.
int m2_run_fit(const POINT* points, LONG first, LONG last, bool least_squares, m2_segment* out);
// The outline of a rotated ellipse, for drawing it as a polyline.
int m2_ellipse_outline(const m2_ellipse* ellipse, dib_smart_ipoint* out);
// Eigen-decomposition of a symmetric n x n matrix (row-major, destroyed) by Jacobi rotations:
// eigenvalues sorted by decreasing magnitude, eigenvectors as rows. 0 when it does not settle.
int mat_jacobi_eigen(double* a, int n, double* values, double* vectors, double tolerance);
