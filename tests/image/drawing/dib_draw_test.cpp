#include "image/drawing/dib_draw.h"

#include "tests/image/drawing/picture_support.h"
#include "tests/image/image_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

using namespace drawing_test;

namespace {

struct picture_deleter {
    void operator()(dib* d) const { dib_free(d); }
};
using picture_ptr = std::unique_ptr<dib, picture_deleter>;
using point_set = std::set<std::pair<int, int>>;

// How dark a pixel of a black drawing on white is, 0..1.
double ink(const dib* d, int x, int y) { return (255 - red(pixel(d, x, y))) / 255.0; }

point_set touched(const dib* d) {
    point_set out;
    for (int y = 0; y < dib_height(d); ++y)
        for (int x = 0; x < dib_width(d); ++x)
            if (pixel(d, x, y) != 0xFFFFFF) out.insert({x, y});
    return out;
}

TEST(dib_draw, exact_pixels) {
    struct case_t {
        const char* name;
        std::function<void(dib*)> draw;
        point_set expected;
    };
    auto draw_line = [](LONG x1, LONG y1, LONG x2, LONG y2) {
        return [=](dib* d) { dib_draw_line(d, x1, y1, x2, y2, 0, 1.0f, false); };
    };
    const POINT one[1] = {{3, 3}};
    const case_t cases[] = {
        {"vertical line", draw_line(5, 5, 5, 9), {{5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}}},
        {"horizontal line backwards", draw_line(4, 2, 1, 2), {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"single point", draw_line(3, 7, 3, 7), {{3, 7}}},
        // Anti-aliased: a pixel and its two neighbours across the line per step (the one above
        // the start lies outside the picture).
        {"sloped line",
         draw_line(0, 0, 4, 2),
         {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}}},
        {"rectangle outline",
         [](dib* d) { dib_draw_rect_outline(d, 0, 0, 4, 3, 0, 1.0f, false); },
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {"polyline of one point", [&](dib* d) { dib_draw_polyline(d, one, 1, 0, 1.0f, false, true); }, {}},
        {"ellipse without width", [](dib* d) { dib_draw_ellipse(d, 5, 5, 0, 3, 0, 1.0f, false); }, {}},
        {"rounded rectangle without corner", [](dib* d) { dib_draw_round_rect(d, 5, 5, 4, 4, 0, 0, 1.0f, false); }, {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        picture_ptr d(dib_create(12, 12, true, 0xFFFFFF));
        c.draw(d.get());
        EXPECT_EQ(touched(d.get()), c.expected);
    }
    EXPECT_EQ(dib_draw_line(nullptr, 0, 0, 1, 1, 0, 1.0f, false), 0);
}

// Where pixels are blended once and where twice: the polyline is one trace (each joint once,
// the closing segment ending on the start again), the rectangle four lines (each corner twice);
// a closed outline whose last point is its first gets no extra closing segment.
TEST(dib_draw, joints_and_corners) {
    const POINT triangle[3] = {{1, 1}, {9, 1}, {1, 9}};
    const POINT looped[4] = {{1, 1}, {9, 1}, {1, 9}, {1, 1}};
    picture_ptr a(dib_create(12, 12, true, 0xFFFFFF)), b(dib_create(12, 12, true, 0xFFFFFF));
    dib_draw_polyline(a.get(), triangle, 3, 0, 0.5f, false, true);
    dib_draw_polyline(b.get(), looped, 4, 0, 0.5f, false, true);
    EXPECT_EQ(max_difference(a.get(), b.get()), 0);
    EXPECT_EQ(red(pixel(a.get(), 9, 1)), 127); // a joint: once
    EXPECT_EQ(red(pixel(a.get(), 1, 1)), 63);  // where the outline starts and closes: twice
    EXPECT_EQ(red(pixel(a.get(), 5, 1)), 127);
    picture_ptr open(dib_create(12, 12, true, 0xFFFFFF));
    dib_draw_polyline(open.get(), triangle, 3, 0, 0.5f, false, false);
    EXPECT_EQ(red(pixel(open.get(), 1, 5)), 255); // no closing segment
    picture_ptr r(dib_create(12, 12, true, 0xFFFFFF));
    dib_draw_rect_outline(r.get(), 2, 2, 8, 7, 0, 0.5f, false);
    EXPECT_EQ(red(pixel(r.get(), 2, 2)), 63);
    EXPECT_EQ(red(pixel(r.get(), 7, 6)), 63);
    EXPECT_EQ(red(pixel(r.get(), 4, 2)), 127);
}

// The ink of anti-aliased lines, outlines and curves sits on the ideal geometry: in every
// column the ink's centre is on the ideal line, and every inked pixel of an ellipse or curve is
// near the ideal curve.
TEST(dib_draw, ink_lies_on_the_ideal_geometry) {
    picture_ptr line(dib_create(64, 40, true, 0xFFFFFF));
    dib_draw_line(line.get(), 3, 4, 60, 27, 0, 1.0f, false);
    for (int x = 3; x <= 60; ++x) {
        double weight = 0, sum = 0;
        for (int y = 0; y < 40; ++y) {
            weight += ink(line.get(), x, y);
            sum += ink(line.get(), x, y) * y;
        }
        const double ideal = 4 + (x - 3) * 23.0 / 57.0;
        EXPECT_NEAR(sum / weight, ideal, 0.25) << x;
    }

    struct curve_case {
        const char* name;
        std::function<void(dib*)> draw;
        std::function<double(double, double)> distance; // from a pixel centre to the ideal curve
        double tolerance;
    };
    const POINT bezier[4] = {{5, 5}, {20, 60}, {45, -10}, {58, 50}};
    auto bezier_at = [&](double t, int axis) {
        auto c = [&](const POINT& p) { return axis ? double(p.y) : double(p.x); };
        double u = 1 - t;
        return u * u * u * c(bezier[0]) + 3 * u * u * t * c(bezier[1]) + 3 * u * t * t * c(bezier[2]) +
               t * t * t * c(bezier[3]);
    };
    const curve_case curves[] = {
        {"ellipse", [](dib* d) { dib_draw_ellipse(d, 32, 30, 25, 15, 0, 1.0f, false); },
         [](double x, double y) {
             // Distance to the ellipse, well enough: the radial gap scaled to pixels.
             double dx = (x - 32) / 25, dy = (y - 30) / 15, r = std::sqrt(dx * dx + dy * dy);
             double scale = std::sqrt((dx * 25) * (dx * 25) + (dy * 15) * (dy * 15)) / std::max(r, 1e-9);
             return std::fabs(r - 1) * scale;
         },
         1.6},
        {"bezier", [&](dib* d) { dib_draw_bezier(d, bezier, 4, false, 0, 1.0f, false, false); },
         [&](double x, double y) {
             double best = 1e9;
             for (int i = 0; i <= 2000; ++i) {
                 double t = i / 2000.0;
                 best = std::min(best, std::hypot(bezier_at(t, 0) - x, bezier_at(t, 1) - y));
             }
             return best;
         },
         2.0}, // the curve is flattened into chords
    };
    for (const curve_case& c : curves) {
        SCOPED_TRACE(c.name);
        picture_ptr d(dib_create(64, 64, true, 0xFFFFFF));
        c.draw(d.get());
        const point_set inked = touched(d.get());
        EXPECT_GT(inked.size(), 60u);
        for (const auto& p : inked) EXPECT_LE(c.distance(p.first, p.second), c.tolerance) << p.first << "," << p.second;
    }
}

TEST(dib_draw, arcs_and_inverted_ink) {
    picture_ptr d(dib_create(40, 40, true, 0xFFFFFF));
    dib_draw_arc(d.get(), 20, 20, 15, 0, 90, 0, 1.0f, false);
    EXPECT_EQ(pixel(d.get(), 20, 20), 0u);        // both radii start at the centre
    EXPECT_EQ(pixel(d.get(), 35, 20), 0u);        // the radius to 0 degrees
    EXPECT_EQ(pixel(d.get(), 20, 5), 0u);         // the arc near 90 degrees
    EXPECT_EQ(pixel(d.get(), 27, 13), 0xFFFFFFu); // inside the pie: untouched
    EXPECT_EQ(pixel(d.get(), 9, 31), 0xFFFFFFu);  // the opposite quarter: untouched
    const point_set inked = touched(d.get());
    for (const auto& p : inked) EXPECT_TRUE(p.first >= 19 && p.second <= 21) << p.first << "," << p.second;

    // Inverted ink turns each touched pixel into its own inverse, whatever the colour asked for.
    picture_ptr colour(make_picture(20, 8, [](int x, int) { return COLORREF(x * 10) | 0x305000; }));
    picture_ptr before(dib_clone(colour.get()));
    dib_draw_line(colour.get(), 2, 4, 17, 4, 0x00FF00, 1.0f, true);
    for (int x = 2; x <= 17; ++x) EXPECT_EQ(pixel(colour.get(), x, 4), 0xFFFFFF - pixel(before.get(), x, 4)) << x;
    EXPECT_EQ(pixel(colour.get(), 1, 4), pixel(before.get(), 1, 4));
}

// moxtool draw puts the same pixels into a PNG that ImageMagick reads.
TEST(dib_draw, moxtool_draw_writes_the_drawing) {
    using namespace image_test;
    temp_folder folder;
    const std::string out = folder.file("rect.png");
    ASSERT_TRUE(shell(moxtool() + " draw rect 2 3 9 8 --size 12 10 --colour ff0000 '" + out + "'"));
    std::string text;
    ASSERT_TRUE(shell("convert '" + out + "' -format '%[pixel:p{2,3}] %[pixel:p{8,7}] %[pixel:p{5,5}]' info:", &text));
    EXPECT_EQ(text, "srgb(255,0,0) srgb(255,0,0) srgb(255,255,255)");
    EXPECT_NE(run_command(moxtool() + " draw spiral 1 2 3 '" + out + "' 2>/dev/null"), 0);
    EXPECT_NE(run_command(moxtool() + " draw line 1 2 3 4 --opacity 7 '" + out + "' 2>/dev/null"), 0);
}

} // namespace
