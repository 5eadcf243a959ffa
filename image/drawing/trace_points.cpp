/*
 * Turns lines, arcs, ellipses, rounded rectangles and Bezier curves into lists of pixels with a
 * coverage from 0 to 1, and blends such a list into a picture. The generators append to the trace
 * they are called on, so several shapes can be gathered before it is stamped. Bezier curves are
 * first flattened into a plain integer point list and then copied over with full coverage. Both
 * kinds of list grow through one helper, and a point that finds no memory is dropped without a
 * report.
 */
#include "image/drawing/trace_points.h"

#include "image/dib_geometry.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr float pi_single = 3.1415925f;
// No generator appends more points than this in one call (a guard against absurd arguments).
constexpr int64_t max_points_per_call = 1 << 22;
constexpr int max_bezier_substeps = 4096;

// Growth shared by both lists: exactly n items the first time, then multiples of the grow step.
template <typename T> int grow(T*& items, LONG count, LONG& capacity, LONG grow_step, LONG n) {
    // n is the room wanted beyond count, not a total. Once a block exists, a step of 64 with 64
    // items held and 1 wanted gives (64 + 1 + 63) / 64 * 64 = 128. On failure the old block and
    // its items stay.
    if (n < 0) return 0;
    if (!items) {
        items = static_cast<T*>(mem_alloc_counted(size_t(n) * sizeof(T)));
        if (!items) return 0;
        capacity = n;
        return 1;
    }
    if (int64_t(capacity) >= int64_t(count) + n) return 1;
    int64_t step = grow_step > 0 ? grow_step : TRACE_GROW_STEP;
    int64_t wanted = (int64_t(count) + n + step - 1) / step * step;
    if (wanted * int64_t(sizeof(T)) > int64_t(DIB_MAX_PIXEL_BYTES)) return 0;
    T* bigger = static_cast<T*>(mem_alloc_counted(size_t(wanted) * sizeof(T)));
    if (!bigger) return 0;
    std::memcpy(bigger, items, size_t(count) * sizeof(T));
    mem_free_counted(items);
    items = bigger;
    capacity = LONG(wanted);
    return 1;
}

int sign(LONG v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Whether a line between the two points is short enough to generate (and to compute in LONG).
bool span_ok(LONG x1, LONG y1, LONG x2, LONG y2) {
    return std::llabs(int64_t(x2) - x1) < max_points_per_call && std::llabs(int64_t(y2) - y1) < max_points_per_call;
}

float cone(float v) { return rgn_cone(v); }

// Whether the point (px, py) relative to the centre lies in the arc [start, start + sweep).
bool in_arc(int start, int sweep, LONG px, LONG py) {
    int a = int(vec_angle(px, -py) * 180.0f / pi_single);
    // The second test serves arcs that run past 360: from 350 with a sweep of 20, an angle of 5 is
    // found as 365, which is below 370.
    return (start <= a && a < start + sweep) || (start <= a + 360 && a + 360 < start + sweep);
}

// Rounds half away from zero, as every flattened point is.
LONG round_away(float v) { return round_nearest(v); }

struct fpoint {
    float x, y;
};

fpoint bezier_at(const POINT* p0, const POINT* p1, const POINT* p2, const POINT* p3, float t) {
    float u = 1.0f - t;
    float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return fpoint{a * float(p0->x) + b * float(p1->x) + c * float(p2->x) + d * float(p3->x),
                  a * float(p0->y) + b * float(p1->y) + c * float(p2->y) + d * float(p3->y)};
}

} // namespace

// ---- integer point list -------------------------------------------------------------------

dib_smart_ipoint::dib_smart_ipoint() { reserve(TRACE_GROW_STEP); }

dib_smart_ipoint::~dib_smart_ipoint() {
    mem_free_counted(items);
    items = nullptr;
    grow_step = TRACE_GROW_STEP;
    count = capacity = 0;
}

int dib_smart_ipoint::reserve(LONG n) { return grow(items, count, capacity, grow_step, n); }

// Besides dropping the points this puts the grow step back to the default, so a caller's own step
// must be set again.
void dib_smart_ipoint::clear() {
    mem_free_counted(items);
    items = nullptr;
    grow_step = TRACE_GROW_STEP;
    count = capacity = 0;
    reserve(TRACE_GROW_STEP);
}

