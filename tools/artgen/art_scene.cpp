/*
 * Paints one scene block of a recipe onto a cairo image, step by step in recipe order, and returns
 * it as straight colour plus 8-bit coverage. render_scene creates the surface and a scene_context;
 * step reads the current line through that context, picks a branch by its op and draws over what
 * earlier steps left. All steps share one cairo context, so their order matters and settings such
 * as line width carry over unless restored. Scattered shapes come from a generator restarted from
 * the seed in each step, so editing one step does not move another's shapes. fit_thumbnail stands
 * apart and shrinks an already finished picture.
 */
#include "tools/artgen/art_scene.h"

#include "tools/artgen/art_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <cairo.h>

namespace {

constexpr double pi = 3.14159265358979323846;

// A small seeded generator, so that every build paints the same scatterings.
struct scatter {
    uint32_t state;
    // The arithmetic relies on unsigned wrap-around at 32 bits; a signed or wider type would
    // change every scattering for the same seed.
    explicit scatter(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    // Advances the state and returns a value from 0 up to but not including 1. The low 8 bits are
    // dropped because they repeat with short periods in this kind of generator. Each call moves
    // the sequence, so adding, removing or reordering draws in a step changes all the shapes after
    // it.
    double next() {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
    double range(double a, double b) { return a + (b - a) * next(); }
};

// What a step needs: the palette, the drawing target and the recipe line being run. render_scene
// fills the first six members by position, so their order matters. It also sets line before each
// step; the argument and option readers dereference it unchecked, and only fail() copes with a
// null one.
struct scene_context {
    const art_palette* palette;
    const std::string* recipe;
    cairo_t* cr;
    cairo_surface_t* surface;
    int width, height;
    const art_line* line = nullptr;

    // Prints recipe path, line number and op, then returns false so that a caller can write
    // "return s.fail(...)".
    bool fail(const char* what) const {
        std::fprintf(stderr, "%s:%d: %s: %s\n", recipe->c_str(), line ? line->number : 0,
                     line ? line->op.c_str() : "scene", what);
        return false;
    }
    // Accepts an argument only if strtod consumes the whole text and the value is finite, so
    // "12px", "inf" and "nan" are refused. A missing argument is also false, which is how steps
    // detect too few arguments.
    bool number(size_t i, double& out) const {
        if (i >= line->args.size()) return false;
        char* end = nullptr;
        out = std::strtod(line->args[i].c_str(), &end);
        return end && *end == 0 && std::isfinite(out);
    }
    // Stops at the first bad argument, leaving the rest of out unset, so the values may be used
    // only after a true result.
    bool numbers(size_t first, size_t count, double* out) const {
        for (size_t i = 0; i < count; ++i)
            if (!number(first + i, out[i])) return false;
        return true;
    }
    bool colour(size_t i, art_colour& out) const {
        return i < line->args.size() && parse_colour(*palette, line->args[i], out);
    }
    // Reads more leniently than number(): the fallback serves only an absent key. Text that does
    // not begin with a number gives 0, and anything after a number is ignored.
    double option(const char* key, double fallback) const {
        auto it = line->options.find(key);
        if (it == line->options.end()) return fallback;
        return std::strtod(it->second.c_str(), nullptr);
    }
    // An absent key leaves out untouched, so callers store their default in it first and can
    // ignore the result.
    bool option_colour(const char* key, art_colour& out) const {
        auto it = line->options.find(key);
        return it != line->options.end() && parse_colour(*palette, it->second, out);
    }
    uint32_t seed() const { return uint32_t(option("seed", 1)); }
    void source(const art_colour& c, double alpha) const { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }
    // Fills the current path with the colour, then strokes it when line= is given.
    void fill_path(const art_colour& c) const {
        source(c, option("alpha", 1));
        const double w = option("line", 0);
        if (w > 0) {
            // Keeps the path, which a plain fill would clear, for the stroke that follows. The
            // stroke is centred on the outline, so half of its width lies over the fill; with
            // line=4, 2 pixels fall inside and 2 outside.
            cairo_fill_preserve(cr);
            art_colour s{0.18, 0.13, 0.1};
            option_colour("stroke", s);
            source(s, option("alpha", 1));
            cairo_set_line_width(cr, w);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
};

// Blends linearly from a at t = 0 to b at t = 1. t is not clamped: a negative t moves away from b,
// so mixing towards black with t = -0.1 gives 1.1 times the colour, which the bricks use for
// lighter ones.
art_colour mix(const art_colour& a, const art_colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Adds a unit circle to the path after it has been scaled, rotated and moved into place. The path
// keeps its shape through cairo_restore, while a later stroke gets an even pen width because the
// scaling is gone by then. The 0.01 floor avoids a zero scale, which cannot be inverted and would
// put the cairo context into an error state.
void ellipse_path(cairo_t* cr, double cx, double cy, double rx, double ry, double degrees) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, degrees * pi / 180);
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// A soft puff: overlapping discs with a lighter top.
void cloud(cairo_t* cr, double cx, double cy, double size, const art_colour& c, double alpha, scatter& rng) {
    // Gives 5, 6 or 7 lumps, so the division by lumps - 1 below is never by zero.
    const int lumps = 5 + int(rng.next() * 3);
    for (int pass = 0; pass < 2; ++pass) {
        // Both passes start from a copy of the same state, so the second lays its denser lumps
        // exactly over the first.
        scatter local = rng;
        for (int i = 0; i < lumps; ++i) {
            const double t = double(i) / (lumps - 1) - 0.5;
            // t runs from -0.5 to 0.5 across the puff, making the middle lump largest: with size
            // 100 the radius is 50 in the middle and 28 at the ends, before the random factor.
            const double r = size * (0.28 + 0.22 * (1 - std::fabs(t) * 2)) * local.range(0.8, 1.15);
            const double x = cx + t * size * 1.6, y = cy - r * 0.35 + local.range(-0.05, 0.05) * size;
            cairo_pattern_t* g = cairo_pattern_create_radial(x, y - r * 0.3, r * 0.1, x, y, r);
            const art_colour top = mix(c, {1, 1, 1}, 0.6), bottom = mix(c, {0.55, 0.6, 0.72}, 0.25);
            cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, alpha);
            cairo_pattern_add_color_stop_rgba(g, 0.8, bottom.r, bottom.g, bottom.b, alpha * (pass ? 0.9 : 0.5));
            cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, 0);
            cairo_set_source(cr, g);
            cairo_arc(cr, x, y, r, 0, 2 * pi);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }
    // The passes moved only their copies, so the caller's generator is advanced here; otherwise
    // its next draws would repeat the values just used for the lumps.
    for (int i = 0; i < lumps; ++i) rng.next();
}

// Adds a closed five-pointed star with r as the outer radius and inner as the fraction of it used
// for the notches. Ten corners, 36 degrees apart, alternate between the two radii; the first is at
// -90 degrees, which is straight up because y grows downwards.
void star_path(cairo_t* cr, double cx, double cy, double r, double inner) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = -pi / 2 + i * pi / 5, rr = i % 2 ? r * inner : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

// Builds the heart from two mirrored curves running from the tip at 0.45 s below the centre to the
// notch at 0.3 s above it, and back.
void heart_path(cairo_t* cr, double cx, double cy, double s) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + s * 0.45);
    cairo_curve_to(cr, cx - s * 0.9, cy - s * 0.1, cx - s * 0.45, cy - s * 0.75, cx, cy - s * 0.3);
    cairo_curve_to(cr, cx + s * 0.45, cy - s * 0.75, cx + s * 0.9, cy - s * 0.1, cx, cy + s * 0.45);
    cairo_close_path(cr);
}

// Repeats a drawing over the whole picture on a grid, every other row shifted by half a step.
template <typename Draw> void tile_grid(const scene_context& s, double step, bool offset, Draw draw) {
    // Besides sparing tiny grids, this keeps the loops finite, since a zero or negative step would
    // never reach the far edge.
    if (step < 2) return;
    int row = 0;
    for (double y = step / 2; y < s.height + step; y += step, ++row) {
        const double shift = offset && (row % 2) ? step / 2 : 0;
        // Columns begin off the left edge so that shapes cut by the border still show. With step
        // 40, even rows start at x = -20, 20, 60 and shifted rows at 0, 40, 80.
        for (double x = step / 2 - step + shift; x < s.width + step; x += step) draw(x, y);
    }
}

// A value-noise field for the textures: smooth, seeded, repeating over 256.
struct noise_field {
    double table[256];
    explicit noise_field(uint32_t seed) {
        scatter rng(seed);
        for (double& v : table) v = rng.next();
    }
    // Hashes a lattice point to a table slot. The final mask keeps the index within 0 to 255, for
    // negative coordinates as well.
    double at(int x, int y) const { return table[(x * 57 + y * 131 + ((x * y) & 0x3f)) & 0xFF]; }
    // Interpolates between the four surrounding lattice values. The eased weights have zero slope
    // at both ends, so neighbouring cells join without visible creases, and the result stays
    // within the range of the four corners.
    double smooth(double x, double y) const {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        const double fx = x - ix, fy = y - iy;
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
        return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
    }
    // Sums octaves of doubling frequency and halving weight. The weights add up to less than 1, so
    // the result stays below 0.75 for 2 octaves, 0.875 for 3 and 0.9375 for 4.
    double fractal(double x, double y, int octaves) const {
        double sum = 0, amp = 0.5, f = 1;
        for (int i = 0; i < octaves; ++i, amp *= 0.5, f *= 2) sum += amp * smooth(x * f, y * f);
        return sum;
    }
};

// Per-pixel textures written straight into the surface.
template <typename Shade> void shade_pixels(const scene_context& s, Shade shade) {
    // Cairo must finish pending drawing before its memory is touched, and must be told of the
    // change by cairo_surface_mark_dirty afterwards; otherwise it may work from stale contents.
    cairo_surface_flush(s.surface);
    unsigned char* data = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface);
    for (int y = 0; y < s.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t p = row[x];
            double r = ((p >> 16) & 0xFF) / 255.0, g = ((p >> 8) & 0xFF) / 255.0, b = (p & 0xFF) / 255.0;
            const double a = (p >> 24) / 255.0;
            // The shader receives and must leave premultiplied colour, that is, colour already
            // scaled by a. It gets alpha by value, and the pixel's own alpha is written back
            // unchanged.
            shade(x, y, r, g, b, a);
            auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
            // Premultiplied: a colour never exceeds its alpha.
            const uint32_t A = p >> 24;
            row[x] = (A << 24) | (std::min(byte(r), A) << 16) | (std::min(byte(g), A) << 8) | std::min(byte(b), A);
        }
    }
    cairo_surface_mark_dirty(s.surface);
}

