// Shape recognition: the ellipse by a direct least-squares conic fit, the circle or arc by an
// algebraic circle fit, and the outlines that draw them.
#include "image/dib_geometry.h"
#include "paint/shapes/m2_shape.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double pi_single = 3.1415925;
constexpr long double window_height = 768;
// Each point adds one row to the 6 by 6 scatter matrix, so fewer than six cannot give it full
// rank.
constexpr LONG min_round_points = 6;
constexpr int max_sweeps = 64;
constexpr int full_circle_gap = 4; // degrees between the ends of a stroke that closes a circle
constexpr int outlier_limit = 5;   // percent
constexpr double largest_radius = 1e6;

double radians(int degrees) { return degrees * pi_single / 180; }

void describe(m2_data* data, const char* pattern, std::initializer_list<text_arg> args) {
    if (data) text_format(data->description, sizeof data->description, pattern, args);
}

// Whole degrees 0..360 of the direction (v, u) from an octant polynomial, as the fit measures
// the axis of an ellipse in image coordinates.
double octant_angle(double u, double v) {
    static constexpr double offsets[8] = {0, 90, 180, 90, 360, 270, 180, 270};
    static constexpr double signs[8] = {1, -1, -1, 1, -1, 1, 1, -1};
    const double au = std::fabs(u), av = std::fabs(v);
    // Bit 2 holds the sign of u, bit 1 the sign of v, and bit 0 tells whether u is the larger
    // component.
    const int octant = 4 * (u < 0) + 2 * (v < 0) + (av < au);
    float divisor = float(av < au ? au : av);
    // The lowest bit set keeps the divisor from being zero.
    divisor = std::bit_cast<float>(std::bit_cast<uint32_t>(divisor) | 1u);
    const double z = (av < au ? av : au) / double(divisor);
    return signs[octant] * z * (61.094196 - 15.8131895 * z) + offsets[octant];
}

// Rejects NaN, infinity and magnitudes from a million on, so that later casts to LONG stay in
// range.
bool usable(double v) { return std::isfinite(v) && std::fabs(v) < largest_radius; }