void dib_smart_ipoint::add(LONG x, LONG y) {
    if (reserve(1)) items[count++] = POINT{x, y};
}

// ---- trace ---------------------------------------------------------------------------------

dib_smart_trace::dib_smart_trace() { reserve(TRACE_GROW_STEP); }

dib_smart_trace::~dib_smart_trace() {
    mem_free_counted(items);
    items = nullptr;
    grow_step = TRACE_GROW_STEP;
    count = capacity = 0;
}

int dib_smart_trace::reserve(LONG n) { return grow(items, count, capacity, grow_step, n); }

void dib_smart_trace::clear() {
    mem_free_counted(items);
    items = nullptr;
    grow_step = TRACE_GROW_STEP;
    count = capacity = 0;
    reserve(TRACE_GROW_STEP);
}

int dib_smart_trace::get_point(LONG index, LONG* x, LONG* y) const {
    bool ok = index >= 0 && index < count;
    if (x) *x = ok ? items[index].x : 0;
    if (y) *y = ok ? items[index].y : 0;
    return ok;
}

// Clamping here lets the generators pass on what their formulas give: in add_aa_arc with radius 2,
// the pixel at (1, 3) comes out as 1 - 6 / 5.66, about -0.06.
void dib_smart_trace::add_point(LONG x, LONG y, float coverage) {
    if (!(coverage >= 0.0f)) coverage = 0.0f; // NaN counts as nothing
    if (coverage > 1.0f) coverage = 1.0f;
    if (reserve(1)) items[count++] = trace_point{x, y, coverage};
}

// Level or upright lines only; a slanted one adds nothing and returns 0. Both ends are included:
// (2, 5) to (5, 5) gives 4 points.
int dib_smart_trace::add_straight_line(LONG x1, LONG y1, LONG x2, LONG y2) {
    if (x1 != x2 && y1 != y2) return 0;
    int64_t n = std::max(std::llabs(int64_t(x2) - x1), std::llabs(int64_t(y2) - y1));
    if (n >= max_points_per_call) return 0;
    int sx = sign(x2 - x1), sy = sign(y2 - y1);
    for (int64_t i = 0; i <= n; ++i) add_point(LONG(x1 + sx * i), LONG(y1 + sy * i), 1.0f);
    return int(n + 1);
}

// Walks the line by the midpoint method and appends three points per position: the pixel nearest
// the line, its neighbour on the side the minor axis moves towards, and the one opposite.
// Consumers may count on that order. The result is the number of steps, one less than the number
// of triples.
int dib_smart_trace::add_aa_line(LONG x1, LONG y1, LONG x2, LONG y2) {
    if (!span_ok(x1, y1, x2, y2)) return 0;
    const LONG dx = x2 - x1, dy = y2 - y1;
    const LONG adx = std::abs(dx), ady = std::abs(dy);
    if (std::max(adx, ady) >= max_points_per_call) return 0;
    const int sx = sign(dx), sy = sign(dy);
    if (dx == 0 && dy == 0) {
        // A line of no length is its one pixel; the neighbour slots stay empty so that a
        // consumer that walks the points in threes still sees three.
        add_point(x1, y1, 1.0f);
        add_point(x1, y1, 0.0f);
        add_point(x1, y1, 0.0f);
        return 0;
    }
    const float k = 1.0f / (2.0f * std::sqrt(float(dx) * float(dx) + float(dy) * float(dy)));
    LONG x = x1, y = y1;
    LONG two_v = 0;
    int steps = 0;
    if (adx > ady) {
        LONG d = 2 * ady - adx;
        const float u = 2.0f * float(dx) * k;
        for (;;) {
            // D is the signed distance of the pixel from the line. From (0, 0) to (4, 3), k = 0.1
            // and u = 0.8; at x = 1 the walk is on y = 1 with two_v = -2, so the distances are 0.2
            // for (1, 1), 1.0 for (1, 2) and 0.6 for (1, 0).
            float D = float(two_v) * k;
            float s = sx <= 0 ? -D : D;
            add_point(x, y, cone(D));
            add_point(x, y + sy, cone(u - s));
            add_point(x, y - sy, cone(u + s));
            if (x == x2) break;
            ++steps;
            x += sx;
            if (d < 0) {
                two_v = d + adx;
                d += 2 * ady;
            } else {
                two_v = d - adx;
                d += 2 * (ady - adx);
                y += sy;
            }
        }
    } else {
        // The same walk with the axes exchanged; exact diagonals come here too.
        LONG d = 2 * adx - ady;
        const float u = 2.0f * float(dy) * k;
        for (;;) {
            float D = float(two_v) * k;
            float s = sy <= 0 ? -D : D;
            add_point(x, y, cone(D));
            add_point(x + sx, y, cone(u - s));
            add_point(x - sx, y, cone(u + s));
            if (y == y2) break;
            ++steps;
            y += sy;
            if (d < 0) {
                two_v = d + ady;
                d += 2 * adx;
            } else {
                two_v = d - ady;
                d += 2 * (adx - ady);
                x += sx;
            }
        }
    }
    return steps;
}

