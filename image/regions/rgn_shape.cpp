/*
 * Turns shapes into regions: an outline of coverage samples plus a filled interior. The builders
 * create a region over the shape's span, let the edge and circle generators write samples both
 * into the cells and into a border collector, fill cells with RGN_CELL_INSIDE, commit the list and
 * finally record the shape data. Where filling and outlining touch the same cell the later write
 * stays, so their order differs on purpose from builder to builder. The narrow ellipse is the
 * exception: it marks full-coverage cells and has the region's edge smoothed and listed from them.
 */
#include "image/regions/rgn_shape.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/drawing/trace_points.h"
#include "image/regions/rgn_outline.h"
#include "image/regions/rgn_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr float pi_single = 3.1415925f;
// Crossings are computed as floats; two closer together than this count as the same point.
constexpr float vertex_tolerance = 0.01f;
// No outline is longer than a picture side; a longer edge can only come from a bad caller.
constexpr int64_t max_edge_span = int64_t(DIB_MAX_SIDE) * 2;
// A polygon with more points than this is not something a user drew.
constexpr LONG max_polygon_points = 1 << 24;

DWORD coverage_code(float coverage) {
    // The circle formulas can leave 0..1, hence the clamp. A coverage of 0 still gives a non-zero
    // code, so the cell counts as occupied.
    return rgn_encode_border_cell(rgn_border_values{1, 0, 0, 0, 0, 0, std::clamp(coverage, 0.0f, 1.0f)});
}

// Takes document coordinates; a position off the array is dropped from cells and list alike. A
// later sample replaces the cell's code, while the list may keep both entries.
void emit(rgn* region, rgn_border_cal* cal, LONG x, LONG y, DWORD code) {
    rgn_set_cell(region, x, y, code);
    if (cal) cal->push_at(x, y, code);
}

// Takes array coordinates, unlike emit.
void set_inside(rgn* region, LONG col, LONG row) {
    if (col >= 0 && row >= 0 && col < region->width && row < region->height)
        region->cells[size_t(row) * region->width + col] = RGN_CELL_INSIDE;
}

// A region over the given span of document pixels, null when it exceeds the picture limits.
rgn* create_span(int64_t left, int64_t top, int64_t width, int64_t height) {
    // Width and height are checked in 64 bits before anything is narrowed; the far edge has to fit
    // a LONG too.
    if (width < 1 || height < 1 || width > DIB_MAX_SIDE || height > DIB_MAX_SIDE) return nullptr;
    if (left < INT32_MIN || top < INT32_MIN || left + width > INT32_MAX || top + height > INT32_MAX) return nullptr;
    return rgn_create(LONG(width), LONG(height), LONG(left), LONG(top));
}

// The angle of an offset from a centre (y pointing down on the screen) in truncated degrees.
int angle_degrees(LONG dx, LONG dy) { return int(vec_angle(dx, -dy) * 180.0f / pi_single); }

bool angle_in_sweep(int angle, LONG start, LONG sweep) {
    // The second test handles sweeps that pass 360: with start 350 and sweep 20, angle 5 is tried
    // as 365 and lies below 370. The end angle itself is excluded.
    return (start <= angle && angle < start + sweep) || (start <= angle + 360 && angle + 360 < start + sweep);
}

// The eight (or four) symmetric points of (a, b): written into the cells first, then pushed in
// the same order, each only when the filter accepts its angle.
template <int N>
void plot_points(rgn* region, LONG cx, LONG cy, const LONG (&offsets)[N][2], float coverage, rgn_border_cal* cal,
                 bool filter, LONG start, LONG sweep) {
    const DWORD code = coverage_code(coverage);
    bool keep[N];
    for (int i = 0; i < N; ++i) {
        keep[i] = !filter || angle_in_sweep(angle_degrees(offsets[i][0], offsets[i][1]), start, sweep);
        if (keep[i]) rgn_set_cell(region, cx + offsets[i][0], cy + offsets[i][1], code);
    }
    if (!cal) return;
    for (int i = 0; i < N; ++i)
        if (keep[i]) cal->push_at(cx + offsets[i][0], cy + offsets[i][1], code);
}

void plot8(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal, bool filter, LONG start,
           LONG sweep) {
    // In this order points that coincide are mostly neighbours, and the collector drops a repeat
    // of the last position. For (0, 5) unfiltered, the eight collapse to (0, 5), (5, 0), (0, -5),
    // (-5, 0) and once more (0, 5).
    const LONG offsets[8][2] = {{a, b}, {b, a}, {b, -a}, {a, -b}, {-a, -b}, {-b, -a}, {-b, a}, {-a, b}};
    plot_points(region, cx, cy, offsets, coverage, cal, filter, start, sweep);
}