// The direct least-squares ellipse of the points: centre, radii (rx the larger) and the angle
// of rx in image coordinates (clockwise on the screen), 0..359.
int conic_fit(const POINT* p, LONG n, m2_ellipse* out) {
    if (n < min_round_points) return 0;
    // Coordinates are taken relative to the mean point; centre_x and centre_y add it back at the
    // end.
    double mx = 0, my = 0;
    for (LONG i = 0; i < n; ++i) {
        mx += p[i].x;
        my += p[i].y;
    }
    mx /= n;
    my /= n;
    // The points are scaled to unit spread before the sums of their fourth powers are taken;
    // the fit does not depend on the scale, and the scatter matrix stays well conditioned.
    double spread = 0;
    for (LONG i = 0; i < n; ++i) spread += (p[i].x - mx) * (p[i].x - mx) + (p[i].y - my) * (p[i].y - my);
    spread = std::sqrt(spread / n);
    // Written as a negated test so that NaN fails too. Zero spread means that all points coincide.
    if (!(spread > 0)) return 0;

    // Sum over the points of the products of x*x, x*y, y*y, x, y and 1, one entry for each pair of
    // conic coefficients.
    double s[36] = {};
    for (LONG i = 0; i < n; ++i) {
        const double x = (p[i].x - mx) / spread, y = (p[i].y - my) / spread;
        const double row[6] = {x * x, x * y, y * y, x, y, 1};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) s[r * 6 + c] += row[r] * row[c];
    }
    double values[6], vectors[36];
    if (!mat_jacobi_eigen(s, 6, values, vectors, 0)) return 0;
    // T = S^(-1/2) from the eigenvectors scaled by the fourth root's reciprocal.
    const double floor = std::fabs(values[0]) * 1e-15;
    double t[36] = {};
    for (int k = 0; k < 6; ++k) {
        double value = std::fabs(values[k]);
        // Points lying exactly on a conic give an eigenvalue of zero, and rounding may even make
        // it negative. The absolute value and this floor, relative to the largest eigenvalue, keep
        // the reciprocal root finite.
        if (value < floor) value = floor;
        if (!(value > 0)) return 0;
        const double w = 1 / std::sqrt(value);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) t[r * 6 + c] += w * vectors[k * 6 + r] * vectors[k * 6 + c];
    }
    // M = T C T with C zero but C[0][2] = C[2][0] = 2 and C[1][1] = -1.
    double tc[36] = {};
    // Multiplying by C swaps columns 0 and 2 with a factor 2 and negates column 1. The other
    // columns stay zero.
    for (int r = 0; r < 6; ++r) {
        tc[r * 6 + 0] = 2 * t[r * 6 + 2];
        tc[r * 6 + 2] = 2 * t[r * 6 + 0];
        tc[r * 6 + 1] = -t[r * 6 + 1];
    }
    double m[36] = {};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 6; ++k) m[r * 6 + c] += tc[r * 6 + k] * t[k * 6 + c];
    if (!mat_jacobi_eigen(m, 6, values, vectors, 0)) return 0;
    // C has one positive, two negative and three zero eigenvalues, and M keeps those signs. As the
    // values come sorted by decreasing magnitude, the wanted positive one is among the first
    // three; a positive value after them is rounding noise.
    int pick = -1;
    for (int k = 0; k < 3 && pick < 0; ++k)
        if (values[k] > 0) pick = k;
    if (pick < 0) return 0;
    // Multiplying by T turns the eigenvector back into conic coefficients for a*x*x + b*x*y +
    // c*y*y + d*x + e*y + f = 0.
    double conic[6] = {};
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 6; ++k) conic[r] += t[r * 6 + k] * vectors[pick * 6 + k];
    double a = conic[0], b = conic[1], c = conic[2], d = conic[3], e = conic[4], f = conic[5];
    // 4ac - b*b is positive for an ellipse only; it is zero for a parabola and negative for a
    // hyperbola.
    const double q = 4 * a * c - b * b;
    if (!(q > 0) || !std::isfinite(q)) return 0;
    const double norm = std::sqrt(1 / q);
    if (!(norm > 0) || !std::isfinite(norm)) return 0;
    // Scales the conic so that 4ac - b*b becomes 1, which is why the centre formulas below need no
    // division.
    a *= norm, b *= norm, c *= norm, d *= norm, e *= norm, f *= norm;

    const double x0 = b * e - 2 * c * d, y0 = b * d - 2 * a * e;
    // Value of the conic at its centre. Dividing by its negative leaves a form equal to 1 on the
    // outline, whose eigenvalues are one over the squared half axes.
    const double f0 = b * x0 * y0 + a * x0 * x0 + c * y0 * y0 + d * x0 + e * y0 + f;
    if (f0 == 0 || !std::isfinite(f0)) return 0;
    const double scale = -1 / f0;
    double axes[4] = {a * scale, b * scale / 2, b * scale / 2, c * scale};
    double l[2], v[4];
    if (!mat_jacobi_eigen(axes, 2, l, v, 0)) return 0;
    // A negative eigenvalue means a hyperbola or nothing: no ellipse.
    if (!(l[0] > 0) || !(l[1] > 0)) return 0;
    // The larger eigenvalue l[0] belongs to the shorter axis. These are full lengths in pixels:
    // l[1] = 0.25 with a spread of 40 gives 160, and so rx = 80.
    const double major = 2 * spread / std::sqrt(l[1]), minor = 2 * spread / std::sqrt(l[0]);
    const double centre_x = x0 * spread + mx, centre_y = y0 * spread + my;
    if (!usable(major) || !usable(minor) || !usable(centre_x) || !usable(centre_y)) return 0;
    out->rx = LONG(major) / 2;
    out->ry = LONG(minor) / 2;
    out->cx = LONG(centre_x);
    out->cy = LONG(centre_y);
    // Row 1 of v is the direction of the long axis, passed as its y and then its x component.
    out->angle = angle_wrap_360(int(octant_angle(v[2 + 1], v[2 + 0])));
    // An axis shorter than 2 pixels truncates to radius 0, which accept_ellipse could not divide
    // by.
    return out->rx > 0 && out->ry > 0;
}

