// Shape recognition: the stroke record, the polyline and the rectangle, and the order in which
// the page tries the fits.
#include "image/dib_geometry.h"
#include "paint/shapes/m2_shape.h"
#include "platform/text_format.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The fits keep the window height of the settings as the flip of their y axis.
constexpr long double window_height = 768;
constexpr double pi_single = 3.1415925;
constexpr int split_angle = 30;     // a turn of this much ends a straight run
constexpr double merge_length = 10; // shorter runs join the previous segment
constexpr double close_distance = 30;
constexpr double rect_close_distance = 50;
constexpr int corner_slack = 20; // corners turn by 90 +- this
constexpr double longest_side = 100000;

double length_of(const m2_segment& s) { return std::hypot(double(s.x1 - s.x0), double(s.y1 - s.y0)); }
int direction_of(const m2_segment& s) { return m2_angle(s.x1 - s.x0, s.y1 - s.y0); }
double distance(LONG x0, LONG y0, LONG x1, LONG y1) { return std::hypot(double(x1 - x0), double(y1 - y0)); }

// Appends a segment, or merges it by moving the end of the last one when it is short or turns by
// less than split_angle. After a merge the last segment has a new direction, and the next segment
// is compared with that. The first segment is stored however short it is. For example, a 6 pixel
// hook after a 100 pixel side only shifts that side's end.
void add_segment(m2_line* line, const m2_segment& segment) {
    if (line->count > 0) {
        m2_segment& last = line->segments[line->count - 1];
        if (length_of(segment) < merge_length ||
            m2_angle_difference(direction_of(last), direction_of(segment)) < split_angle) {
            last.x1 = segment.x1;
            last.y1 = segment.y1;
            return;
        }
    }
    // Once the array is full, further segments that do not merge are dropped.
    if (line->count < M2_MAX_SEGMENTS) line->segments[line->count++] = segment;
}

// Snaps the end of the outline onto its start when the gap is at most close_distance. A single
// segment is left alone, or a short line would collapse to a point.
void close_polyline(m2_line* line) {
    if (line->count < 2) return;
    m2_segment& last = line->segments[line->count - 1];
    const m2_segment& first = line->segments[0];
    if (distance(last.x1, last.y1, first.x0, first.y0) <= close_distance) {
        last.x1 = first.x0;
        last.y1 = first.y0;
    }
}

// Removes the shortest segment (the first of equal lengths); lengths from 100000 on never count.
void drop_shortest(m2_rect* rect) {
    LONG shortest = -1;
    double best = longest_side;
    for (LONG i = 0; i < rect->count; ++i) {
        double l = length_of(rect->segments[i]);
        if (l < best) {
            best = l;
            shortest = i;
        }
    }
    // When no side is below the limit the first one goes, so each call removes a segment and the
    // loop in m2_rect::fit ends.
    if (shortest < 0) shortest = 0;
    // Closes the gap while keeping the drawing order, on which the corner computation depends. The
    // slot freed at the end is zeroed below.
    std::memmove(&rect->segments[shortest], &rect->segments[shortest + 1],
                 sizeof(m2_segment) * size_t(rect->count - shortest - 1));
    --rect->count;
    rect->segments[rect->count] = m2_segment{};
}

int wrap(int degrees) { return angle_wrap_360(degrees); }