void plot4(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal, bool filter, LONG start,
           LONG sweep) {
    const LONG offsets[4][2] = {{a, b}, {-a, b}, {a, -b}, {-a, -b}};
    plot_points(region, cx, cy, offsets, coverage, cal, filter, start, sweep);
}

// The anti-aliased circle of radius r by midpoint stepping, the coverage of each sample falling
// off with its squared-distance error. The arc form knows only two closing cases.
void circle_samples(rgn* region, LONG cx, LONG cy, LONG r, rgn_border_cal* cal, bool arc, LONG start, LONG sweep) {
    auto p8 = [&](LONG a, LONG b, float c) { plot8(region, cx, cy, a, b, c, cal, arc, start, sweep); };
    auto p4 = [&](LONG a, LONG b, float c) { plot4(region, cx, cy, a, b, c, cal, arc, start, sweep); };
    // A point a distance t off the circle has a squared-distance error of about 2 x r x t, so
    // error times e is about 0.707 x t and coverage runs out some 1.4 pixels away. For radius 10,
    // e is 0.0354.
    const float e = 1.0f / (2.0f * float(r) * 1.4142f);
    auto off = [e](int64_t v) { return e * float(v); };

    p8(0, r, 1.0f);
    p8(0, r + 1, 0.2f);
    p8(0, r - 1, 0.2f);
    // err is kept at x * x + y * y - r * r for the current point. d decides between a straight and
    // a diagonal step, and dE and dSE are the amounts those steps add to it.
    int64_t x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * int64_t(r), err = 0;
    // The loop body runs before its test, so it is entered only where x < y - 3 already holds at
    // the start, which is from radius 4 on.
    if (r >= 4) {
        do {
            if (d < 0) {
                d += dE;
                dE += 2;
                dSE += 2;
            } else {
                err += 1 - 2 * y;
                y -= 1;
                d += dSE;
                dSE += 4;
                dE += 2;
            }
            err += 2 * x + 1;
            x += 1;
            // The rows beside the sample get their own errors, derived from err. First step of
            // radius 10: (1, 10) has error 1 and coverage 0.96, (1, 11) has 22 and 0.22, (1, 9)
            // has -18 and 0.36. The inner error is negative, so it is added.
            p8(LONG(x), LONG(y), 1.0f - off(std::llabs(err)));
            p8(LONG(x), LONG(y + 1), 1.0f - off(err + 2 * y + 1));
            p8(LONG(x), LONG(y - 1), 1.0f + off(err - 2 * y + 1));
        } while (x < y - 3);
    }
    // Closing the octant near the diagonal.
    if (d >= 0) {
        err += 1 - 2 * y;
        y -= 1;
    }
    // t is the next column and u the error at (t, y), so the formulas below are the loop's, moved
    // one step on.
    const int64_t t = x + 1, u = err + 2 * x + 1;
    const LONG T = LONG(t), Y = LONG(y);
    // Samples on the diagonal use the four-point form, because there the eight symmetric points
    // fall together in pairs.
    if (t == y) {
        p4(T, Y, 1.0f - off(std::llabs(u)));
        p8(T, Y + 1, 1.0f - off(u + 2 * y + 1));
    } else if (arc || t == y - 1) {
        p4(T, T, 1.0f + off(u - 2 * y + 1));
        p4(Y, Y, 1.0f - off(u + 2 * t + 1));
        p8(T, Y, 1.0f - off(std::llabs(u)));
        p8(T, Y + 1, 1.0f - off(u + 2 * y + 1));
    } else {
        // Radius 3 ends here with t 1 and y 3, so diagonal positions 1, 2 and 3 all get a sample.
        // Position x + 2 borrows the coverage of position t, and the cell below (t, y) takes half
        // of its neighbour's, in place of errors of their own.
        const float c3 = 1.0f + off(u - 2 * y + 1), c4 = 1.0f - off(std::llabs(u));
        p4(T, T, c3);
        p4(Y, Y, 1.0f - off(u + 2 * t + 1));
        p4(LONG(x + 2), LONG(x + 2), c3);
        p8(T, Y, c4);
        p8(T, Y + 1, 1.0f - off(u + 2 * y + 1));
        p8(T, Y - 1, c4 * 0.5f);
    }
}

void set_centred_shape(rgn* region, LONG kind, LONG cx, LONG cy, LONG rx, LONG ry) {
    // Must come first because it zeroes the shape words; for the same reason callers add corner
    // radius or angles after this function.
    rgn_set_shape(region, kind, 0, nullptr);
    region->centre_x = cx;
    region->centre_y = cy;
    region->radius_x = rx;
    region->radius_y = ry;
}

// ---- polygon fill ------------------------------------------------------------------------