// Decides whether the stroke really follows the fitted ellipse. It expects el->angle
// counter-clockwise, as m2_angle measures, so fit() converts it first.
int accept_ellipse(const POINT* p, LONG n, m2_ellipse* el) {
    const LONG larger = el->rx > el->ry ? el->rx : el->ry;
    const double gap = std::hypot(double(p[n - 1].x - p[0].x), double(p[n - 1].y - p[0].y));
    // The stroke must nearly close: with a larger radius of 90 its ends may be at most 22 pixels
    // apart.
    if (gap > double(larger / 4)) return 0;
    LONG outliers = 0;
    const double rx = el->rx, ry = el->ry;
    for (LONG i = 0; i < n; ++i) {
        const double d = std::hypot(double(p[i].x - el->cx), double(p[i].y - el->cy));
        const int t = angle_wrap_360(m2_angle(p[i].x - el->cx, p[i].y - el->cy) - el->angle);
        const double st = std::sin(radians(t)), ct = std::cos(radians(t));
        // Distance from the centre to the outline in the point's direction, from the polar form:
        // rx at t = 0 and ry at t = 90.
        const double rho = rx * ry / std::sqrt(rx * rx * st * st + ry * ry * ct * ct);
        // A point may miss the outline by 30 percent of its own distance: at 100 pixels, an
        // outline from 70 to 130 is accepted.
        if (std::labs(LONG(d) - LONG(rho)) > LONG(0.3 * d)) ++outliers;
    }
    el->outlier_percent = LONG(100 * int64_t(outliers) / n);
    // The percentage was truncated, so 11 outliers among 200 points count as 5 and pass, while 12
    // count as 6 and fail.
    if (el->outlier_percent > outlier_limit) return 0;
    // Radii within a tenth of the larger become a circle: 100 and 92 turn into 96 and 96. The
    // angle means nothing then and is cleared.
    if (std::labs(el->rx - el->ry) <= larger / 10) el->rx = el->ry = (el->rx + el->ry) / 2;
    if (el->rx == el->ry) el->angle = 0;
    return 1;
}

// The algebraic circle through the points, in coordinates whose y axis points up.
int circle_fit(const POINT* p, LONG n, m2_arc* arc) {
    long double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0, sxxx = 0, sxyy = 0, sxxy = 0, syyy = 0;
    for (LONG i = 0; i < n; ++i) {
        const long double x = p[i].x, y = window_height - p[i].y;
        sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
        sxxx += x * x * x, sxyy += x * y * y, sxxy += x * x * y, syyy += y * y * y;
    }
    const long double N = n;
    // Solves x*x + y*y + A*x + B*y + K = 0 by least squares. These are the sums left for A and B
    // once K is eliminated.
    const long double C = N * sxx - sx * sx, D = N * sxy - sx * sy;
    const long double E = N * sxxx + N * sxyy - (sxx + syy) * sx;
    const long double G = N * syy - sy * sy;
    const long double H = N * sxxy + N * syyy - (sxx + syy) * sy;
    const long double det = C * G - D * D;
    // Points on one line (or one point) have no circle.
    if (!(std::fabs(double(det)) > 1e-9 * std::fabs(double(C * G)))) return 0;
    // The second divisor is minus det, so the test above covers both.
    const long double A = (H * D - E * G) / det, B = (H * C - E * D) / (D * D - G * C);
    const long double K = -(sxx + syy + A * sx + B * sy) / N;
    // Four times the squared radius. The centre is at -A/2, -B/2 in flipped coordinates, hence the
    // flip back for cy.
    const long double r2 = A * A + B * B - 4 * K;
    if (!(r2 > 0) || !usable(double(A)) || !usable(double(B))) return 0;
    const double r = std::sqrt(double(r2)) / 2;
    if (!usable(r)) return 0;
    arc->cx = LONG(-A / 2);
    arc->cy = LONG(window_height - (long double)LONG(-B / 2));
    arc->r = LONG(r);
    return arc->r > 0;
}