// Runs the step on the current line and returns false, after a message, when its op is unknown or
// its arguments are bad. Each branch checks its arguments before it draws, so a refused step
// leaves the surface as it was. v has room for the longest list in use, the six numbers of arc.
bool step(scene_context& s) {
    const art_line& l = *s.line;
    cairo_t* cr = s.cr;
    double v[8];
    art_colour c1, c2;
    const double alpha = s.option("alpha", 1);
    if (l.op == "fill") {
        if (!s.colour(0, c1)) return s.fail("fill C");
        s.source(c1, alpha);
        cairo_paint(cr);
    } else if (l.op == "vgrad" || l.op == "hgrad") {
        if (!s.colour(0, c1) || !s.colour(1, c2)) return s.fail("C1 C2");
        // Cairo extends a gradient's end colours beyond its ends, so y0=100 y1=200 paints solid C1
        // above 100 and solid C2 below 200. hgrad spans the full width and does not read y0 or y1.
        cairo_pattern_t* g = l.op == "vgrad"
                                 ? cairo_pattern_create_linear(0, s.option("y0", 0), 0, s.option("y1", s.height))
                                 : cairo_pattern_create_linear(0, 0, s.width, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, c1.r, c1.g, c1.b, alpha);
        cairo_pattern_add_color_stop_rgba(g, 1, c2.r, c2.g, c2.b, alpha);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        // Drops only this function's reference. The context holds its own while the pattern is its
        // source, and without this call each gradient would leak.
        cairo_pattern_destroy(g);
    } else if (l.op == "glow") {
        if (!s.numbers(0, 3, v) || !s.colour(3, c1)) return s.fail("glow CX CY R C");
        cairo_pattern_t* g = cairo_pattern_create_radial(v[0], v[1], 0, v[0], v[1], v[2]);
        cairo_pattern_add_color_stop_rgba(g, 0, c1.r, c1.g, c1.b, alpha);
        // Fading to zero alpha in the same colour, rather than to another one, keeps the rim free
        // of a tint. Beyond R the gradient stays fully transparent, so painting the whole surface
        // changes only the disc.
        cairo_pattern_add_color_stop_rgba(g, 1, c1.r, c1.g, c1.b, 0);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    } else if (l.op == "disc") {
        if (!s.numbers(0, 3, v) || !s.colour(3, c1)) return s.fail("disc CX CY R C");
        cairo_new_path(cr);
        cairo_arc(cr, v[0], v[1], v[2], 0, 2 * pi);
        s.fill_path(c1);
    } else if (l.op == "ellipse") {
        if (!s.numbers(0, 4, v) || !s.colour(4, c1)) return s.fail("ellipse CX CY RX RY C");
        cairo_new_path(cr);
        ellipse_path(cr, v[0], v[1], v[2], v[3], s.option("rot", 0));
        s.fill_path(c1);
    } else if (l.op == "rect") {
        if (!s.numbers(0, 4, v) || !s.colour(4, c1)) return s.fail("rect X Y W H C");
        cairo_new_path(cr);
        art_rounded_rect(cr, v[0], v[1], v[2], v[3], s.option("r", 0));
        s.fill_path(c1);
    } else if (l.op == "poly") {
        // Four arguments are the least: the colour and three points. This also guarantees that
        // pts[0] exists below.
        if (!s.colour(0, c1) || l.args.size() < 4) return s.fail("poly C X,Y X,Y X,Y ...");
        std::vector<std::pair<double, double>> pts;
        for (size_t i = 1; i < l.args.size(); ++i) {
            double x, y;
            if (std::sscanf(l.args[i].c_str(), "%lf,%lf", &x, &y) != 2) return s.fail("bad point");
            pts.push_back({x, y});
        }
        cairo_new_path(cr);
        if (s.option("smooth", 0) > 0 && pts.size() >= 3) {
            // Closed curve through the midpoints, the points acting as controls.
            const size_t n = pts.size();
            auto mid = [&](size_t i) {
                const auto& a = pts[i % n];
                const auto& b = pts[(i + 1) % n];
                return std::make_pair((a.first + b.first) / 2, (a.second + b.second) / 2);
            };
            auto m0 = mid(0);
            cairo_move_to(cr, m0.first, m0.second);
            // Each corner serves as both control points between the midpoints of its two edges, so
            // pieces meet along an edge without a kink. For (0,0), (10,0), (10,10) the curve
            // starts at (5,0) and bends round (10,0) to (10,5). The last pass, i = n, wraps to
            // corner 0 and ends at the starting midpoint.
            for (size_t i = 1; i <= n; ++i) {
                const auto& p = pts[i % n];
                auto m = mid(i);
                cairo_curve_to(cr, p.first, p.second, p.first, p.second, m.first, m.second);
            }
        } else {
            cairo_move_to(cr, pts[0].first, pts[0].second);
            for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].first, pts[i].second);
        }
        cairo_close_path(cr);
        s.fill_path(c1);
    } else if (l.op == "line" || l.op == "arc") {
        const bool arc = l.op == "arc";
        // n counts the leading numbers, so the width is the last of them, v[n - 1], and the colour
        // is argument n.
        const size_t n = arc ? 6 : 5;
        if (!s.numbers(0, n, v) || !s.colour(n, c1))
            return s.fail(arc ? "arc CX CY R A1 A2 W C" : "line X1 Y1 X2 Y2 W C");
        cairo_new_path(cr);
        // Angles are in degrees, with 0 to the right and 90 downwards. When A2 is below A1 cairo
        // adds full turns to it, so 300 to 60 sweeps 120 degrees through 0.
        if (arc)
            cairo_arc(cr, v[0], v[1], v[2], v[3] * pi / 180, v[4] * pi / 180);
        else {
            cairo_move_to(cr, v[0], v[1]);
            cairo_line_to(cr, v[2], v[3]);
        }
        cairo_set_line_width(cr, v[n - 1]);
        // The cap stays set on the shared context, so open strokes in later steps, such as waves,
        // inherit it.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        s.source(c1, alpha);
        cairo_stroke(cr);
    } else if (l.op == "ridge") {
        if (!s.numbers(0, 3, v) || !s.colour(3, c1)) return s.fail("ridge BASE AMP WAVES C seed=N");
        scatter rng(s.seed());
        const double p1 = rng.range(0, 2 * pi), p2 = rng.range(0, 2 * pi), p3 = rng.range(0, 2 * pi);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, s.height);
        for (int x = 0; x <= s.width; x += 2) {
            // WAVES is the number of full periods of the main sine across the width. The three
            // weights add up to 1, so the crest line stays within AMP of BASE.
            const double t = double(x) / s.width * 2 * pi * v[2];
            const double y = v[0] - v[1] * (0.6 * std::sin(t + p1) + 0.3 * std::sin(2.3 * t + p2) +
                                            0.1 * std::sin(5.1 * t + p3));
            cairo_line_to(cr, x, y);
        }
        cairo_line_to(cr, s.width, s.height);
        cairo_close_path(cr);
        // The default lower colour is 18 percent darker than C; it is set first so that low= can
        // replace it.
        art_colour low = mix(c1, {0, 0, 0}, 0.18);
        s.option_colour("low", low);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, v[0] - v[1], 0, s.height);
        cairo_pattern_add_color_stop_rgba(g, 0, c1.r, c1.g, c1.b, alpha);
        cairo_pattern_add_color_stop_rgba(g, 1, low.r, low.g, low.b, alpha);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    } else if (l.op == "peaks") {
        if (!s.numbers(0, 3, v) || !s.colour(3, c1)) return s.fail("peaks BASE HEIGHT COUNT C seed=N");
        scatter rng(s.seed());
        const int count = std::max(1, int(v[2]));
        art_colour snow;
        const bool has_snow = s.option_colour("snow", snow);
        for (int i = 0; i < count; ++i) {
            // Each mountain has its own slot and its summit stays within the middle of it. With
            // width 800 and COUNT 4 the slots are 200 wide, and the first summit falls between x =
            // 40 and 160. Later mountains are painted over earlier ones, from left to right.
            const double cx = (i + rng.range(0.2, 0.8)) * s.width / count, h = v[1] * rng.range(0.6, 1.0);
            const double half = s.width / count * rng.range(0.7, 1.1), top = v[0] - h;
            cairo_new_path(cr);
            cairo_move_to(cr, cx - half, v[0]);
            cairo_line_to(cr, cx - half * 0.12, top + h * 0.04);
            cairo_line_to(cr, cx, top);
            cairo_line_to(cr, cx + half * 0.15, top + h * 0.06);
            cairo_line_to(cr, cx + half, v[0]);
            cairo_close_path(cr);
            s.source(mix(c1, {0, 0, 0}, rng.range(0, 0.15)), alpha);
            cairo_fill(cr);
            // The shaded side.
            cairo_move_to(cr, cx, top);
            cairo_line_to(cr, cx + half * 0.15, top + h * 0.06);
            cairo_line_to(cr, cx + half, v[0]);
            cairo_line_to(cr, cx + half * 0.2, v[0]);
            cairo_close_path(cr);
            s.source({0, 0, 0.1}, 0.15 * alpha);
            cairo_fill(cr);
            if (has_snow) {
                // d / h is always 0.28, so the cap's lower corners lie 0.126 of half to the right
                // and about 0.134 to the left, whatever the height. That keeps the snow inside the
                // mountain's outline.
                const double d = h * 0.28;
                cairo_move_to(cr, cx, top);
                cairo_line_to(cr, cx + half * 0.15 * d / h * 3, top + d * 0.9);
                cairo_line_to(cr, cx + half * 0.05, top + d * 0.7);
                cairo_line_to(cr, cx - half * 0.05, top + d);
                cairo_line_to(cr, cx - half * 0.12 * d / h * 4, top + d * 0.8);
                cairo_close_path(cr);
                s.source(snow, alpha);
                cairo_fill(cr);
            }
        }
    } else if (l.op == "clouds") {
        if (!s.numbers(0, 4, v)) return s.fail("clouds COUNT Y0 Y1 SIZE seed=N");
        scatter rng(s.seed());
        art_colour c{1, 1, 1};
        s.option_colour("color", c);
        for (int i = 0; i < int(v[0]); ++i) {
            // Centres may lie a tenth of the width outside the picture, so some clouds are cut by
            // its sides.
            const double x = rng.range(-0.1, 1.1) * s.width, y = rng.range(v[1], v[2]);
            cloud(cr, x, y, v[3] * rng.range(0.6, 1.2), c, alpha, rng);
        }
    } else if (l.op == "stars") {
        if (!s.numbers(0, 1, v)) return s.fail("stars COUNT seed=N");
        scatter rng(s.seed());
        art_colour c{1, 1, 0.92};
        s.option_colour("color", c);
        const double y1 = s.option("y1", s.height), size = s.option("size", 1.6);
        for (int i = 0; i < int(v[0]); ++i) {
            const double x = rng.next() * s.width, y = rng.next() * y1, r = size * rng.range(0.4, 1.0);
            const double a = rng.range(0.4, 1.0) * alpha;
            // r is spread evenly over 0.4 to 1.0 of size, so about one star in six is drawn with
            // points and the rest as plain dots. The points reach 2.6 r, since a star shape would
            // not be readable at a dot's size.
            if (r > size * 0.9) {
                star_path(cr, x, y, r * 2.6, 0.38);
                s.source(c, a);
                cairo_fill(cr);
            } else {
                cairo_arc(cr, x, y, r, 0, 2 * pi);
                s.source(c, a);
                cairo_fill(cr);
            }
        }
    } else if (l.op == "pines") {
        if (!s.numbers(0, 4, v) || !s.colour(4, c1)) return s.fail("pines COUNT Y0 Y1 SIZE C seed=N");
        scatter rng(s.seed());
        std::vector<std::array<double, 3>> trees;
        for (int i = 0; i < int(v[0]); ++i)
            trees.push_back({rng.next() * s.width, rng.range(v[1], v[2]), rng.range(0.7, 1.2)});
        // Paints from the highest base to the lowest, so trees further down the picture, which
        // look nearer, cover those behind. All random values are drawn before sorting, so the
        // order of painting does not affect them.
        std::sort(trees.begin(), trees.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
        for (const auto& t : trees) {
            const double h = v[3] * t[2], w = h * 0.42, x = t[0], y = t[1];
            cairo_rectangle(cr, x - w * 0.08, y - h * 0.12, w * 0.16, h * 0.14);
            s.source({0.36, 0.24, 0.15}, alpha);
            cairo_fill(cr);
            for (int k = 0; k < 3; ++k) {
                // Three tiers, each 0.26 h higher, narrower and darker than the last, with
                // half-widths of 1, 0.76 and 0.52 times w. The tip ends 1.07 h above y, so a tree
                // with h = 100 rises 107 pixels.
                const double base = y - h * 0.1 - k * h * 0.26, ww = w * (1 - k * 0.24);
                cairo_move_to(cr, x - ww, base);
                cairo_line_to(cr, x, base - h * 0.45);
                cairo_line_to(cr, x + ww, base);
                cairo_close_path(cr);
                s.source(mix(c1, {0, 0, 0}, 0.1 * k), alpha);
                cairo_fill(cr);
            }
        }
    } else if (l.op == "flowers") {
        if (!s.numbers(0, 4, v)) return s.fail("flowers COUNT Y0 Y1 SIZE seed=N");
        scatter rng(s.seed());
        const art_colour petals[] = {
            {0.95, 0.35, 0.45}, {1, 0.85, 0.25}, {0.98, 0.98, 0.98}, {0.7, 0.45, 0.9}, {1, 0.6, 0.2}};
        for (int i = 0; i < int(v[0]); ++i) {
            const double x = rng.next() * s.width, y = rng.range(v[1], v[2]), r = v[3] * rng.range(0.6, 1.1);
            const art_colour& p = petals[int(rng.next() * 5) % 5];
            for (int k = 0; k < 5; ++k) {
                const double a = k * 2 * pi / 5;
                cairo_arc(cr, x + r * 0.6 * std::cos(a), y + r * 0.6 * std::sin(a), r * 0.45, 0, 2 * pi);
                s.source(p, alpha);
                cairo_fill(cr);
            }
            // The centre comes last because it must cover the inner ends of the petals.
            cairo_arc(cr, x, y, r * 0.3, 0, 2 * pi);
            s.source({0.95, 0.75, 0.1}, alpha);
            cairo_fill(cr);
        }
    } else if (l.op == "ripples") {
        if (!s.numbers(0, 3, v) || !s.colour(3, c1)) return s.fail("ripples Y0 Y1 COUNT C seed=N");
        scatter rng(s.seed());
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < int(v[2]); ++i) {
            const double y = rng.range(v[0], v[1]), x = rng.next() * s.width;
            // Ripples lengthen and thicken towards Y1 to suggest depth. For Y0 = 200 and Y1 = 300,
            // the half-length before the random factor goes from 8 to 48 and the line width from 1
            // to 3. The floor of 1 avoids dividing by zero when Y0 equals Y1.
            const double len = (8 + 40 * (y - v[0]) / std::max(1.0, v[1] - v[0])) * rng.range(0.5, 1.5);
            cairo_move_to(cr, x - len, y);
            cairo_line_to(cr, x + len, y);
            cairo_set_line_width(cr, 1 + 2 * (y - v[0]) / std::max(1.0, v[1] - v[0]));
            s.source(c1, alpha * rng.range(0.3, 0.8));
            cairo_stroke(cr);
        }
    } else if (l.op == "bubbles") {
        if (!s.numbers(0, 2, v) || !s.colour(2, c1)) return s.fail("bubbles COUNT SIZE C seed=N");
        scatter rng(s.seed());
        for (int i = 0; i < int(v[0]); ++i) {
            const double x = rng.next() * s.width, y = rng.next() * s.height, r = v[1] * rng.range(0.3, 1.0);
            cairo_arc(cr, x, y, r, 0, 2 * pi);
            s.source(c1, 0.25 * alpha);
            // The path is kept so that the same circle can be given its stronger rim; the stroke
            // then clears it, and the highlight starts without a joining line.
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, std::max(1.0, r * 0.08));
            s.source(c1, 0.8 * alpha);
            cairo_stroke(cr);
            cairo_arc(cr, x - r * 0.35, y - r * 0.35, r * 0.18, 0, 2 * pi);
            s.source({1, 1, 1}, 0.9 * alpha);
            cairo_fill(cr);
        }
    } else if (l.op == "checker" || l.op == "stripes") {
        if (!s.numbers(0, 1, v) || !s.colour(1, c1) || !s.colour(2, c2) || v[0] < 1) return s.fail("SIZE C1 C2");
        s.source(c1, alpha);
        cairo_paint(cr);
        cairo_save(cr);
        cairo_translate(cr, s.width / 2.0, s.height / 2.0);
        cairo_rotate(cr, s.option("rot", 0) * pi / 180);
        // The pattern is centred on the picture and extends a full diagonal each way, so it covers
        // the corners at any rotation. For 300 by 400 with SIZE 50, reach is 500 and n is 12.
        const double reach = std::hypot(s.width, s.height);
        const int n = int(reach / v[0]) + 2;
        for (int i = -n; i <= n; ++i) {
            if (l.op == "stripes") {
                if (i % 2 == 0) continue;
                cairo_rectangle(cr, i * v[0], -reach, v[0], 2 * reach);
            } else {
                for (int j = -n; j <= n; ++j)
                    if ((i + j) % 2 != 0) cairo_rectangle(cr, i * v[0], j * v[0], v[0], v[0]);
            }
        }
        s.source(c2, alpha);
        // Must come before cairo_restore only for the sake of the source colour, which the restore
        // resets; the squares already carry their rotation.
        cairo_fill(cr);
        cairo_restore(cr);
    } else if (l.op == "dots" || l.op == "hearts" || l.op == "starry") {
        if (!s.numbers(0, 2, v) || !s.colour(2, c1)) return s.fail("STEP SIZE C");
        tile_grid(s, v[0], true, [&](double x, double y) {
            if (l.op == "dots")
                cairo_arc(cr, x, y, v[1], 0, 2 * pi);
            else if (l.op == "hearts")
                heart_path(cr, x, y, v[1]);
            else
                star_path(cr, x, y, v[1], 0.45);
            // Drops the current point; otherwise cairo_arc would draw a line from the previous dot
            // to the next. All shapes gather in one path and are filled once, so overlapping ones
            // do not grow denser when alpha is below 1.
            cairo_new_sub_path(cr);
        });
        s.source(c1, alpha);
        cairo_fill(cr);
    } else if (l.op == "bricks") {
        if (!s.numbers(0, 2, v) || !s.colour(2, c1) || !s.colour(3, c2) || v[0] < 4 || v[1] < 4)
            return s.fail("bricks W H C MORTAR");
        s.source(c2, alpha);
        cairo_paint(cr);
        scatter rng(s.seed());
        int row = 0;
        for (double y = 0; y < s.height; y += v[1], ++row) {
            for (double x = (row % 2) ? -v[0] / 2 : 0; x < s.width; x += v[0]) {
                // The 2-pixel inset on each side leaves 4-pixel joints of the mortar painted
                // beforehand: a 60 by 20 brick shows a face of 56 by 16. The minimum size of 4
                // keeps the face from becoming negative.
                art_rounded_rect(cr, x + 2, y + 2, v[0] - 4, v[1] - 4, 2);
                s.source(mix(c1, {0, 0, 0}, rng.range(-0.1, 0.15)), alpha);
                cairo_fill(cr);
            }
        }
    } else if (l.op == "weave") {
        if (!s.numbers(0, 1, v) || !s.colour(1, c1) || !s.colour(2, c2) || v[0] < 2) return s.fail("weave SIZE C1 C2");
        for (int j = 0; j * v[0] < s.height; ++j) {
            for (int i = 0; i * v[0] < s.width; ++i) {
                const bool across = (i + j) % 2 == 0;
                const double x = i * v[0], y = j * v[0];
                // The gradient runs across the thread, dark at both edges and bright in the
                // middle, which makes each cell look round. Alternate cells turn it by 90 degrees,
                // as threads passing over and under each other.
                cairo_pattern_t* g = across ? cairo_pattern_create_linear(0, y, 0, y + v[0])
                                            : cairo_pattern_create_linear(x, 0, x + v[0], 0);
                const art_colour& c = across ? c1 : c2;
                const art_colour d = mix(c, {0, 0, 0}, 0.25);
                cairo_pattern_add_color_stop_rgba(g, 0, d.r, d.g, d.b, alpha);
                cairo_pattern_add_color_stop_rgba(g, 0.5, c.r, c.g, c.b, alpha);
                cairo_pattern_add_color_stop_rgba(g, 1, d.r, d.g, d.b, alpha);
                cairo_set_source(cr, g);
                cairo_rectangle(cr, x, y, v[0], v[0]);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
            }
        }
    } else if (l.op == "scales") {
        if (!s.numbers(0, 1, v) || !s.colour(1, c1) || !s.colour(2, c2) || v[0] < 4) return s.fail("scales SIZE C1 C2");
        int row = 0;
        // Rows lie half a scale apart and are painted downwards, so each row covers the lower half
        // of the one above and leaves its upper arcs showing. Starting one scale above the top
        // edge fills the first visible row.
        for (double y = -v[0]; y < s.height + v[0]; y += v[0] / 2, ++row) {
            for (double x = (row % 2) ? v[0] / 2 : 0; x < s.width + v[0]; x += v[0]) {
                cairo_pattern_t* g = cairo_pattern_create_radial(x, y - v[0] * 0.2, v[0] * 0.05, x, y, v[0] * 0.55);
                cairo_pattern_add_color_stop_rgba(g, 0, c2.r, c2.g, c2.b, alpha);
                cairo_pattern_add_color_stop_rgba(g, 1, c1.r, c1.g, c1.b, alpha);
                cairo_set_source(cr, g);
                cairo_arc(cr, x, y, v[0] / 2, 0, 2 * pi);
                cairo_fill_preserve(cr);
                s.source(mix(c1, {0, 0, 0}, 0.3), alpha);
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
                cairo_pattern_destroy(g);
            }
        }
    } else if (l.op == "waves") {
        if (!s.numbers(0, 3, v) || !s.colour(3, c1) || v[0] < 2) return s.fail("waves STEP AMP W C");
        for (double y = 0; y < s.height + v[0]; y += v[0]) {
            cairo_move_to(cr, 0, y);
            // One full wave is 1.8 times STEP long, so STEP 20 gives a wave every 36 pixels.
            for (int x = 0; x <= s.width; x += 2) cairo_line_to(cr, x, y + v[1] * std::sin(x / (v[0] * 0.9) * pi));
            cairo_set_line_width(cr, v[2]);
            s.source(c1, alpha);
            cairo_stroke(cr);
        }
    } else if (l.op == "wood" || l.op == "marble") {
        if (!s.colour(0, c1) || !s.colour(1, c2)) return s.fail("C1 C2 seed=N");
        noise_field n(s.seed());
        const bool wood = l.op == "wood";
        const double scale = s.option("scale", wood ? 1 : 1);
        shade_pixels(s, [&](int x, int y, double& r, double& g, double& b, double a) {
            double t;
            if (wood) {
                // Noise is stretched far more along x than along y, so the grain runs
                // horizontally. It shifts the phase of bands that repeat down the picture, which
                // bends them, and the next line adds fine streaks.
                const double d = n.fractal(x / 90.0 * scale, y / 14.0 * scale, 4);
                t = 0.5 + 0.5 * std::sin((y / 9.0 + d * 9) * scale);
                t = t * 0.8 + 0.2 * n.fractal(x / 4.0, y / 40.0, 2);
            } else {
                const double d = n.fractal(x / 60.0 * scale, y / 60.0 * scale, 5);
                // The small exponent pushes values towards 1, so C2 dominates and C1 is left as
                // thin veins where the sine crosses zero: 0.5 becomes about 0.78 and 0.1 about
                // 0.45.
                t = std::pow(std::fabs(std::sin((x + y) / 70.0 * scale + d * 8)), 0.35);
            }
            const art_colour c = mix(c1, c2, t);
            // Replaces the earlier colour entirely; multiplying by a restores the premultiplied
            // form and keeps the shape of what was drawn before.
            r = c.r * a;
            g = c.g * a;
            b = c.b * a;
        });
    } else if (l.op == "grain") {
        if (!s.numbers(0, 1, v)) return s.fail("grain AMOUNT seed=N");
        noise_field n(s.seed());
        shade_pixels(s, [&](int x, int y, double& r, double& g, double& b, double a) {
            // The same offset goes to all three channels, so brightness varies without adding a
            // tint. It lies between -0.5 and 0.375 times AMOUNT, scaled by a because the channels
            // are premultiplied.
            const double d = (n.fractal(x / 3.0, y / 3.0, 3) - 0.5) * v[0] * a;
            r += d;
            g += d;
            b += d;
        });
    } else {
        return s.fail("unknown step");
    }
    return true;
}

} // namespace

