/*
 * Draws brush tips as square 8-bit coverage pictures, computed from formulas. Each shape is a
 * function of a point in the square from -1 to 1, with y growing downwards, and render() samples
 * it into bytes. The drawing functions at the end pick the shape and derive an edge softness from
 * the side, so a tip is drawn afresh for each size rather than scaled. Random shapes use fixed
 * seeds, some of them mixed with the side, so the same request gives the same bytes. The side must
 * be at least 1.
 */
#include "tools/tipgen/tip_art.h"

#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int supersamples = 4;

using coverage_fn = std::function<double(double x, double y)>;

// Renders a coverage function over the unit square [-1, 1]^2 into side x side bytes, averaging
// 4 x 4 supersamples per pixel.
std::vector<uint8_t> render(int side, const coverage_fn& f) {
    std::vector<uint8_t> out(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double sum = 0;
            for (int b = 0; b < supersamples; ++b)
                for (int a = 0; a < supersamples; ++a) {
                    // Samples sit in the middle of their sub-cells, which keeps the grid symmetric
                    // about 0: at side 4 the first is (0.125 / 4) * 2 - 1 = -0.9375 and the last
                    // is 0.9375.
                    const double u = ((x + (a + 0.5) / supersamples) / side) * 2 - 1;
                    const double v = ((y + (b + 0.5) / supersamples) / side) * 2 - 1;
                    // Clamping each sample, not the sum, stops a value outside 0..1 from
                    // offsetting its neighbours, and keeps the result within a byte.
                    sum += std::clamp(f(u, v), 0.0, 1.0);
                }
            out[size_t(y) * side + x] = static_cast<uint8_t>(std::lround(255.0 * sum / (supersamples * supersamples)));
        }
    return out;
}

// Rises from 0 at e0 to 1 at e1, level at both ends. The two must differ, since their difference
// is the divisor. Shapes use one minus this to fade out at an edge.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A solid disc of radius r with an edge softened over the given width (in unit coordinates).
double disc(double x, double y, double r, double soft) { return 1 - smoothstep(r - soft, r, std::hypot(x, y)); }

// Value noise on a wrapping lattice, 0..1, from a seeded generator.
struct noise2 {
    noise2(int cells, uint32_t seed) : n(cells), values(size_t(cells) * cells) {
        crt_random_state r;
        r.seed(seed);
        for (double& v : values) v = r.next() / double(CRT_RAND_MAX);
    }
    // The second modulo brings negative indices into range: with n = 16, x = -1 gives 15 and x =
    // 16 gives 0, so opposite edges join.
    double at(int x, int y) const { return values[size_t(((y % n) + n) % n) * n + ((x % n) + n) % n]; }
    // At unit coordinates (-1..1 spans the lattice once).
    double operator()(double u, double v) const {
        const double fx = (u + 1) / 2 * n, fy = (v + 1) / 2 * n;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        double tx = fx - x0, ty = fy - y0;
        // Easing the fractions makes the slope zero at the lattice points; plain linear blending
        // would show the cell borders as creases.
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
        const double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
        return a + (b - a) * ty;
    }
    int n;
    std::vector<double> values;
};

// The distance of a point from a segment.
double segment_distance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    // The point's projection on the segment, clamped so that a point past an end is measured to
    // that end. The ends must differ, or this divides by zero.
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// Soft dots at seeded places, their coverage combined by the maximum.
struct dot {
    double x, y, r;
};

double dots_coverage(const std::vector<dot>& dots, double x, double y, double soft) {
    double c = 0;
    for (const dot& d : dots) c = std::max(c, disc(x - d.x, y - d.y, d.r, soft));
    return c;
}

// Watercolour: a lobed wash, slightly darker towards its rim, with a grain of pigment.
double watercolour(double x, double y, double soft) {
    // Static because this function runs 16 times per pixel; the lattice is filled on the first
    // call only.
    static const noise2 grain(16, 71);
    const double angle = std::atan2(y, x);
    // The lobes keep the radius between 0.76 and 0.96, so the wash ends inside the square.
    const double radius = 0.86 + 0.06 * std::sin(3 * angle + 0.7) + 0.04 * std::sin(5 * angle + 2.1);
    const double d = std::hypot(x, y) / radius;
    const double body = 1 - smoothstep(1 - soft, 1, d);
    const double rim = 0.72 + 0.28 * smoothstep(0.55, 0.95, d);
    return body * rim * (0.85 + 0.15 * grain(x, y));
}