// One full point per step at any slope. e gathers the minor distance and a sidestep takes n from
// it, so the walk ends exactly on the second point: (0, 0) to (4, 2) gives (0, 0), (1, 0), (2, 1),
// (3, 1), (4, 2).
int dib_smart_trace::add_line(LONG x1, LONG y1, LONG x2, LONG y2) {
    if (!span_ok(x1, y1, x2, y2)) return 0;
    const LONG adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
    const LONG n = std::max(adx, ady);
    if (n >= max_points_per_call) return 0;
    const int sx = sign(x2 - x1), sy = sign(y2 - y1);
    const bool y_major = ady >= adx;
    const LONG minor = y_major ? adx : ady;
    LONG x = x1, y = y1, e = 0;
    add_point(x, y, 1.0f);
    for (LONG i = 0; i < n; ++i) {
        e += minor;
        if (e >= n) {
            if (y_major)
                x += sx;
            else
                y += sy;
            e -= n;
        }
        if (y_major)
            y += sy;
        else
            x += sx;
        add_point(x, y, 1.0f);
    }
    return int(n + 1);
}

// Mirrors one offset into the eight octants and keeps the points inside the arc. With x equal to y
// they fall together in pairs, so add_aa_arc uses add_arc_quadrants on the diagonal.
void dib_smart_trace::add_arc_octants(int start, LONG x, LONG y, LONG cx, LONG cy, int sweep, float coverage) {
    const LONG offsets[8][2] = {{x, y}, {y, x}, {y, -x}, {x, -y}, {-x, -y}, {-y, -x}, {-y, x}, {-x, y}};
    for (const auto& o : offsets)
        if (in_arc(start, sweep, o[0], o[1])) add_point(cx + o[0], cy + o[1], coverage);
}

// Mind the parameter order: y comes after sweep here, not after x.
void dib_smart_trace::add_arc_quadrants(int start, LONG x, LONG cx, LONG cy, int sweep, LONG y, float coverage) {
    const LONG offsets[4][2] = {{x, y}, {-x, y}, {x, -y}, {-x, -y}};
    for (const auto& o : offsets)
        if (in_arc(start, sweep, o[0], o[1])) add_point(cx + o[0], cy + o[1], coverage);
}