struct crossing {
    // Cleared when a second edge shows the vertex to be a peak. The entry stays in the list but is
    // skipped from then on.
    bool active;
    LONG edge;
    float x;
    // Marks the two ends of a flat edge. Such entries are looked up when a vertex is judged and
    // are never paired into a span.
    bool horizontal;
};

// Fills a polygon row by row with the even-odd rule. The list is emptied for each row and append
// does not check for room: an edge adds at most two entries, and the caller provides three per
// point.
struct polygon_scan {
    const LONG* xs;
    const LONG* ys;
    LONG n; // points, the first repeated at the end
    crossing* list;
    LONG count;

    void append(LONG edge, float x, bool horizontal = false) { list[count++] = crossing{true, edge, x, horizontal}; }

    // The far end of edge m when the crossing at x on row y is one of its ends, else -1. The
    // end vertex is tested second and wins.
    LONG far_end(LONG m, float x, LONG y) const {
        LONG far = -1;
        if (std::fabs(x - float(xs[m])) <= vertex_tolerance && ys[m] == y) far = m + 1;
        if (std::fabs(x - float(xs[m + 1])) <= vertex_tolerance && ys[m + 1] == y) far = m;
        return far;
    }

    // Below means a larger y. For a sloping edge with one end on row y the answer is 0 or 1, which
    // tells whether it leaves the row upward or downward.
    int ends_below(LONG m, LONG y) const { return (ys[m] > y) + (ys[m + 1] > y); }

    // An edge crossing the row at one of its vertices: whether the vertex counts once, twice or
    // not at all depends on the edge already met there.
    void add_vertex_crossing(LONG m, float x, LONG y, LONG far) {
        for (LONG i = 0; i < count; ++i) {
            crossing& c = list[i];
            if (!c.active || std::fabs(c.x - x) > vertex_tolerance) continue;
            // Next to a flat edge only a neighbour that comes from above counts. In a rectangle
            // from row 0 to row 9 the sides add nothing on row 0, which is left to the outline,
            // and both count on row 9.
            if (c.horizontal) {
                if (ys[far] < y) append(m, x);
                return;
            }
            const LONG far_k = far_end(c.edge, c.x, y);
            // The listed edge merely passes close by and does not end here, so the search goes on
            // for one that does.
            if (far_k < 0) continue;
            // One edge goes up and the other down, so the crossing already listed is the one that
            // counts; a second would turn inside and outside round for the rest of the row.
            if (ends_below(m, y) != ends_below(c.edge, y)) return; // the outline passes through
            const int above = (ys[far] < y) + (ys[far_k] < y);
            // Both edges hang below the row. Counting the vertex once would open a span with no
            // end, so the earlier entry is withdrawn.
            if (above == 0)
                c.active = false; // a peak: its outline sample fills it
            else if (above == 2)
                append(m, x); // a dip: counted twice
            return;
        }
        // The first edge met at a vertex is listed as a plain crossing; the second one settles how
        // it counts.
        append(m, x);
    }

    void fill_row(rgn* region, LONG y, crossing* sorted) {
        count = 0;
        // Flat edges are entered before the others because add_vertex_crossing lets the first
        // decisive entry at a position rule.
        for (LONG m = 0; m + 1 < n; ++m)
            if (ys[m] == y && ys[m + 1] == y) {
                append(m, float(xs[m]), true);
                append(m, float(xs[m + 1]), true);
            }
        for (LONG m = 0; m + 1 < n; ++m) {
            float x[2];
            // Flat edges report 2 and missed rows 0, so only a single crossing gets through.
            if (rgn_edge_crossing(xs[m], ys[m], xs[m + 1], ys[m + 1], y, x) != 1) continue;
            const LONG far = far_end(m, x[0], y);
            if (far < 0)
                append(m, x[0]);
            else
                add_vertex_crossing(m, x[0], y, far);
        }
        LONG sorted_count = 0;
        for (LONG i = 0; i < count; ++i)
            if (list[i].active && !list[i].horizontal) sorted[sorted_count++] = list[i];
        std::stable_sort(sorted, sorted + sorted_count, [](const crossing& a, const crossing& b) { return a.x < b.x; });
        const LONG row = y - region->y;
        // Crossings are taken in pairs: 2, 8, 12 and 20 fill columns 2 to 8 and 12 to 20. A last
        // one without a partner fills nothing.
        for (LONG i = 0; i + 1 < sorted_count; i += 2) {
            const LONG from = round_nearest(sorted[i].x);
            // A pair that close is one point and must give one cell; rounding each end could split
            // it over two when they lie on either side of a half.
            const LONG to = std::fabs(sorted[i + 1].x - sorted[i].x) <= vertex_tolerance
                                ? from
                                : LONG(round_nearest(sorted[i + 1].x));
            for (LONG x = std::max<LONG>(from, region->x); x <= to && x < region->x + region->width; ++x)
                set_inside(region, x - region->x, row);
        }
    }
};