// Returns false after a message when the head or a step is bad, and then leaves out untouched. On
// success it fills colour and coverage but does not touch out.body.
bool render_scene(const art_palette& palette, const std::string& recipe, const art_block& block, art_picture& out) {
    const art_line& head = block.head;
    int width = 0, height = 0;
    // The argument count is tested first because the assignments behind it index args. atoi yields
    // 0 for text that is no number, which the lower bound then refuses.
    if (head.args.size() != 3 || (width = std::atoi(head.args[1].c_str())) < 1 ||
        (height = std::atoi(head.args[2].c_str())) < 1 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "%s:%d: scene NAME W H [clear=1]\n", recipe.c_str(), head.number);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const bool clear = head.options.count("clear") && head.options.at("clear") == "1";
    // A new ARGB32 image starts fully transparent, so clear=1 simply skips the white ground and
    // lets the coverage follow the drawn shapes.
    if (!clear) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    scene_context s{&palette, &recipe, cr, surface, width, height};
    bool ok = true;
    for (const art_line& l : block.steps) {
        // These steps name output files rather than drawing, so they are passed over here instead
        // of being reported as unknown.
        if (l.op == "jpeg" || l.op == "mask" || l.op == "png" || l.op == "bmp") continue;
        s.line = &l;
        // Discards any path left by the previous step, so that it cannot be joined to or filled
        // with this one's.
        cairo_new_path(cr);
        if (!(ok = step(s))) break;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (ok) {
        out.colour.width = out.coverage.width = width;
        out.colour.height = out.coverage.height = height;
        out.colour.pixels.resize(size_t(width) * height * 3);
        out.coverage.pixels.resize(size_t(width) * height);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x], a = p >> 24;
                const size_t i = size_t(y) * width + x;
                auto straight = [a](uint32_t c) {
                    // Undoes the premultiplication with rounding: 64 at alpha 128 becomes (16320 +
                    // 64) / 128 = 128. Fully transparent pixels have no colour to recover and
                    // become white, which also avoids dividing by zero.
                    return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 255);
                };
                out.colour.pixels[i * 3] = straight((p >> 16) & 0xFF);
                out.colour.pixels[i * 3 + 1] = straight((p >> 8) & 0xFF);
                out.colour.pixels[i * 3 + 2] = straight(p & 0xFF);
                out.coverage.pixels[i] = uint8_t(a);
            }
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