// Points come in the order of the mirrored octants, not along the arc, so they suit stamping but
// not joining with lines. The result is a success flag, not a count.
int dib_smart_trace::add_aa_arc(LONG cx, LONG cy, LONG r, int start, int sweep) {
    if (sweep == 0 || r <= 0 || r >= max_points_per_call / 16) return 0;
    if (sweep < 0) { // the same arc walked from its other end
        // 90 with a sweep of -30 becomes 60 with a sweep of 30.
        start += sweep;
        sweep = -sweep;
    }
    start = angle_wrap_360(start);
    if (sweep > 359) {
        sweep = 360;
        start = 0;
    }
    // The error x * x + y * y - r * r is roughly 2 * r times the distance from the circle, so this
    // scale brings the coverage to 0 at about 1.41 pixels.
    const float g = 1.0f / (2.0f * float(r) * 1.4142f);
    auto gv = [g](float v) { return g * v; };

    add_arc_octants(start, 0, r, cx, cy, sweep, 1.0f);
    add_arc_octants(start, 0, r + 1, cx, cy, sweep, 0.2f);
    add_arc_octants(start, 0, r - 1, cx, cy, sweep, 0.2f);

    // d chooses between a level and a diagonal step, with dI and dE as the increments; E is x * x
    // + y * y - r * r at the current pixel. For r = 10 the first step reaches (1, 10) with E = 1:
    // coverage 0.96 there, 0.22 at (1, 11) and 0.36 at (1, 9).
    LONG x = 0, y = r, d = 1 - r, E = 0, dE = 5 - 2 * r, dI = 3;
    if (r >= 4) {
        do {
            if (d >= 0) {
                E += 1 - 2 * y;
                y -= 1;
                d += dE;
                dE += 4;
            } else {
                d += dI;
                dE += 2;
            }
            dI += 2;
            E += 2 * x + 1;
            x += 1;
            add_arc_octants(start, x, y, cx, cy, sweep, 1.0f - gv(float(std::abs(E))));
            add_arc_octants(start, x, y + 1, cx, cy, sweep, 1.0f - gv(float(E + 2 * y + 1)));
            add_arc_octants(start, x, y - 1, cx, cy, sweep, 1.0f + gv(float(E - 2 * y + 1)));
        } while (x < y - 3);
    }
    // The loop stops short of the diagonal, where the octants meet. The last column is placed
    // according to the gap between x2 and y, with pixels on the diagonal added through the
    // quadrants.
    if (d >= 0) {
        E += 1 - 2 * y;
        y -= 1;
    }
    const LONG E2 = E + 2 * x + 1, x2 = x + 1;
    if (x2 == y) {
        add_arc_quadrants(start, x2, cx, cy, sweep, y, 1.0f - gv(float(std::abs(E2))));
        add_arc_octants(start, x2, y + 1, cx, cy, sweep, 1.0f - gv(float(E2 + 2 * y + 1)));
    } else if (x2 == y - 1) {
        add_arc_quadrants(start, x2, cx, cy, sweep, x2, 1.0f + gv(float(E2 - 2 * y + 1)));
        add_arc_quadrants(start, y, cx, cy, sweep, y, 1.0f - gv(float(E2 + 2 * x2 + 1)));
        add_arc_octants(start, x2, y, cx, cy, sweep, 1.0f - gv(float(std::abs(E2))));
        add_arc_octants(start, x2, y + 1, cx, cy, sweep, 1.0f - gv(float(E2 + 2 * y + 1)));
    } else {
        const float D = 1.0f + gv(float(E2 - 2 * y + 1)), G = 1.0f - gv(float(std::abs(E2)));
        add_arc_quadrants(start, x2, cx, cy, sweep, x2, D);
        add_arc_quadrants(start, y, cx, cy, sweep, y, 1.0f - gv(float(E2 + 2 * x2 + 1)));
        add_arc_quadrants(start, x2 + 1, cx, cy, sweep, x2 + 1, D);
        add_arc_octants(start, x2, y, cx, cy, sweep, G);
        add_arc_octants(start, x2, y + 1, cx, cy, sweep, 1.0f - gv(float(E2 + 2 * y + 1)));
        add_arc_octants(start, x2, y - 1, cx, cy, sweep, G / 2.0f);
    }
    return 1;
}

// Points in walking order, with angles in degrees and the direction given by the sign of sweep.
// The last point is set on start + sweep: a sweep of 10 with step 3 gives 4 points, at 0, 3, 6 and
// 10 degrees from the start.
int dib_smart_trace::add_arc_points(LONG cx, LONG cy, LONG radius, float start, float sweep, float step) {
    // A step of zero (or less, or not a number) has no points to give.
    if (!(step > 0.0f) || !std::isfinite(start) || !std::isfinite(sweep)) return 0;
    const double wanted = std::ceil(std::fabs(double(sweep)) / double(step));
    if (wanted > double(max_points_per_call)) return 0;
    const LONG n = LONG(wanted);
    float angle = start;
    for (LONG i = 0; i < n; ++i) {
        if (i == 0)
            angle = start;
        else if (i == n - 1)
            angle = start + sweep;
        else
            angle = sweep < 0 ? angle - step : angle + step;
        float a = angle * pi_single / 180.0f;
        add_point(cx + round_nearest(std::cos(a) * float(radius)), cy - round_nearest(std::sin(a) * float(radius)),
                  1.0f);
    }
    return int(n);
}