// Checks that five corner points form a closed outline with near-right corners, then rebuilds it
// as an exact rectangle up to whole-pixel truncation. The first side, p[0] to p[1], stays as drawn
// and sets the orientation; p[2] and p[3] are recomputed from it. The points are changed even when
// a corner fails, so the caller resets on 0.
int square_up(m2_rect* rect) {
    POINT* p = rect->points;
    if (distance(p[4].x, p[4].y, p[0].x, p[0].y) > rect_close_distance) return 0;
    p[4] = p[0];
    // Corner 4 is p[0] again, reached from p[3] and left towards p[1], so the closing corner is
    // tested like the others.
    for (int corner = 1; corner <= 4; ++corner) {
        const POINT& at = p[corner % 4];
        const POINT& before = p[corner - 1];
        const POINT& after = p[(corner + 1) % 4];
        int in = m2_angle(at.x - before.x, at.y - before.y);
        int out = m2_angle(after.x - at.x, after.y - at.y);
        int turn = m2_angle_difference(in, out);
        // Turns from 70 to 110 degrees pass, to either side, because the difference carries no
        // sign.
        if (turn < 90 - corner_slack || turn > 90 + corner_slack) return 0;
    }
    double l1 = distance(p[0].x, p[0].y, p[1].x, p[1].y);
    double l2 = distance(p[1].x, p[1].y, p[2].x, p[2].y);
    const LONG t1 = LONG(l1), t2 = LONG(l2);
    // Sides within an eighth of the longer one make a square: 100 and 90 differ by 10, at most 100
    // / 8 = 12, so both become 100. With 100 and 87 the difference of 13 keeps a rectangle.
    if (std::labs(t1 - t2) <= LONG(std::fmax(l1, l2)) / 8) {
        rect->equal = 1;
        l2 = l1;
    }
    const int w = m2_angle(p[1].x - p[0].x, p[1].y - p[0].y);
    const int side = m2_angle(p[2].x - p[1].x, p[2].y - p[1].y);
    const int plus = wrap(w + 90), minus = wrap(w - 90);
    // Of the two perpendiculars to the first side, takes the one nearer to the drawn second side.
    // With w = 0 and side = 80 the choices are 90 and 270, and 90 wins by 10 degrees against 170.
    const int d = m2_angle_difference(plus, side) < m2_angle_difference(minus, side) ? plus : minus;
    const int e = wrap(w - 180);
    const double rd = d * pi_single / 180, re = e * pi_single / 180;
    p[2].x = LONG(p[1].x + l2 * std::cos(rd));
    // The sine is subtracted because angles count upwards while screen y grows downwards.
    p[2].y = LONG(p[1].y - l2 * std::sin(rd));
    p[3].x = LONG(p[2].x + l1 * std::cos(re));
    p[3].y = LONG(p[2].y - l1 * std::sin(re));
    return 1;
}

// A rectangle's sides are straight: a stroke that bulges away from the outline through its
// corners (a circle, whose polyline also has four corners of about 90 degrees) is not one.
constexpr int side_outlier_limit = 10; // percent of the points

double distance_to_side(const POINT& q, const POINT& a, const POINT& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    // The projection onto the side is clamped to its ends, so a point beyond a corner is measured
    // to that corner. A side of zero length is treated as the point a.
    double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

// Counts stroke points that lie too far from all four sides. Without stroke points there is
// nothing to object to, and the outline passes.
int sides_straight(const m2_rect* rect, const m2_data* data) {
    if (!data || !data->points || data->points->count == 0) return 1;
    POINT p[4] = {rect->points[0], rect->points[1], rect->points[2], rect->points[3]};
    const double shorter = std::fmin(std::hypot(double(p[1].x - p[0].x), double(p[1].y - p[0].y)),
                                     std::hypot(double(p[2].x - p[1].x), double(p[2].y - p[1].y)));
    // The allowed distance grows with the shorter side but is at least 6 pixels: a side of 120
    // allows 10, a side of 60 allows 6.
    const double reach = std::fmax(6.0, shorter / 12);
    LONG outliers = 0;
    const LONG n = data->points->count;
    for (LONG i = 0; i < n; ++i) {
        const POINT& q = data->points->items[i];
        double d = distance_to_side(q, p[3], p[0]);
        for (int k = 0; k < 3; ++k) d = std::fmin(d, distance_to_side(q, p[k], p[k + 1]));
        if (d > reach) ++outliers;
    }
    // The percentage is truncated: of 200 points, 21 outliers give 10 and pass, while 22 give 11
    // and fail. The 64-bit product cannot overflow for large counts.
    return 100 * int64_t(outliers) / n <= side_outlier_limit;
}

void describe(m2_data* data, const char* pattern, std::initializer_list<text_arg> args) {
    if (data) text_format(data->description, sizeof data->description, pattern, args);
}

} // namespace

// Negating dy turns screen coordinates into a y axis that points up, to match the cosine and minus
// sine used when points are placed from an angle. The fraction of a degree is cut off.
int m2_angle(LONG dx, LONG dy) {
    const double radians = vec_angle(int(dx), int(-dy));
    return wrap(int(radians * 180 / pi_single));
}