// Scales the picture to fit width by height, keeping its proportions, centred and blended over
// white. Pixels outside the scaled picture keep the initial white, as does everything when the
// picture is empty.
art_rgb fit_thumbnail(const art_picture& picture, int width, int height) {
    art_rgb out;
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * height * 3, 255);
    const int pw = picture.colour.width, ph = picture.colour.height;
    if (pw < 1 || ph < 1) return out;
    const double scale = std::min(double(width) / pw, double(height) / ph);
    const double sw = pw * scale, sh = ph * scale, ox = (width - sw) / 2, oy = (height - sh) / 2;
    // Box filter: each thumbnail pixel averages the picture pixels it covers, weighted by coverage.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Maps the thumbnail pixel back to picture coordinates. For 200 by 100 into 50 by 50,
            // scale is 0.25 and oy is 12.5, so row 12 spans -2 to 2 and averages picture rows 0
            // and 1, while row 11 ends at -2 and stays white.
            const double x0 = (x - ox) / scale, x1 = (x + 1 - ox) / scale, y0 = (y - oy) / scale,
                         y1 = (y + 1 - oy) / scale;
            if (x1 <= 0 || y1 <= 0 || x0 >= pw || y0 >= ph) continue;
            double sum[3] = {0, 0, 0}, weight = 0, count = 0;
            for (int py = std::max(0, int(y0)); py < std::min(ph, int(std::ceil(y1))); ++py) {
                for (int px = std::max(0, int(x0)); px < std::min(pw, int(std::ceil(x1))); ++px) {
                    const size_t i = size_t(py) * pw + px;
                    // A picture without a coverage plane counts as fully opaque.
                    const double a = picture.coverage.pixels.empty() ? 1 : picture.coverage.pixels[i] / 255.0;
                    for (int k = 0; k < 3; ++k) sum[k] += picture.colour.pixels[i * 3 + k] * a;
                    weight += a;
                    count += 1;
                }
            }
            if (count == 0) continue;
            const double cover = weight / count;
            for (int k = 0; k < 3; ++k) {
                // Dividing by the weight rather than the count keeps transparent pixels from
                // tinting the average; their share enters afterwards as white through cover.
                const double colour = weight > 0 ? sum[k] / weight : 255;
                out.pixels[(size_t(y) * width + x) * 3 + k] = uint8_t(
                    std::clamp(colour * cover + 255 * (1 - cover), 0.0, 255.0));
            }
        }
    }
    return out;
}