// Picks points from a plain arc at shrinking intervals, like a motion slowing to a stop: index 16
// * i - 8 * i * i / g reaches n at i = g. For n = 64, g is 8 and the indices are 0, 15, 28, 39,
// 48, 55, 60, 63 and 64, the last clamped to 63.
int dib_smart_trace::add_eased_arc(LONG cx, LONG cy, LONG radius, float start, float sweep, float step) {
    dib_smart_trace scratch;
    const LONG n = scratch.add_arc_points(cx, cy, radius, start, sweep, step);
    if (n <= 0 || scratch.count <= 0) return 0;
    const float g = float(n) * 2.0f / 16.0f;
    const LONG c = round_nearest(g) + 1;
    const LONG first = count;
    for (LONG i = 0; i < c; ++i) {
        LONG j = round_nearest(16.0f * float(i) + float(i) * float(i) * (-16.0f / g * 0.5f));
        j = std::clamp<LONG>(j, 0, scratch.count - 1);
        add_point(scratch.items[j].x, scratch.items[j].y, 1.0f);
    }
    if (count > first) {
        items[first].x = scratch.items[0].x;
        items[first].y = scratch.items[0].y;
    }
    return int(count - first);
}

// The same slowing motion on a straight line. The distance tends to v * n / 2, and both branches
// choose v and n to make that about the length. At length 60, v is 20 and the distances are 0,
// 18.3, 33.3, 45, 53.3 and 58.3, the last then moved onto the end point. Lines under 3 pixels give
// nothing.
int dib_smart_trace::add_eased_path(LONG x1, LONG y1, LONG x2, LONG y2) {
    if (!span_ok(x1, y1, x2, y2)) return 0;
    const float dx = float(x2 - x1), dy = float(y2 - y1);
    float length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 1.0f)) length = 1.0f;
    const float a = vec_angle(x2 - x1, -(y2 - y1));
    LONG n;
    float v;
    if (length >= 40.0f) {
        n = 6;
        v = length / 3.0f;
    } else {
        n = LONG(length / 3.0f);
        v = 6.0f;
    }
    if (n <= 0) return 0;
    const float w = -v / float(n) * 0.5f;
    const LONG first = count;
    for (LONG i = 0; i < n; ++i) {
        float s = float(i) * (float(i) * w) + v * float(i);
        add_point(x1 + round_nearest(std::cos(a) * s), y1 + round_nearest(-std::sin(a) * s), 1.0f);
    }
    if (count > first) {
        items[first].x = x1;
        items[first].y = y1;
        items[count - 1].x = x2;
        items[count - 1].y = y2;
    }
    return int(count - first);
}

// Closed outline: up the left side, down the right, then the first point again. With one point per
// side and row, neighbours can lie well apart: for rx = 10 and ry = 5 the outermost row has offset
// 0, the next one 6.
int dib_smart_trace::add_ellipse_edge(LONG cx, LONG cy, LONG rx, LONG ry) {
    rx = std::max<LONG>(rx, 1);
    ry = std::max<LONG>(ry, 1);
    if (ry >= max_points_per_call / 4) return 0;
    auto offset = [&](LONG j) {
        float k = float(j - cy);
        float inside = float(rx) * (float(rx) * (1.0f - k * k / (float(ry) * float(ry))));
        return LONG(std::floor(std::sqrt(std::max(inside, 0.0f)) + 0.5f));
    };
    const LONG first = count;
    for (LONG j = cy + ry; j >= cy - ry; --j) add_point(cx - offset(j), j, 1.0f);
    for (LONG j = cy - ry; j <= cy + ry; ++j) add_point(cx + offset(j), j, 1.0f);
    if (count > first) add_point(items[first].x, items[first].y, 1.0f);
    return int(count - first);
}

// Walks like add_ellipse_edge. Raising the half sizes to 4 first keeps the radius at 2 or more
// even when it is cut to 2 below the smaller one.
int dib_smart_trace::add_round_rect_edge(LONG cx, LONG cy, LONG hw, LONG hh, LONG radius) {
    hw = std::max<LONG>(hw, 4);
    hh = std::max<LONG>(hh, 4);
    if (hh >= max_points_per_call / 4) return 0;
    if (radius <= 2) radius = 2;
    const LONG smaller = std::min(hw, hh);
    if (radius >= smaller) radius = smaller - 2;
    // How far row j is drawn in from the straight side, with t counting rows from the nearer of
    // top and bottom. For radius 10 and t = 2, q is 8 and the inset is 10 - 6 = 4.
    auto inset = [&](LONG j) -> LONG {
        LONG t = std::min(j - (cy - hh), (cy + hh) - j);
        if (t > radius) return 0;
        float r = float(radius), q = float(radius - t);
        return LONG(r - std::sqrt(std::max(r * r - q * q, 0.0f)));
    };
    const LONG first = count;
    for (LONG j = cy + hh; j >= cy - hh; --j) add_point(cx - hw + inset(j), j, 1.0f);
    for (LONG j = cy - hh; j <= cy + hh; ++j) add_point(cx + hw - inset(j), j, 1.0f);
    if (count > first) add_point(items[first].x, items[first].y, 1.0f);
    return int(count - first);
}