std::vector<uint8_t> bristle_tip(int side) {
    const double soft = std::max(2.0 / side, 0.05);
    // So few pixels cannot show separate bristles, so a plain disc is drawn.
    if (side <= 4) return render(side, [&](double x, double y) { return disc(x, y, 0.9, soft); });
    // Bristle ends scattered over the disc; each leaves its own streak along the stroke.
    crt_random_state r;
    r.seed(6000u + static_cast<uint32_t>(side));
    const int count = std::clamp(side / 2, 5, 40);
    // The radius shrinks with the root of the count, which keeps the total dot area about level:
    // side 20 has 10 bristles of radius 0.174, side 80 has 40 of 0.087.
    const double dot_radius = std::max(0.08, 0.55 / std::sqrt(double(count)));
    std::vector<dot> dots;
    for (int i = 0; i < count; ++i) {
        const double a = r.next() / double(CRT_RAND_MAX) * 2 * pi;
        // The square root spreads the bristles evenly over the area; a plain random distance would
        // crowd them at the centre. The largest dot reaches 0.92 + 0.25 * dot_radius, at most
        // about 0.98, so the square cuts none off.
        const double d = std::sqrt(r.next() / double(CRT_RAND_MAX)) * (0.92 - dot_radius);
        dots.push_back({d * std::cos(a), d * std::sin(a), dot_radius * (0.75 + 0.5 * r.next() / CRT_RAND_MAX)});
    }
    return render(side, [&](double x, double y) { return dots_coverage(dots, x, y, soft); });
}

// A flat nib held at 45 degrees.
double calligraphy(double x, double y, double soft) {
    const double c = std::cos(pi / 4), s = std::sin(pi / 4);
    const double u = x * c + y * s, v = -x * s + y * c;
    // Dividing by the half-axes puts the ellipse's edge at distance 1. The soft band scales with
    // them: 0.05 becomes about 0.048 along the nib but 0.015 across it.
    return 1 - smoothstep(1 - soft, 1, std::hypot(u / 0.95, v / 0.3));
}

// A five-pointed star.
double star(double x, double y, double soft) {
    // Measured from straight up, so that one point of the star is at the top.
    const double angle = std::atan2(x, -y);
    const double sector = 2 * pi / 5;
    // Ten extra sectors are two full turns, which keep fmod's operand positive. An angle of -36
    // degrees becomes 684, which leaves 36 of a 72 degree sector; the fold below makes that a = 1,
    // the notch, with radius 0.40.
    double a = std::fmod(angle + 10 * sector, sector);
    a = std::min(a, sector - a) / (sector / 2); // 0 at a point, 1 between two
    const double radius = 0.95 - 0.55 * a;
    return 1 - smoothstep(radius - soft, radius, std::hypot(x, y));
}

// A leaf pointing up and to the right, with a pale middle vein.
double leaf(double x, double y, double soft) {
    const double c = std::cos(pi / 4), s = std::sin(pi / 4);
    const double u = x * c - y * s, v = x * s + y * c; // u along the leaf
    // The width tapers to 0 at |u| = sqrt(0.9), about 0.949. From there on body is 0 as well, so
    // the cut at 0.95 leaves no visible step.
    const double halfwidth = 0.42 * std::max(0.0, 1 - u * u / 0.9);
    const double body = 1 - smoothstep(halfwidth - soft, halfwidth, std::fabs(v));
    const double vein = 1 - 0.45 * (1 - smoothstep(0.0, 0.05 + soft / 2, std::fabs(v)));
    return std::fabs(u) > 0.95 ? 0 : body * vein;
}