bool is_axis_rectangle(const POINT* p) {
    // Reads four points; the outline may start with a horizontal or with a vertical side.
    return (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x) ||
           (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y);
}

} // namespace

// ---- outline generators --------------------------------------------------------------------

int rgn_edge_crossing(LONG x0, LONG y0, LONG x1, LONG y1, LONG y, float out_x[2]) {
    // Both end rows belong to the edge, so a vertex is reported by each edge that meets there.
    if (y < std::min(y0, y1) || y > std::max(y0, y1)) return 0;
    if (y0 == y1) {
        out_x[0] = float(x0);
        out_x[1] = float(x1);
        return 2;
    }
    if (x0 == x1) {
        out_x[0] = float(x0);
        return 1;
    }
    // For an edge from (0, 0) to (10, 4), row 1 gives 10 / 4 x 1 = 2.5. The differences are taken
    // in 64 bits so that distant ends do not overflow.
    const float x = float(x0) + float(int64_t(x1) - x0) / float(int64_t(y1) - y0) * float(int64_t(y) - y0);
    if (x < float(std::min(x0, x1)) - vertex_tolerance || x > float(std::max(x0, x1)) + vertex_tolerance) return 0;
    out_x[0] = x;
    return 1;
}

void rgn_edge_outline(LONG x0, LONG y0, LONG x1, LONG y1, rgn* region, rgn_border_cal* cal) {
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    if (dx == 0 && dy == 0) {
        // A repeated point (lasso traces have them) has no direction: one full-coverage sample.
        emit(region, cal, x0, y0, RGN_CODE_FULL);
        return;
    }
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    // Over-long edges draw nothing, which bounds the stepping loops below.
    if (ax > max_edge_span || ay > max_edge_span) return;
    const LONG sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    // m is 1 / (2 x length). The integer w holds twice the length times the signed distance from
    // the line, so w x m is that distance in pixels.
    const float m = 1.0f / (2.0f * std::sqrt(float(dx) * float(dx) + float(dy) * float(dy)));
    LONG x = x0, y = y0;
    if (ay < ax) {
        const float projection = 2.0f * float(dx) * m;
        // From (0, 0) to (4, 2), v starts at 0 and u at -4. The second sample is (1, 1) with w -4
        // and m 0.1118, a distance of -0.447: the line passes half a pixel away at y 0.5. The
        // third, (2, 1), has w 0 and lies exactly on the line.
        int64_t v = 2 * ay - ax, u = 2 * ay - 2 * ax, w = 0;
        for (;;) {
            // Both ends are sampled. Where the next edge starts at this one's end, the collector
            // drops the repeated position, but the cell takes the later edge's code.
            emit(region, cal, x, y,
                 rgn_encode_border_cell(rgn_border_values{2, sx, sy, projection, 0, 0, float(w) * m}));
            if (x == x1) break;
            x += sx;
            if (v < 0) {
                w = v + ax;
                v += 2 * ay;
                u += 2 * ay;
            } else {
                y += sy;
                w = u;
                v += 2 * ay - 2 * ax;
                u += 2 * ay - 2 * ax;
            }
        }
    } else {
        // Steep edges, and exact diagonals too, step along y with the roles of x and y exchanged
        // and are stored as kind 3.
        const float projection = 2.0f * float(dy) * m;
        int64_t v = 2 * ax - ay, u = 2 * ax - 2 * ay, w = 0;
        for (;;) {
            emit(region, cal, x, y,
                 rgn_encode_border_cell(rgn_border_values{3, sx, sy, projection, 0, 0, float(w) * m}));
            if (y == y1) break;
            y += sy;
            if (v < 0) {
                w = v + ay;
                v += 2 * ax;
                u += 2 * ax;
            } else {
                x += sx;
                w = u;
                v += 2 * ax - 2 * ay;
                u += 2 * ax - 2 * ay;
            }
        }
    }
}

void rgn_plot8(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal) {
    // With the filter off the sweep arguments are not read.
    plot8(region, cx, cy, a, b, coverage, cal, false, 0, 0);
}

void rgn_plot4(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal) {
    plot4(region, cx, cy, a, b, coverage, cal, false, 0, 0);
}

void rgn_plot8_in_sweep(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal, LONG start,
                        LONG sweep) {
    // With the filter on, a sample outside the sweep reaches neither cells nor list.
    plot8(region, cx, cy, a, b, coverage, cal, true, start, sweep);
}

void rgn_plot4_in_sweep(rgn* region, LONG cx, LONG cy, LONG a, LONG b, float coverage, rgn_border_cal* cal, LONG start,
                        LONG sweep) {
    plot4(region, cx, cy, a, b, coverage, cal, true, start, sweep);
}