int dib_smart_trace::add_bezier(const POINT* points, LONG n, bool four_point_layout) {
    dib_smart_ipoint* flat = bezier_flatten(n, points, four_point_layout);
    if (!flat) return 0;
    for (LONG i = 0; i < flat->count; ++i) add_point(flat->items[i].x, flat->items[i].y, 1.0f);
    LONG added = flat->count;
    delete flat;
    return int(added);
}

dib_smart_ipoint* bezier_flatten_segment(const POINT* p0, const POINT* p1, const POINT* p2, const POINT* p3) {
    if (!p0 || !p1 || !p2 || !p3) return nullptr;
    auto* out = new (std::nothrow) dib_smart_ipoint;
    if (!out) return nullptr;
    out->add(p0->x, p0->y);
    fpoint previous{float(p0->x), float(p0->y)};
    for (float t = 0.1f; t <= 1.0f; t += 0.1f) {
        fpoint b = bezier_at(p0, p1, p2, p3, t);
        float length = std::sqrt((b.x - previous.x) * (b.x - previous.x) + (b.y - previous.y) * (b.y - previous.y));
        // At a length of 9, 0.9 / 9 is the whole tenth of t, so shorter pieces need no points
        // between. At 18 the step is 0.05, half of that tenth.
        if (length > 9.0f) {
            // Points about 0.9 pixels apart, but never more than max_bezier_substeps in a tenth
            // of the curve: control points millions of pixels apart would otherwise give
            // millions of points, or a step too small to move a float at all (no end). Callers
            // join the points with lines, so a coarser step still draws a connected curve.
            float w = std::max(std::min(0.9f / length, 0.5f), 0.1f / float(max_bezier_substeps));
            for (float u = t - 0.1f + w; u < t; u += w) {
                fpoint e = bezier_at(p0, p1, p2, p3, u);
                out->add(round_away(e.x), round_away(e.y));
            }
        }
        out->add(round_away(b.x), round_away(b.y));
        previous = b;
    }
    // Adding up 0.1f need not land on 1, so the end point is put in exactly.
    out->add(p3->x, p3->y);
    return out;
}

// The caller deletes the result. With four_point_layout each curve has four points of its own;
// otherwise it starts on the end of the one before, so 7 points make two curves, 0 to 3 and 3 to
// 6, and the joint is listed twice.
dib_smart_ipoint* bezier_flatten(LONG n, const POINT* points, bool four_point_layout) {
    if (!points || n < 4) return nullptr;
    if (four_point_layout ? n % 4 != 0 : (n - 1) % 3 != 0) return nullptr;
    auto* out = new (std::nothrow) dib_smart_ipoint;
    if (!out) return nullptr;
    const LONG segments = four_point_layout ? n / 4 : (n - 1) / 3;
    for (LONG s = 0; s < segments; ++s) {
        const POINT* p = points + (four_point_layout ? 4 * s : 3 * s);
        dib_smart_ipoint* part = bezier_flatten_segment(p, p + 1, p + 2, p + 3);
        if (!part) continue;
        for (LONG i = 0; i < part->count; ++i) out->add(part->items[i].x, part->items[i].y);
        delete part;
    }
    return out;
}

// Entries are blended one by one, so a pixel listed twice in the trace is blended twice. An empty
// trace still returns 1.
int dib_stamp_trace(const dib_smart_trace* trace, dib* target, COLORREF colour, float opacity, bool invert) {
    if (!trace || !target) return 0;
    for (LONG i = 0; i < trace->count; ++i) {
        const trace_point& p = trace->items[i];
        rgn_splat_cell(target, p.x, p.y, colour, opacity * p.coverage, invert, nullptr, RGN_CELL_INSIDE, false);
    }
    return 1;
}