// Places a point by the angle convention of m2_angle, so angles measured there can be used here
// directly.
void circle_point(const m2_arc* arc, int degrees, LONG* x, LONG* y) {
    *x = LONG(arc->cx + arc->r * std::cos(radians(degrees)));
    *y = LONG(arc->cy - arc->r * std::sin(radians(degrees)));
}

// The mean of the circle points met walking from `from` to `to` one degree at a time.
void walk_mean(const m2_arc* arc, int from, int to, int step, double* mx, double* my) {
    double x = 0, y = 0;
    int n = 0;
    for (int a = from;; a = angle_wrap_360(a + step)) {
        LONG px, py;
        circle_point(arc, a, &px, &py);
        x += px, y += py, ++n;
        // Both ends are included: from 10 to 100 by 1 averages 91 points. The count limit ends the
        // walk if the target is not met.
        if (a == to || n > 360) break;
    }
    *mx = x / n, *my = y / n;
}

// Checks that the stroke stays on the circle, then finds its end angles and the way it was drawn.
// Needs the centre and radius from circle_fit.
int arc_angles(const POINT* p, LONG n, m2_arc* arc) {
    const LONG slack = LONG(arc->r * 0.1);
    for (LONG i = 0; i < n; ++i) {
        const double d = std::hypot(double(p[i].x - arc->cx), double(p[i].y - arc->cy));
        // One stray point is enough to refuse the arc. With a radius of 80 the distances must lie
        // from 72 to 88.
        if (d < double(arc->r - slack) || d > double(arc->r + slack)) return 0;
    }
    const int f = m2_angle(p[0].x - arc->cx, p[0].y - arc->cy);
    const int g = m2_angle(p[n - 1].x - arc->cx, p[n - 1].y - arc->cy);
    if (m2_angle_difference(f, g) <= full_circle_gap) {
        // Direction 0 marks a full circle, for which points() ignores from and to.
        arc->from = 0, arc->to = 360, arc->direction = 0;
        return 1;
    }
    // The end angles alone fit two arcs, so the stroke's mean is compared with the mean of each. A
    // half circle drawn over the top from 0 to 180 has its mean above the centre, like the
    // counter-clockwise walk, and gets direction 1.
    double sx = 0, sy = 0;
    for (LONG i = 0; i < n; ++i) sx += p[i].x, sy += p[i].y;
    sx /= n, sy /= n;
    double ax, ay, bx, by;
    walk_mean(arc, f, g, 1, &ax, &ay);
    walk_mean(arc, f, g, -1, &bx, &by);
    const double ccw = std::hypot(ax - sx, ay - sy), cw = std::hypot(bx - sx, by - sy);
    arc->direction = ccw < cw ? 1 : -1;
    arc->from = f, arc->to = g;
    return 1;
}

} // namespace

// ---- eigen-decomposition ----