double grass(double x, double y, double soft) {
    // Blades from a common root at the bottom, fanning out and curving.
    double c = 0;
    const double width = std::max(0.06, soft);
    for (int i = 0; i < 7; ++i) {
        const double lean = (i - 3) * 0.2;
        // The middle blade is the longest, ending at y = 0.95 - 1.7 = -0.75. The outermost left
        // one leans and curves to x = -0.84 and ends at y = -0.21.
        const double length = 1.7 - std::fabs(i - 3) * 0.18;
        double px = 0.0, py = 0.95;
        for (int k = 0; k < 6; ++k) {
            const double t = (k + 1) / 6.0;
            const double nx = lean * t * 1.2 + 0.12 * t * t * (i % 2 ? 1 : -1);
            const double ny = 0.95 - length * t;
            // Blades thin out from about 1.03 of the width at the root to 0.2 at the tip. Each
            // piece starts where the last one ended, so the curve has no gaps.
            const double w = width * (1.2 - t);
            const double d = segment_distance(x, y, px, py, nx, ny);
            c = std::max(c, 1 - smoothstep(w - soft / 2, w + soft / 2, d));
            px = nx;
            py = ny;
        }
    }
    return c;
}

std::vector<dot> spatter_dots(int side) {
    crt_random_state r;
    r.seed(7000u + static_cast<uint32_t>(side));
    std::vector<dot> dots;
    const int count = std::clamp(side / 2, 5, 30);
    for (int i = 0; i < count; ++i) {
        // The order of the draws is part of the picture: adding or swapping a call to next()
        // changes the dots that follow.
        const double a = r.next() / double(CRT_RAND_MAX) * 2 * pi;
        // An exponent above 0.5 gathers the drops towards the centre instead of spreading them
        // evenly.
        const double d = std::pow(r.next() / double(CRT_RAND_MAX), 0.7) * 0.82;
        // Squaring makes small drops common: a draw of 0.5 gives radius 0.075, and only 1 gives
        // 0.18. A pixel is 2 / side wide, so the floor keeps a drop at least 1.2 pixels across.
        const double radius = std::max(1.2 / side, 0.04 + 0.14 * std::pow(r.next() / double(CRT_RAND_MAX), 2));
        dots.push_back({d * std::cos(a), d * std::sin(a), radius});
    }
    return dots;
}

// A rake: a row of stiff bristle ends across a diagonal.
double rake(double x, double y, double soft) {
    const double c = std::cos(pi / 4), s = std::sin(pi / 4);
    const double u = x * c + y * s, v = -x * s + y * c;
    if (std::fabs(v) > 0.35 || std::fabs(u) > 0.95) return 0;
    // The cosine peaks every 2/9, from -0.889 to 0.889 within the cut above, which makes nine
    // bristles.
    const double bristles = 0.5 + 0.5 * std::cos(u * 9 * pi);
    return smoothstep(0.35, 0.65, bristles) * (1 - smoothstep(0.25 - soft, 0.35, std::fabs(v)));
}

double chalk(double x, double y, double soft) {
    static const noise2 fine(24, 81), coarse(6, 82);
    // The weights add up to 1, so the grain stays in 0..1 and the thresholds below hold: under
    // 0.35 the tip is bare, over 0.6 it is full.
    const double grain = 0.65 * fine(x, y) + 0.35 * coarse(x, y);
    return disc(x, y, 0.9, soft + 0.1) * smoothstep(0.35, 0.6, grain);
}

double crayon(double x, double y, double soft) {
    static const noise2 wax(32, 91);
    // Streaks across the tip: the wax catches on the paper's ridges.
    const double ridge = wax(x * 0.15, y * 1.0);
    return disc(x, y, 0.88, soft + 0.06) * (0.55 + 0.45 * smoothstep(0.3, 0.7, ridge));
}

double sponge(double x, double y, double soft) {
    static const noise2 pores(10, 101), fine(28, 102);
    const double p = 0.6 * pores(x, y) + 0.4 * fine(x, y);
    // The same pores, read at turned coordinates, vary the outline's radius between 0.80 and 0.90
    // without following the holes inside.
    const double shape = disc(x, y, 0.85 + 0.1 * (pores(-y, x) - 0.5), soft + 0.08);
    return shape * smoothstep(0.38, 0.52, p);
}

double hatching(double x, double y, double soft) {
    const double c = std::cos(pi / 3), s = std::sin(pi / 3);
    const double u = x * c + y * s;
    const double lines = 0.5 + 0.5 * std::cos(u * 7 * pi);
    return disc(x, y, 0.92, soft) * smoothstep(0.45, 0.8, lines);
}