void rgn_circle_outline(rgn* region, LONG cx, LONG cy, LONG radius, rgn_border_cal* cal) {
    // A radius of 0 would divide by zero in the coverage scale.
    if (radius < 1 || radius > DIB_MAX_SIDE) return;
    circle_samples(region, cx, cy, radius, cal, false, 0, 0);
}

// start has to lie in 0..359, since the sweep test tries an angle only as it is and with 360
// added.
void rgn_arc_outline(rgn* region, LONG cx, LONG cy, LONG radius, LONG start, LONG sweep, rgn_border_cal* cal) {
    if (radius < 1 || radius > DIB_MAX_SIDE) return;
    circle_samples(region, cx, cy, radius, cal, true, start, sweep);
}

// ---- builders ------------------------------------------------------------------------------

rgn* rgn_create_polygon(const POINT* points, LONG count) {
    if (!points || count < 1 || count > max_polygon_points) return nullptr;
    const bool closed = points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
    // An open outline gets its first point again at the end, so edge m always runs from point m to
    // m + 1. Two different points make n 3 and pass as a line; a single point does not.
    const LONG n = count + (closed ? 0 : 1);
    if (n < 3) return nullptr;
    auto* xs = static_cast<LONG*>(mem_alloc_counted(size_t(n) * sizeof(LONG)));
    auto* ys = static_cast<LONG*>(mem_alloc_counted(size_t(n) * sizeof(LONG)));
    auto* list = static_cast<crossing*>(mem_alloc_counted(size_t(n) * 3 * sizeof(crossing)));
    auto* sorted = static_cast<crossing*>(mem_alloc_counted(size_t(n) * 3 * sizeof(crossing)));
    rgn* region = nullptr;
    // If one allocation failed the region stays null, and the frees at the end run either way.
    if (xs && ys && list && sorted) {
        int64_t min_x = points[0].x, max_x = min_x, min_y = points[0].y, max_y = min_y;
        for (LONG i = 0; i < n; ++i) {
            const POINT& p = points[i < count ? i : 0];
            xs[i] = p.x;
            ys[i] = p.y;
            min_x = std::min<int64_t>(min_x, p.x);
            max_x = std::max<int64_t>(max_x, p.x);
            min_y = std::min<int64_t>(min_y, p.y);
            max_y = std::max<int64_t>(max_y, p.y);
        }
        // Outlines include their last pixel: columns 0 to 9 make a width of 10.
        region = create_span(min_x, min_y, max_x - min_x + 1, max_y - min_y + 1);
    }
    if (region) {
        rgn_border_cal cal(region);
        polygon_scan scan{xs, ys, n, list, 0};
        // Filling comes before the edges, so their samples replace RGN_CELL_INSIDE along the
        // outline. The other way round the fill would wipe out the soft edge in the cells.
        for (LONG y = region->y + region->height - 1; y >= region->y; --y) scan.fill_row(region, y, sorted);
        for (LONG m = 0; m + 1 < n; ++m) rgn_edge_outline(xs[m], ys[m], xs[m + 1], ys[m + 1], region, &cal);
        cal.commit();
        // A rectangle given with its first corner repeated at the end is still a rectangle.
        const bool rectangle = (count == 4 || (count == 5 && closed)) && is_axis_rectangle(points);
        // Four corners are stored even when five points were given, so a rectangle's point count
        // is 4.
        if (rectangle)
            rgn_set_shape(region, RGN_KIND_RECT, 4, points);
        else
            rgn_set_shape(region, RGN_KIND_POLYGON, count, points);
    }
    mem_free_counted(xs);
    mem_free_counted(ys);
    mem_free_counted(list);
    mem_free_counted(sorted);
    return region;
}

rgn* rgn_create_rect(LONG x1, LONG x2, LONG y1, LONG y2) {
    // The arguments are two x values followed by two y values, in either order within each pair.
    const LONG left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (int64_t(right) - left < 3 || int64_t(bottom) - top < 3) return nullptr;
    // Right and bottom are exclusive: x 10 and 20 cover columns 10 to 19.
    const POINT corners[4] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    return rgn_create_polygon(corners, 4);
}

rgn* rgn_create_circle(LONG cx, LONG cy, LONG radius) {
    const LONG r = std::max<LONG>(radius, 1);
    if (r > DIB_MAX_SIDE / 2) return nullptr;
    // Radius 5 gives 11 columns; the faint samples at radius + 1 that fall off the array are
    // dropped.
    rgn* region = create_span(int64_t(cx) - r, int64_t(cy) - r, 2 * int64_t(r) + 1, 2 * int64_t(r) + 1);
    if (!region) return nullptr;
    rgn_border_cal cal(region);
    rgn_circle_outline(region, cx, cy, r, &cal);
    cal.commit();
    // The fill runs after the outline, so cells within the circle end as RGN_CELL_INSIDE while the
    // list keeps their sample codes. Radius 5 at i 3 has h 4 and fills columns 1 to 9 of row 8.
    for (LONG i = r; i >= -r; --i) {
        const float h = std::sqrt(float(r * r - i * i));
        for (LONG x = round_nearest(-h); x <= round_nearest(h); ++x) set_inside(region, x + r, i + r);
    }
    set_centred_shape(region, RGN_KIND_ELLIPSE, cx, cy, r, r);
    return region;
}