int mat_jacobi_eigen(double* a, int n, double* values, double* vectors, double tolerance) {
    if (!a || !values || !vectors || n < 1 || n > 16) return 0;
    for (int i = 0; i < n * n; ++i)
        if (!std::isfinite(a[i])) return 0;
    // Columns of v are the eigenvectors while rotating; rows on return.
    std::vector<double> v(size_t(n * n), 0.0);
    for (int i = 0; i < n; ++i) v[size_t(i * n + i)] = 1;
    double off = 0;
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < p; ++q) off += a[p * n + q] * a[p * n + q];
    // Only the lower triangle was summed, so the factor 2 accounts for its mirror image. A
    // diagonal matrix, or n = 1, gives 0 and skips the loop.
    const double norm = std::sqrt(2 * off);
    if (tolerance < 1e-7) tolerance = 1e-7;
    double threshold = norm;
    while (threshold > norm * tolerance / n) {
        // Large entries are rotated away first; each round lowers the bar by a factor n until what
        // remains is negligible against the starting norm.
        threshold /= n;
        for (int sweep = 0;; ++sweep) {
            // Bounds the work at one threshold in case rounding keeps producing rotations.
            if (sweep >= max_sweeps) break;
            bool rotated = false;
            for (int p = 0; p < n; ++p)
                for (int q = p + 1; q < n; ++q) {
                    const double apq = a[p * n + q];
                    if (apq == 0 || std::fabs(apq) < threshold) continue;
                    const double m = (a[p * n + p] - a[q * n + q]) / 2;
                    // w is the sine of twice the rotation angle that makes a[p][q] zero; the
                    // half-angle formulas below give s and c. The fmax calls keep rounding from
                    // putting a negative number under a root.
                    double w = -apq / std::sqrt(apq * apq + m * m);
                    if (m < 0) w = -w;
                    const double s = w / std::sqrt(2 * (1 + std::sqrt(std::fmax(0.0, 1 - w * w))));
                    const double c = std::sqrt(std::fmax(0.0, 1 - s * s));
                    for (int k = 0; k < n; ++k) { // columns p and q
                        const double kp = a[k * n + p], kq = a[k * n + q];
                        a[k * n + p] = c * kp - s * kq;
                        a[k * n + q] = s * kp + c * kq;
                        // Eigenvectors take the column half of the rotation only, while the matrix
                        // needs both columns and rows to stay symmetric.
                        const double vp = v[size_t(k * n + p)], vq = v[size_t(k * n + q)];
                        v[size_t(k * n + p)] = c * vp - s * vq;
                        v[size_t(k * n + q)] = s * vp + c * vq;
                    }
                    for (int k = 0; k < n; ++k) { // rows p and q
                        const double pk = a[p * n + k], qk = a[q * n + k];
                        a[p * n + k] = c * pk - s * qk;
                        a[q * n + k] = s * pk + c * qk;
                    }
                    // Writes the exact zero that the rotation only reaches up to rounding, so the
                    // pair is not picked again for its own residue.
                    a[p * n + q] = a[q * n + p] = 0;
                    rotated = true;
                }
            if (!rotated) break;
        }
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    for (int i = 1; i < n; ++i) // insertion sort by decreasing magnitude, stable
        for (int j = i;
             j > 0 && std::fabs(a[order[size_t(j)] * (n + 1)]) > std::fabs(a[order[size_t(j - 1)] * (n + 1)]); --j)
            std::swap(order[size_t(j)], order[size_t(j - 1)]);
    for (int i = 0; i < n; ++i) {
        const int k = order[size_t(i)];
        values[i] = a[k * n + k];
        for (int r = 0; r < n; ++r) vectors[i * n + r] = v[size_t(r * n + k)];
        if (!std::isfinite(values[i])) return 0;
    }
    return 1;
}

// ---- ellipse ----

m2_ellipse::~m2_ellipse() { reset(); }

void m2_ellipse::reset() {
    cx = cy = rx = ry = angle = outlier_percent = 0;
    valid = 0;
}

// Fits the conic, turns its angle round, then tests the stroke against the result. Each failure
// resets, because conic_fit and accept_ellipse write their fields before they may refuse.
int m2_ellipse::fit(m2_data* data) {
    reset();
    if (!data || !data->points) return 0;
    const POINT* p = data->points->items;
    const LONG n = data->points->count;
    if (n < min_round_points) return 0;
    if (!conic_fit(p, n, this)) {
        reset();
        return 0;
    }
    // Changes clockwise into counter-clockwise. An axis looks the same from both ends, so 180
    // minus the angle will do: 30 clockwise becomes 150.
    angle = angle_wrap_360(180 - angle);
    if (!accept_ellipse(p, n, this)) {
        reset();
        return 0;
    }
    valid = 1;
    if (rx == ry)
        describe(data, "circle %d,%d radius %d", {cx, cy, rx});
    else
        describe(data, "ellipse %d,%d radii %d,%d angle %d", {cx, cy, rx, ry, angle});
    return 1;
}