double cloud(double x, double y, double soft) {
    static const noise2 a(5, 111), b(11, 112), c(23, 113);
    const double n = 0.55 * a(x, y) + 0.3 * b(x, y) + 0.15 * c(x, y);
    const double fall = 1 - smoothstep(0.3, 0.95, std::hypot(x, y));
    (void)soft;
    // The wide fade from 0.3 to 0.95 is soft at any size, so the given softness is not needed.
    return std::min(1.0, 1.3 * fall * smoothstep(0.2, 0.6, n));
}

} // namespace

std::vector<uint8_t> draw_series_tip(const char* prefix, int side) {
    // The side spans 2 units, so 2.0 / side is one pixel: edges blur over at least a pixel, and
    // over 0.05 from side 40 up.
    const double soft = std::max(2.0 / side, 0.05);
    if (std::strcmp(prefix, "wa") == 0)
        return render(side, [&](double x, double y) { return watercolour(x, y, std::max(soft, 0.18)); });
    if (std::strcmp(prefix, "br") == 0) return bristle_tip(side);
    // Any prefix other than the two above gets the calligraphy nib.
    return render(side, [&](double x, double y) { return calligraphy(x, y, soft); });
}

int cust_step_side(int step) {
    static const int sides[CUST_STEP_COUNT] = {3,  4,  5,  6,  8,  10, 12, 14, 16, 19,
                                               22, 26, 30, 35, 40, 46, 52, 60, 68, 80};
    // Steps outside the table take its nearest end, so -1 gives 3.
    return sides[std::clamp(step, 0, CUST_STEP_COUNT - 1)];
}

std::vector<uint8_t> draw_cust_shape(int set, int side) {
    const double soft = std::max(2.0 / side, 0.04);
    switch (set) {
    case 0: return render(side, [&](double x, double y) { return disc(x, y, 0.95, soft); });
    case 1:
        return render(side, [&](double x, double y) {
            // Without the limit at 1 the squared falloff would rise again beyond the rim and fill
            // the corners.
            const double d = std::min(1.0, std::hypot(x, y) / 0.98);
            return (1 - d * d) * (1 - d * d);
        });
    case 2:
        return render(side, [&](double x, double y) {
            const double c = std::cos(pi / 4), s = std::sin(pi / 4);
            const double u = x * c + y * s, v = -x * s + y * c;
            return (1 - smoothstep(0.9 - soft, 0.9, std::fabs(u))) * (1 - smoothstep(0.22 - soft, 0.22, std::fabs(v)));
        });
    case 3: return render(side, [&](double x, double y) { return star(x, y, soft); });
    case 4: return render(side, [&](double x, double y) { return leaf(x, y, soft); });
    case 5: return render(side, [&](double x, double y) { return grass(x, y, soft); });
    case 6: {
        // Scattered once per tip, not per sample. The lambda only borrows the dots, which is
        // enough because render() finishes before they go.
        const std::vector<dot> dots = spatter_dots(side);
        return render(side, [&](double x, double y) { return dots_coverage(dots, x, y, soft); });
    }
    case 7: return render(side, [&](double x, double y) { return rake(x, y, soft); });
    case 8: return render(side, [&](double x, double y) { return chalk(x, y, soft); });
    case 9: return render(side, [&](double x, double y) { return crayon(x, y, soft); });
    case 10: return render(side, [&](double x, double y) { return sponge(x, y, soft); });
    case 11: return render(side, [&](double x, double y) { return hatching(x, y, soft); });
    default: return render(side, [&](double x, double y) { return cloud(x, y, soft); });
    }
}

std::vector<uint8_t> draw_cust_tip(int set, int side) {
    std::vector<uint8_t> tip = draw_cust_shape(set, side);
    // The smallest steps of a textured shape can lose it between the pixels; they become plain
    // round tips, which is all a few pixels can show anyway.
    if (*std::max_element(tip.begin(), tip.end()) < 128)
        tip = render(side, [&](double x, double y) { return disc(x, y, 0.95, std::max(2.0 / side, 0.04)); });
    return tip;
}