rgn* rgn_create_ellipse_scaled(LONG cx, LONG cy, LONG radius_x, LONG radius_y) {
    const LONG rx = std::max<LONG>(radius_x, 1), ry = std::max<LONG>(radius_y, 1), m = std::max(rx, ry);
    if (m > DIB_MAX_SIDE / 2) return nullptr;
    // The circle takes the larger radius, so both scale factors are at most 1: cells are squeezed
    // together and no gaps open in the ellipse.
    rgn* circle = rgn_create_circle(0, 0, m);
    if (!circle) return nullptr;
    rgn* region = create_span(int64_t(cx) - rx, int64_t(cy) - ry, 2 * int64_t(rx) + 1, 2 * int64_t(ry) + 1);
    if (!region) {
        rgn_free(circle);
        return nullptr;
    }
    // Every cell of the circle, empty or not, is copied to its scaled place in row-major order
    // (where several land on one cell the last wins); then the circle's outline samples, in
    // drawing order, make the border list at the same scaled places. Array coordinates, in
    // doubles, rounded with halves away from zero.
    const double kx = double(rx) / double(m), ky = double(ry) / double(m);
    // With rx 6 and m 10, circle column 3 goes to 6 + 0.6 x (3 - 10) = 1.8, rounded to 2.
    auto scaled = [](LONG radius, double k, LONG at, LONG m) { return LONG(std::lround(radius + k * double(at - m))); };
    for (LONG row = 0; row < circle->height; ++row) {
        const LONG to_row = scaled(ry, ky, row, m);
        if (to_row < 0 || to_row >= region->height) continue;
        for (LONG col = 0; col < circle->width; ++col) {
            const LONG to_col = scaled(rx, kx, col, m);
            if (to_col < 0 || to_col >= region->width) continue;
            region->cells[size_t(to_row) * region->width + to_col] = circle->cells[size_t(row) * circle->width + col];
        }
    }
    rgn_border_cal cal(region);
    for (LONG i = 0; i < circle->border_count; ++i) {
        const rgn_border_cell& b = circle->border[i];
        const LONG x = scaled(rx, kx, b.x, m), y = scaled(ry, ky, b.y, m);
        // Neighbouring samples that fall on one place after scaling are reduced to the first by
        // the collector.
        if (x >= 0 && y >= 0 && x < region->width && y < region->height) cal.push(x, y, b.code);
    }
    cal.commit();
    rgn_free(circle);
    set_centred_shape(region, RGN_KIND_ELLIPSE, cx, cy, rx, ry);
    return region;
}

rgn* rgn_create_ellipse_general(LONG cx, LONG cy, LONG radius_x, LONG radius_y) {
    const LONG a = std::max<LONG>(radius_x, 1), b = std::max<LONG>(radius_y, 1);
    if (std::max(a, b) > DIB_MAX_SIDE / 2) return nullptr;
    rgn* region = create_span(int64_t(cx) - a, int64_t(cy) - b, 2 * int64_t(a) + 1, 2 * int64_t(b) + 1);
    if (!region) return nullptr;
    // Doubles hold the products of squared radii, which would overflow a LONG.
    const double a2 = double(a) * a, b2 = double(b) * b;
    // The interior, row by row from the bottom up. The span's ends are rounded where they lie in
    // the document (halves away from zero), so a half pixel goes the same way on both sides of
    // the origin rather than the same way on both sides of the centre.
    for (LONG k = b; k >= -b; --k) {
        // q is the squared half-width of the row: a 10, b 4 and k 2 give 100 x (1 - 4 / 16) = 75,
        // so about 8.66 columns each way.
        const double q = a2 * (1.0 - double(k) * k / b2);
        if (q < 0) continue;
        const double h = std::sqrt(q);
        const LONG first = LONG(std::lround(double(cx) - h)), last = LONG(std::lround(double(cx) + h));
        for (LONG x = first; x <= last; ++x) set_inside(region, x - (cx - a), k + b);
    }
    // The outline cells at full coverage, by the midpoint ellipse algorithm.
    auto mark4 = [&](LONG x, LONG y) {
        for (int sx : {1, -1})
            for (int sy : {1, -1}) rgn_set_cell(region, cx + sx * x, cy + sy * y, RGN_CODE_FULL);
    };
    // The loops below plot only after a step, so the top and bottom points are set here.
    rgn_set_cell(region, cx, cy + b, RGN_CODE_FULL);
    rgn_set_cell(region, cx, cy - b, RGN_CODE_FULL);
    LONG x = 0, y = b;
    double d1 = b2 + a2 * (0.25 - b);
    // The flatter part of the quarter arc, stepping x each time; a negative d1 puts the midpoint
    // inside the ellipse and y stays.
    while (a2 * (y - 0.5) > b2 * (x + 1)) {
        if (d1 < 0) {
            d1 += b2 * (2.0 * x + 3);
        } else {
            d1 += b2 * (2.0 * x + 3) + a2 * (2.0 - 2.0 * y);
            y -= 1;
        }
        x += 1;
        mark4(x, y);
    }
    // The decision value is worked out anew from the current point for the steep part, which steps
    // y each time down to the centre row.
    double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
    while (y > 0) {
        if (d2 < 0) {
            d2 += a2 * (3.0 - 2.0 * y) + b2 * (2.0 * x + 2);
            x += 1;
        } else {
            d2 += a2 * (3.0 - 2.0 * y);
        }
        y -= 1;
        mark4(x, y);
    }
    // Smoothing reads only which cells are set and grades them all again, so the full-coverage
    // marks just fix the extent. The list is built from the graded cells and has to come second.
    rgn_smooth_edge(region);
    rgn_build_border(region);
    set_centred_shape(region, RGN_KIND_ELLIPSE, cx, cy, a, b);
    return region;
}