namespace {

// Turns an outline point counter-clockwise about the centre by the ellipse's angle and appends it.
// The point's own direction is rounded to whole degrees on the way.
void rotate_point(const m2_ellipse* el, LONG x, LONG y, dib_smart_ipoint* out) {
    const double rho = std::hypot(double(x - el->cx), double(y - el->cy));
    const int a = m2_angle(x - el->cx, y - el->cy) + el->angle;
    out->add(LONG(el->cx + rho * std::cos(radians(a))), LONG(el->cy - rho * std::sin(radians(a))));
}

// A bare cast cuts towards zero; this gives 3 for 2.5 and -3 for -2.5, so both halves are treated
// alike.
LONG round_half_away(double v) { return v >= 0 ? LONG(v + 0.5) : LONG(v - 0.5); }

} // namespace

// Appends the outline row by row: up the left half, then down the right half, before rotation, so
// consecutive points are neighbours. At the lowest row the width is 0, so the path ends where it
// began.
int m2_ellipse_outline(const m2_ellipse* el, dib_smart_ipoint* out) {
    if (!el || !out || !el->valid) return 0;
    // A radius of at least 1 keeps the division by ry * ry defined.
    const double rx = el->rx > 1 ? el->rx : 1, ry = el->ry > 1 ? el->ry : 1;
    const LONG rows = LONG(ry);
    for (LONG k = rows; k >= -rows; --k) {
        const double q = rx * rx * (1 - double(k) * k / (ry * ry));
        if (q >= 0) rotate_point(el, el->cx - round_half_away(std::sqrt(q)), el->cy + k, out);
    }
    for (LONG k = -rows; k <= rows; ++k) {
        const double q = rx * rx * (1 - double(k) * k / (ry * ry));
        if (q >= 0) rotate_point(el, el->cx + round_half_away(std::sqrt(q)), el->cy + k, out);
    }
    return 1;
}

// ---- arc ----

m2_arc::~m2_arc() { reset(); }

void m2_arc::reset() {
    cx = cy = r = 0;
    // A cleared arc describes a full circle: 0 to 360 with direction 0.
    from = 0, to = 360;
    direction = 0;
    valid = 0;
}

int m2_arc::fit(m2_data* data) {
    reset();
    if (!data || !data->points) return 0;
    const POINT* p = data->points->items;
    const LONG n = data->points->count;
    if (n < min_round_points) return 0;
    // circle_fit has to succeed first, since arc_angles measures from its centre and radius.
    if (!circle_fit(p, n, this) || !arc_angles(p, n, this)) {
        reset();
        return 0;
    }
    const LONG screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    const LONG limit = screen_w > screen_h ? screen_w : screen_h;
    // A nearly straight stroke fits a huge circle with a far-off centre; anything beyond the
    // longer screen side is refused.
    if (std::labs(cx) > limit || std::labs(cy) > limit || r > limit) {
        reset();
        return 0;
    }
    valid = 1;
    if (direction == 0)
        describe(data, "circle %d,%d radius %d", {cx, cy, r});
    else
        describe(data, "arc %d,%d radius %d from %d to %d step %d", {cx, cy, r, from, to, direction});
    return 1;
}

int m2_arc::points(dib_smart_ipoint* out) const {
    if (!valid || !out) return 0;
    const int step = direction == 0 ? 1 : int(direction);
    // A full circle stops at 359, since 360 would repeat the first point.
    const int start = direction == 0 ? 0 : int(from), end = direction == 0 ? 359 : int(to);
    int n = 0;
    // Appends one point per degree to out, both ends included, without emptying it first.
    for (int a = start;; a = angle_wrap_360(a + step)) {
        LONG x, y;
        circle_point(this, a, &x, &y);
        out->add(x, y);
        if (a == end || ++n > 360) break;
    }
    return 1;
}