// The smaller way round between two directions in 0..360: for 350 and 10 the plain difference is
// 340 and the other way is 20, so the result is 20.
int m2_angle_difference(int a, int b) {
    int d = std::abs(a - b);
    int other = std::abs(360 - d);
    return d < other ? d : other;
}

// ---- m2_data ----

m2_data::m2_data() { init(); }

m2_data::~m2_data() { delete points; }

// The constructor runs this too, so points needs a null initial value before the delete.
void m2_data::init() {
    delete points;
    points = new dib_smart_ipoint();
    points->reserve(TRACE_GROW_STEP);
    description[0] = 0;
}

void m2_data::clear() {
    if (!points) {
        init();
        return;
    }
    points->clear();
    description[0] = 0;
}

int m2_data::add_point(LONG x, LONG y) {
    if (!points) init();
    if (points->count >= M2_MAX_POINTS) return 0;
    if (points->count > 0) {
        const POINT& last = points->items[points->count - 1];
        // Spacing is measured from the last stored point, not the last one offered, so a slow
        // stroke still gains a point once it has moved far enough.
        if (distance(last.x, last.y, x, y) < min_spacing) return 0;
    }
    LONG before = points->count;
    points->add(x, y);
    // Comparing the counts reports whether the list really grew, so 1 means the point is stored.
    return points->count > before;
}

// ---- runs and the polyline ----