rgn* rgn_create_ellipse(LONG cx, LONG cy, LONG radius_x, LONG radius_y) {
    const LONG rx = std::max<LONG>(radius_x, 1), ry = std::max<LONG>(radius_y, 1);
    if (rx == ry) return rgn_create_circle(cx, cy, rx);
    const float m = float(std::max(rx, ry));
    // Scaling is used while the shorter radius is more than half the longer: 6 by 10 is scaled, 5
    // by 10 goes to the general form.
    if (float(rx) / m > 0.5f && float(ry) / m > 0.5f) return rgn_create_ellipse_scaled(cx, cy, rx, ry);
    return rgn_create_ellipse_general(cx, cy, rx, ry);
}

rgn* rgn_create_pie(LONG cx, LONG cy, LONG radius, LONG start_degrees, LONG sweep_degrees) {
    if (sweep_degrees <= 0) return nullptr;
    if (sweep_degrees > 359) return rgn_create_circle(cx, cy, radius);
    const LONG r = std::max<LONG>(radius, 1);
    if (r > DIB_MAX_SIDE / 2) return nullptr;
    // Brings the start into 0..359: -90 gives 359 - 89 = 270 and -360 gives 359 - 359 = 0.
    // Negating in 64 bits keeps the smallest LONG from overflowing.
    const LONG s = start_degrees < 0 ? 359 - LONG((-int64_t(start_degrees) - 1) % 360) : start_degrees % 360;
    const LONG w = sweep_degrees;
    // The extremes start at 0, the centre, so the pie's tip is always within the span.
    float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (LONG i = 0; i < w; ++i) {
        const float a = float(s + i) * pi_single / 180.0f;
        const float dx = float(r) * std::cos(a), dy = -float(r) * std::sin(a);
        min_x = std::min(min_x, dx);
        max_x = std::max(max_x, dx);
        min_y = std::min(min_y, dy);
        max_y = std::max(max_y, dy);
    }
    // The margin is two pixels left and above and one right and below: a quarter of radius 10 from
    // 0 degrees runs from cx - 2 to cx + 11.
    const int64_t left = int64_t(cx) + round_nearest(min_x) - 2, top = int64_t(cy) + round_nearest(min_y) - 2;
    rgn* region = create_span(left, top, int64_t(round_nearest(max_x)) - round_nearest(min_x) + 4,
                              int64_t(round_nearest(max_y)) - round_nearest(min_y) + 4);
    if (!region) return nullptr;
    rgn_border_cal cal(region);
    rgn_arc_outline(region, cx, cy, r, s, w, &cal);
    const bool quarter = w == 90 && (s == 0 || s == 90 || s == 180 || s == 270);
    for (LONG row = 0; row < region->height; ++row)
        for (LONG col = 0; col < region->width; ++col) {
            const LONG dx = region->x + col - cx, dy = region->y + row - cy;
            if (int64_t(dx) * dx + int64_t(dy) * dy > int64_t(r) * r) continue;
            bool in_sector;
            // Quarters are decided by signs, which takes in both bounding axes; the angle test
            // would leave out the one at the end angle.
            if (quarter) {
                switch (s) {
                case 0: in_sector = dx >= 0 && dy <= 0; break;
                case 90: in_sector = dx <= 0 && dy <= 0; break;
                case 180: in_sector = dx <= 0 && dy >= 0; break;
                default: in_sector = dx >= 0 && dy >= 0; break;
                }
            } else {
                in_sector = angle_in_sweep(angle_degrees(dx, dy), s, w);
            }
            if (in_sector) region->cells[size_t(row) * region->width + col] = RGN_CELL_INSIDE;
        }
    // The two straight sides are drawn after the fill so that their samples replace the inside
    // cells; the arc, drawn before it, keeps only the cells beyond the radius.
    for (LONG angle : {s, s + w}) {
        const float a = float(angle) * pi_single / 180.0f;
        rgn_edge_outline(cx, cy, round_nearest(float(cx) + float(r) * std::cos(a)),
                         round_nearest(float(cy) - float(r) * std::sin(a)), region, &cal);
    }
    cal.commit();
    set_centred_shape(region, RGN_KIND_PIE, cx, cy, r, r);
    region->start_angle = s;
    region->sweep_angle = w;
    return region;
}

rgn* rgn_create_round_rect(LONG corner_radius, LONG cx, LONG cy, LONG half_width, LONG half_height) {
    const LONG hw = std::max<LONG>(half_width, 4), hh = std::max<LONG>(half_height, 4);
    if (hw > DIB_MAX_SIDE / 2 || hh > DIB_MAX_SIDE / 2) return nullptr;
    // A corner of 20 on half sizes 10 and 6 becomes 4. Each straight side thus keeps a length of
    // at least 4.
    LONG c = std::min(corner_radius, std::min(hw, hh) - 2);
    c = std::max<LONG>(c, 2);
    const LONG L = cx - hw, T = cy - hh, R = cx + hw, B = cy + hh;
    rgn* region = create_span(L, T, 2 * int64_t(hw) + 1, 2 * int64_t(hh) + 1);
    if (!region) return nullptr;
    rgn_border_cal cal(region);
    // The outline runs clockwise from the top left. Sweeps exclude their end angle, so the point
    // there is supplied by the straight side that joins it.
    rgn_arc_outline(region, L + c, T + c, c, 90, 90, &cal);
    rgn_edge_outline(L + c, T, R - c, T, region, &cal);
    rgn_arc_outline(region, R - c, T + c, c, 0, 90, &cal);
    rgn_edge_outline(R, T + c, R, B - c, region, &cal);
    rgn_arc_outline(region, R - c, B - c, c, 270, 90, &cal);
    rgn_edge_outline(L + c, B, R - c, B, region, &cal);
    rgn_arc_outline(region, L + c, B - c, c, 180, 90, &cal);
    rgn_edge_outline(L, B - c, L, T + c, region, &cal);
    // The interior in array coordinates: four corner quarter discs, the top and bottom bands
    // between them, and the full-width middle.
    const LONG w2 = 2 * hw, h2 = 2 * hh;
    const LONG centres[4][2] = {{c, c}, {w2 - c, c}, {c, h2 - c}, {w2 - c, h2 - c}};
    for (const auto& centre : centres) {
        // Each corner tests only its own square of cells, from the array's corner to the disc's
        // centre.
        const LONG from_x = centre[0] == c ? 0 : centre[0], to_x = centre[0] == c ? c : w2;
        const LONG from_y = centre[1] == c ? 0 : centre[1], to_y = centre[1] == c ? c : h2;
        for (LONG row = from_y; row <= to_y; ++row)
            for (LONG col = from_x; col <= to_x; ++col) {
                const LONG dx = col - centre[0], dy = row - centre[1];
                if (dx * dx + dy * dy <= c * c) set_inside(region, col, row);
            }
    }
    // This also covers the cells of the four straight sides, whose sample codes then remain in the
    // border list only.
    for (LONG row = 0; row <= h2; ++row) {
        const bool band = row <= c || row >= h2 - c;
        for (LONG col = band ? c : 0; col <= (band ? w2 - c : w2); ++col) set_inside(region, col, row);
    }
    cal.commit();
    set_centred_shape(region, RGN_KIND_ROUND_RECT, cx, cy, hw, hh);
    region->corner_radius = c;
    return region;
}

rgn* rgn_create_bezier(bool four_point_layout, const POINT* points, LONG count) {
    // The flattened points belong to this function and are deleted once the polygon has been built
    // from them.
    dib_smart_ipoint* flat = bezier_flatten(count, points, four_point_layout);
    if (!flat) return nullptr;
    rgn* region = flat->count > 0 ? rgn_create_polygon(flat->items, flat->count) : nullptr;
    delete flat;
    if (!region) return nullptr;
    // Replaces the polygon shape by the original control points. The layout flag follows because
    // this call zeroes it.
    rgn_set_shape(region, RGN_KIND_BEZIER, count, points);
    region->bezier_layout = four_point_layout ? 1 : 0;
    return region;
}