namespace {

// Running sums of a run's points, so that each step of the polyline fit costs the same.
struct run_sums {
    long double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    void add(const POINT& p) {
        long double x = p.x, y = window_height - p.y;
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
};

// The run segment from the first to the last point, its end moved onto the regression line of
// the flipped y on x, or of x on y for a run that is mostly vertical (y on x alone would give a
// steep hand-drawn run a slope from its jitter).
void fit_run_end(const run_sums& sums, m2_segment* out) {
    // Steepness comes from the end points. It swaps the roles of x and y in the sums below, so one
    // formula serves both cases.
    const bool steep = std::labs(out->y1 - out->y0) > std::labs(out->x1 - out->x0);
    const long double n = sums.n;
    const long double sa = steep ? sums.sy : sums.sx, sb = steep ? sums.sx : sums.sy;
    const long double saa = steep ? sums.syy : sums.sxx;
    const long double mean = sa / n;
    const long double variance = saa - n * mean * mean;
    // Without spread along the chosen axis there is no slope to divide by, and the end stays where
    // it was.
    if (std::fabs(double(variance)) <= 0.01) return;
    const long double slope = (sums.sxy - sa * sb / n) / variance;
    const long double intercept = (sb - slope * sa) / n;
    // The line is evaluated at the end's own coordinate on the main axis, so only the other
    // coordinate moves.
    const long double at = steep ? window_height - out->y1 : out->x1;
    const long double value = slope * at + intercept;
    // Tested before the cast, since converting a value that does not fit in LONG is undefined.
    if (!std::isfinite(double(value)) || std::fabs(double(value)) > 1e7) return;
    if (steep)
        out->x1 = LONG(value);
    else
        out->y1 = LONG(window_height - (long double)LONG(value));
}

} // namespace

// Takes the points first to last, both included, and needs at least two. Without least_squares the
// segment simply joins the end points.
int m2_run_fit(const POINT* points, LONG first, LONG last, bool least_squares, m2_segment* out) {
    if (!points || !out || last - first < 1) return 0;
    *out = m2_segment{points[first].x, points[first].y, points[last].x, points[last].y};
    if (!least_squares) return 1;
    run_sums sums;
    for (LONG i = first; i <= last; ++i) sums.add(points[i]);
    fit_run_end(sums, out);
    return 1;
}

m2_line::~m2_line() {
    count = 0;
    std::memset(segments, 0, sizeof segments);
}

// Splits the stroke into straight runs by comparing each step's direction with that of the run so
// far, then lets add_segment merge what hardly turns and close_polyline join the ends. Returns 0
// only when there are no two different points.
int m2_line::fit(m2_data* data) {
    count = 0;
    std::memset(segments, 0, sizeof segments);
    if (!data || !data->points) return 0;
    const POINT* p = data->points->items;
    const LONG n = data->points->count;
    if (n < 2) return 0;
    bool distinct = false;
    for (LONG i = 1; i < n && !distinct; ++i) distinct = p[i].x != p[0].x || p[i].y != p[0].y;
    if (!distinct) return 0;

    LONG a = 0;
    run_sums sums; // of p[a .. i - 1]
    sums.add(p[0]);
    for (LONG i = 1; i < n; ++i) {
        const int s = m2_angle(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        // A run of one point has no direction yet, so its first step is compared with itself and
        // cannot split.
        int b = s;
        if (i - 1 - a >= 1) {
            m2_segment run{p[a].x, p[a].y, p[i - 1].x, p[i - 1].y};
            fit_run_end(sums, &run);
            b = direction_of(run);
        }
        if (m2_angle_difference(s, b) >= split_angle) {
            // Stores the drawn end points, not the fitted end, so neighbouring runs meet exactly
            // at the corner. The regression serves only to judge direction.
            add_segment(this, m2_segment{p[a].x, p[a].y, p[i - 1].x, p[i - 1].y});
            a = i - 1; // the new run starts at the corner and takes this step
            sums = run_sums{};
            sums.add(p[a]);
        }
        sums.add(p[i]);
    }
    m2_segment run;
    m2_run_fit(p, a, n - 1, false, &run);
    add_segment(this, run);
    close_polyline(this);
    // Tested after merging, so a stroke split at a small hook can still be described as one line.
    if (count == 1) {
        const m2_segment& s = segments[0];
        describe(data, "line %d,%d - %d,%d", {s.x0, s.y0, s.x1, s.y1});
    } else {
        describe(data, "%d lines", {count});
    }
    return 1;
}

// ---- rectangle ----

m2_rect::~m2_rect() { reset(); }

void m2_rect::reset() {
    count = 0;
    std::memset(segments, 0, sizeof segments);
    std::memset(points, 0, sizeof points);
    equal = 0;
    valid = 0;
}

// Reduces a copy of the polyline to four sides, so the line result stays intact for the fits and
// the description that may follow.
int m2_rect::fit(const m2_line* lines, m2_data* data) {
    reset();
    if (!lines || lines->count < 4 || lines->count > M2_MAX_SEGMENTS) return 0;
    count = lines->count;
    std::memcpy(segments, lines->segments, sizeof(m2_segment) * size_t(count));
    while (count > 4) drop_shortest(this);
    const m2_segment* s = segments;
    points[0] = POINT{s[0].x0, s[0].y0};
    // Dropping a segment can leave a gap between neighbours, so a corner is the middle of one end
    // and the next start: 100,0 and 104,6 give 102,3. The first and last points stay as drawn for
    // square_up to test the closing gap.
    points[1] = POINT{(s[0].x1 + s[1].x0) / 2, (s[0].y1 + s[1].y0) / 2};
    points[2] = POINT{(s[1].x1 + s[2].x0) / 2, (s[1].y1 + s[2].y0) / 2};
    points[3] = POINT{(s[2].x1 + s[3].x0) / 2, (s[2].y1 + s[3].y0) / 2};
    points[4] = POINT{s[3].x1, s[3].y1};
    // The order matters: the stroke has to be measured against the drawn corners before square_up
    // moves them.
    if (!sides_straight(this, data) || !square_up(this)) {
        reset();
        return 0;
    }
    valid = 1;
    describe(data, equal ? "square %d,%d %d,%d %d,%d %d,%d" : "rectangle %d,%d %d,%d %d,%d %d,%d",
             {points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y, points[3].x, points[3].y});
    return 1;
}

// ---- the page's order ----

m2_shape_kind m2_recognise(m2_data* data, m2_result* result) {
    if (!result) return m2_shape_kind::none;
    result->kind = m2_shape_kind::none;
    // Comes first because the rectangle is built from these segments and their count decides what
    // is tried next. The later fits write the description only on success, so a failed one leaves
    // it as it was.
    if (!result->line.fit(data)) {
        if (data) data->description[0] = 0;
        return result->kind;
    }
    if (result->line.count == 1)
        result->kind = m2_shape_kind::line;
    else if (result->rect.fit(&result->line, data))
        result->kind = m2_shape_kind::rectangle;
    else if (result->ellipse.fit(data))
        result->kind = m2_shape_kind::ellipse;
    else if (result->arc.fit(data))
        result->kind = m2_shape_kind::arc;
    else {
        result->kind = m2_shape_kind::polyline;
        describe(data, "%d lines", {result->line.count});
    }
    return result->kind;
}
