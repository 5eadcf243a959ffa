// Shape recognition of freehand strokes: clean strokes of each shape against independent
// least-squares fits (numpy), the rules' edge cases, and degenerate strokes.
#include "paint/shapes/m2_shape.h"

#include "platform/crt_random.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979;

// The two vectors run in step: groups[i] belongs to points[i], and the script gets both on one
// line.
struct stroke {
    std::vector<POINT> points; // as the page records them
    std::vector<int> groups;   // which side of a polygon each point came from
};

// Records a pointer path as the page does (5 px apart), with a deterministic hand jitter.
class stroke_maker {
public:
    explicit stroke_maker(int jitter, uint32_t seed = 7) : jitter_(jitter) { random_.seed(seed); }

    // The jitter is added before the distance test, as with a real hand. With jitter 1 the
    // remainder is 0 to 2, which moves a coordinate by -1 to 1.
    void move(double x, double y, int group = 0) {
        LONG px = LONG(std::lround(x)), py = LONG(std::lround(y));
        if (jitter_) {
            px += random_.next() % (2 * jitter_ + 1) - jitter_;
            py += random_.next() % (2 * jitter_ + 1) - jitter_;
        }
        // add_point decides whether a sample is kept. Copying only the kept ones gives the script
        // the same points as the recogniser.
        if (data.add_point(px, py)) {
            s.points.push_back(POINT{px, py});
            s.groups.push_back(group);
        }
    }
    // Straight sides through the vertices, one pointer sample a pixel.
    void polyline(const std::vector<std::pair<double, double>>& v) {
        // Each side stops one sample short of its end vertex, which the next side supplies as its
        // first, so corners are not sampled twice.
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            double dx = v[i + 1].first - v[i].first, dy = v[i + 1].second - v[i].second;
            // Rounding up keeps the samples at most a pixel apart. A side of no length gives n =
            // 0, so the loop is skipped and nothing is divided by zero.
            int n = int(std::ceil(std::hypot(dx, dy)));
            for (int k = 0; k < n; ++k) move(v[i].first + dx * k / n, v[i].second + dy * k / n, int(i));
        }
        // The last vertex belongs to the last side: five vertices make sides 0 to 3, so it gets
        // group 3. The list must not be empty.
        move(v.back().first, v.back().second, int(v.size()) - 2);
    }
    // An ellipse arc from t0 to t1 degrees (counter-clockwise with y up), its rx axis at `angle`.
    void ellipse(double cx, double cy, double rx, double ry, double angle, double t0, double t1) {
        const double a = angle * pi / 180;
        // Four samples a degree, 1440 for a full turn. The arc must span at least a quarter of a
        // degree, or n is 0 and the division below yields NaN. If t1 is below t0 the path runs
        // clockwise.
        const int n = int(std::fabs(t1 - t0) * 4);
        for (int k = 0; k <= n; ++k) {
            double t = (t0 + (t1 - t0) * k / n) * pi / 180;
            double ex = rx * std::cos(t), ey = ry * std::sin(t);
            // Rotates the point by the axis angle, then subtracts the height because y grows
            // downwards on the page. At angle 90 and t = 0 it lands on (cx, cy - rx), straight
            // above the centre.
            move(cx + ex * std::cos(a) - ey * std::sin(a), cy - (ex * std::sin(a) + ey * std::cos(a)));
        }
    }

    // Holds the points for the recogniser, while s holds the same points for the script.
    m2_data data;
    stroke s;

private:
    int jitter_;
    crt_random_state random_;
};

// Returns the numbers the script prints, in its order. A failing script is only a non-fatal
// failure here, since ASSERT cannot be used in a function that returns a value, so callers may get
// a short or empty list.
std::vector<double> oracle(const char* mode, const stroke& s) {
    temp_folder folder;
    std::ostringstream text;
    for (size_t i = 0; i < s.points.size(); ++i)
        text << s.points[i].x << " " << s.points[i].y << " " << s.groups[i] << "\n";
    write_file(folder.file("points.txt"), text.str());
    std::string out;
    int rc = run_command("/usr/bin/python3 " + source_dir() + "/tests/paint/effects/shape_oracle.py " + mode + " " +
                             folder.file("points.txt"),
                         &out);
    EXPECT_EQ(rc, 0) << out;
    // Reading stops at the first word that is not a number, so an error text simply ends the list.
    std::istringstream in(out);
    std::vector<double> v;
    double d;
    while (in >> d) v.push_back(d);
    return v;
}

// An axis looks the same after half a turn, so directions repeat every 180 degrees: 179 and 1
// differ by 178, which comes out as 2.
double axis_difference(double a, double b) { // of two axis directions, 0..90
    double d = std::fmod(std::fabs(a - b), 180.0);
    return d > 90 ? 180 - d : d;
}

} // namespace

// The results are compared with fits over the points actually recorded, not with the ideal shapes,
// so the jitter does not count as an error of the recogniser.
TEST(shape_recognition, clean_strokes_match_least_squares_fits) {
    struct rect_case {
        const char* name;
        std::vector<std::pair<double, double>> corners;
        bool square;
    };
    // Each list repeats its first corner to close the stroke. The square goes down first and the
    // others go right, so both drawing directions occur. The tilted one has sides of 300 and 200
    // at 30 degrees.
    const rect_case rects[] = {
        {"rectangle", {{100, 100}, {420, 100}, {420, 300}, {100, 300}, {100, 100}}, false},
        {"square", {{150, 120}, {150, 330}, {360, 330}, {360, 120}, {150, 120}}, true},
        {"tilted rectangle", {{200, 100}, {459.8, 250}, {359.8, 423.2}, {100, 273.2}, {200, 100}}, false},
    };
    for (const auto& c : rects) {
        stroke_maker m(1);
        m.polyline(c.corners);
        m2_result r;
        // Fatal, because r.rect is read below and is meaningful only for this kind.
        ASSERT_EQ(m2_recognise(&m.data, &r), m2_shape_kind::rectangle) << c.name << ": " << m.data.description;
        EXPECT_EQ(r.rect.equal != 0, c.square) << c.name;
        std::vector<double> fit = oracle("rect", m.s);
        ASSERT_EQ(fit.size(), 8u);
        // Lists the fitted segments for the failure messages only.
        std::string segs;
        for (LONG i = 0; i < r.line.count; ++i)
            segs += std::to_string(r.line.segments[i].x0) + "," + std::to_string(r.line.segments[i].y0) + "-" +
                    std::to_string(r.line.segments[i].x1) + "," + std::to_string(r.line.segments[i].y1) + " ";
        SCOPED_TRACE(segs);
        // The rectangle is squared from its first corner and the direction of its first side as
        // the stroke's corners give them, a few pixels from where the sides' fitted lines meet:
        // the far corners may lie up to 4% of the size away.
        const double slack = 0.04 * std::hypot(fit[2] - fit[0], fit[3] - fit[1]);
        // Corner k is the pair fit[2k], fit[2k + 1], so the script has to list the corners in
        // drawing order. The slack is 4% of the first fitted side: about 12.8 px for the 320 px
        // one.
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(r.rect.points[k].x, fit[size_t(2 * k)], slack) << c.name << " corner " << k;
            EXPECT_NEAR(r.rect.points[k].y, fit[size_t(2 * k + 1)], slack) << c.name << " corner " << k;
        }
        // The fifth point repeats the first, so the outline can be drawn as one closed line.
        EXPECT_EQ(r.rect.points[4].x, r.rect.points[0].x);
        EXPECT_EQ(r.rect.points[4].y, r.rect.points[0].y);
        if (c.square) {
            const POINT* p = r.rect.points;
            // The corners are whole pixels, so on a tilted square the two sides can differ
            // slightly even when they are meant to be equal.
            EXPECT_NEAR(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), std::hypot(p[2].x - p[1].x, p[2].y - p[1].y), 1.5);
        }
    }

    { // a straight pass
        stroke_maker m(1);
        m.polyline({{80, 400}, {460, 180}});
        m2_result r;
        ASSERT_EQ(m2_recognise(&m.data, &r), m2_shape_kind::line) << m.data.description;
        ASSERT_EQ(r.line.count, 1);
        std::vector<double> fit = oracle("line", m.s);
        ASSERT_EQ(fit.size(), 4u);
        // The start is compared with the start and the end with the end, so a line returned in the
        // reverse direction fails.
        EXPECT_NEAR(r.line.segments[0].x0, fit[0], 3);
        EXPECT_NEAR(r.line.segments[0].y0, fit[1], 3);
        EXPECT_NEAR(r.line.segments[0].x1, fit[2], 3);
        EXPECT_NEAR(r.line.segments[0].y1, fit[3], 3);
    }

    struct round_case {
        const char* name;
        double cx, cy, rx, ry, angle, t0, t1;
        m2_shape_kind kind;
    };
    // The start angles differ so that the ends of the stroke meet at different places: 90 to 450
    // begins at the top. The last arc falls from 300 to 60, a clockwise pass of 240 degrees.
    const round_case rounds[] = {
        {"ellipse", 400, 300, 180, 90, 30, 0, 360, m2_shape_kind::ellipse},
        {"flat ellipse", 300, 260, 150, 70, 0, 90, 450, m2_shape_kind::ellipse},
        {"steep ellipse", 350, 300, 160, 100, 120, 200, 560, m2_shape_kind::ellipse},
        {"circle", 300, 280, 120, 120, 0, 45, 405, m2_shape_kind::ellipse},
        {"arc", 320, 300, 140, 140, 0, 20, 200, m2_shape_kind::arc},
        {"clockwise arc", 260, 240, 100, 100, 0, 300, 60, m2_shape_kind::arc},
    };
    for (const auto& c : rounds) {
        stroke_maker m(1);
        m.ellipse(c.cx, c.cy, c.rx, c.ry, c.angle, c.t0, c.t1);
        m2_result r;
        ASSERT_EQ(m2_recognise(&m.data, &r), c.kind) << c.name << ": " << m.data.description;
        if (c.kind == m2_shape_kind::ellipse) {
            // A circle has no distinct long axis, so it gets its own fit, which gives a centre and
            // one radius.
            std::vector<double> fit = oracle(c.rx == c.ry ? "circle" : "ellipse", m.s);
            const m2_ellipse& e = r.ellipse;
            EXPECT_NEAR(e.cx, fit[0], 2) << c.name;
            EXPECT_NEAR(e.cy, fit[1], 2) << c.name;
            EXPECT_NEAR(e.rx, fit[2], 2) << c.name;
            if (c.rx == c.ry) {
                // Exact equality is wanted: a nearly round stroke must come out as a true circle
                // with angle 0, not as an ellipse with almost equal radii.
                EXPECT_EQ(e.rx, e.ry) << c.name;
                EXPECT_EQ(e.angle, 0) << c.name;
            } else {
                EXPECT_NEAR(e.ry, fit[3], 2) << c.name;
                // the angle comes from a polynomial arctangent: within a degree or two
                EXPECT_LE(axis_difference(e.angle, fit[4]), 2) << c.name << " " << e.angle << " vs " << fit[4];
                // A second check against the angle drawn. Comparing axes lets 120 and -60 pass as
                // the same direction.
                EXPECT_LE(axis_difference(e.angle, c.angle), 3) << c.name;
            }
        } else {
            std::vector<double> fit = oracle("circle", m.s);
            const m2_arc& a = r.arc;
            EXPECT_NEAR(a.cx, fit[0], 2) << c.name;
            EXPECT_NEAR(a.cy, fit[1], 2) << c.name;
            EXPECT_NEAR(a.r, fit[2], 2) << c.name;
            // Counter-clockwise is 1 and clockwise is -1, as seen on the page.
            const int step = c.t1 > c.t0 ? 1 : -1;
            EXPECT_EQ(a.direction, step) << c.name;
            // Adding 360 before the remainder brings a negative angle into 0 to 359 as well, since
            // fmod keeps the sign of its first argument.
            EXPECT_LE(m2_angle_difference(a.from, int(std::fmod(c.t0 + 360, 360))), 3) << c.name;
            EXPECT_LE(m2_angle_difference(a.to, int(std::fmod(c.t1 + 360, 360))), 3) << c.name;
        }
    }

    { // a scribble is none of the shapes
        stroke_maker m(0);
        crt_random_state walk;
        walk.seed(99);
        double x = 300, y = 300, heading = 0;
        for (int k = 0; k < 600; ++k) {
            // Each step turns by -60 to 60 degrees and goes 3 px, so the path wanders without
            // settling into a side or a curve. The jitter is off because the walk is random
            // enough.
            heading += (walk.next() % 121 - 60) * pi / 180;
            x += 3 * std::cos(heading);
            y += 3 * std::sin(heading);
            m.move(x, y);
        }
        m2_result r;
        EXPECT_EQ(m2_recognise(&m.data, &r), m2_shape_kind::polyline) << m.data.description;
    }
}

namespace {

// Adds the points directly, not through add_point, which may turn points down, so the stroke holds
// exactly the points listed. Returns its argument so that the call fits inside another.
m2_data* data_of(std::initializer_list<POINT> points, m2_data* data) {
    data->clear();
    for (const POINT& p : points) data->points->add(p.x, p.y);
    return data;
}

// A closed four-sided stroke through the corners, one point every 5 px along each side.
void quad(m2_data* data, const std::vector<std::pair<double, double>>& corners) {
    data->clear();
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        double dx = corners[i + 1].first - corners[i].first, dy = corners[i + 1].second - corners[i].second;
        // Rounding down makes the steps 5 px or slightly more: a side of 200 gives 40 points. A
        // side shorter than 5 px adds none.
        int n = int(std::hypot(dx, dy) / 5);
        for (int k = 0; k < n; ++k)
            data->points->add(LONG(std::lround(corners[i].first + dx * k / n)),
                              LONG(std::lround(corners[i].second + dy * k / n)));
    }
    // The end is added as it stands, so the gap to the start is exactly what the case asks for.
    data->points->add(LONG(corners.back().first), LONG(corners.back().second));
}

// One sample every 3 degrees, passed through add_point. At radius 50 the samples are about 2.6 px
// apart, so the distance test thins them out. The span must be at least 3 degrees, or n is 0.
void circle_stroke(m2_data* data, double cx, double cy, double r, double t0, double t1) {
    data->clear();
    const int n = int(std::fabs(t1 - t0) / 3);
    for (int k = 0; k <= n; ++k) {
        double t = (t0 + (t1 - t0) * k / n) * pi / 180;
        data->add_point(LONG(std::lround(cx + r * std::cos(t))), LONG(std::lround(cy - r * std::sin(t))));
    }
}

} // namespace

TEST(shape_recognition, rules_and_edge_cases) {
    // Shared by the blocks below, so every stroke has to begin by clearing data.
    m2_data data;
    m2_result r;
    { // sides differing by at most an eighth make an equal rectangle with equal sides drawn
        // The sides are 200 and 180, a difference of 20, which is below an eighth of either. The
        // sides drawn must then all be 200, the length of the first one.
        quad(&data, {{100, 100}, {300, 100}, {300, 280}, {100, 280}, {100, 100}});
        ASSERT_EQ(m2_recognise(&data, &r), m2_shape_kind::rectangle) << data.description;
        EXPECT_EQ(r.rect.equal, 1);
        const POINT* p = r.rect.points;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(std::hypot(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y), 200, 2.5) << "side " << k;
        EXPECT_NE(std::string(data.description).find("square"), std::string::npos) << data.description;
        // a quarter longer is a plain rectangle
        quad(&data, {{100, 100}, {300, 100}, {300, 350}, {100, 350}, {100, 100}});
        // 250 against 200 is well past an eighth, so the shape stays a rectangle but is not marked
        // equal.
        ASSERT_EQ(m2_recognise(&data, &r), m2_shape_kind::rectangle);
        EXPECT_EQ(r.rect.equal, 0);
    }
    // Parallelograms: corners turning by 69 or 111 degrees are no rectangle; by 75 they are.
    struct turn_case {
        double degrees;
        bool rectangle;
    };
    for (turn_case c : {turn_case{69, false}, turn_case{111, false}, turn_case{75, true}, turn_case{105, true}}) {
        // The corners of a parallelogram turn by this angle and by 180 less it in alternation. So
        // 69 and 111 describe the same pair, as do 75 and 105, and the limit lies between 69 and
        // 75.
        const double a = c.degrees * pi / 180;
        const double ex = 200 * std::cos(a), ey = 200 * std::sin(a);
        quad(&data, {{100, 300}, {400, 300}, {400 + ex, 300 - ey}, {100 + ex, 300 - ey}, {100, 300}});
        // Calls the two fits directly to test the rectangle rule alone; m2_recognise would go on
        // to other shapes after a refusal.
        m2_line lines;
        ASSERT_TRUE(lines.fit(&data));
        m2_rect rect;
        EXPECT_EQ(rect.fit(&lines, &data), c.rectangle ? 1 : 0) << c.degrees;
    }
    { // an end 51 px from the start is no rectangle; the round fits are tried next
        quad(&data, {{100, 100}, {400, 100}, {400, 350}, {100, 350}, {100, 151}});
        m2_line lines;
        ASSERT_TRUE(lines.fit(&data));
        // With four sides found, the refusal below must come from the gap and not from a missing
        // side.
        ASSERT_GE(lines.count, 4);
        m2_rect rect;
        EXPECT_EQ(rect.fit(&lines, &data), 0);
        EXPECT_EQ(rect.valid, 0);
        // A gap of 50 px is still accepted. The same lines and rect are used again, so a new fit
        // must replace what the refused one left behind.
        quad(&data, {{100, 100}, {400, 100}, {400, 350}, {100, 350}, {100, 150}});
        ASSERT_TRUE(lines.fit(&data));
        EXPECT_EQ(rect.fit(&lines, &data), 1);
    }
    { // a circle of radius 50 whose ends are 10 px apart is a circle, angle 0
        // The gap of 12 degrees is 2 * 50 * sin(6) = 10.5 px, just under a quarter of the radius,
        // 12.5.
        circle_stroke(&data, 200, 200, 50, 6, 354);
        const POINT* p = data.points->items;
        const POINT& e = p[data.points->count - 1];
        // Checks the stroke itself, so that a change to the point spacing does not quietly test
        // another gap.
        ASSERT_NEAR(std::hypot(e.x - p[0].x, e.y - p[0].y), 10, 1);
        m2_ellipse el;
        ASSERT_EQ(el.fit(&data), 1);
        EXPECT_EQ(el.rx, el.ry);
        EXPECT_EQ(el.angle, 0);
        EXPECT_NEAR(el.rx, 50, 1);
        EXPECT_EQ(m2_recognise(&data, &r), m2_shape_kind::ellipse);
    }
    { // a gap wider than a quarter of the radius: no ellipse, but an arc with from, to and step
        // Here a quarter of the circle is open: the ends are about 141 px apart, against a limit
        // of 25.
        circle_stroke(&data, 300, 300, 100, 30, 300);
        m2_ellipse el;
        EXPECT_EQ(el.fit(&data), 0);
        ASSERT_EQ(m2_recognise(&data, &r), m2_shape_kind::arc) << data.description;
        EXPECT_NEAR(r.arc.from, 30, 2);
        EXPECT_NEAR(r.arc.to, 300, 2);
        EXPECT_EQ(r.arc.direction, 1);
        dib_smart_ipoint arc_points;
        ASSERT_EQ(r.arc.points(&arc_points), 1);
        EXPECT_NEAR(arc_points.count, 271, 4); // one point a degree, both ends included
    }
    // Degenerate strokes: nothing recognised, no NaN reaching an integer.
    struct degenerate_case {
        const char* name;
        std::vector<POINT> points;
        m2_shape_kind kind;
    };
    std::vector<POINT> back_and_forth, five_points, same_point(20, POINT{50, 50});
    // The way back starts at 395 so that the turning point is not doubled. All points share one y,
    // so the stroke has no height at all.
    for (int x = 100; x <= 400; x += 5) back_and_forth.push_back(POINT{x, 200});
    for (int x = 395; x >= 100; x -= 5) back_and_forth.push_back(POINT{x, 200});
    // 1.2566 radians is 72 degrees, which spreads the five points evenly round a circle of radius
    // 60 without closing it.
    for (int k = 0; k < 5; ++k)
        five_points.push_back(POINT{LONG(100 + 60 * std::cos(k * 1.2566)), LONG(100 + 60 * std::sin(k * 1.2566))});
    const degenerate_case degenerate[] = {
        {"one point", {{10, 10}}, m2_shape_kind::none},
        {"two equal points", {{10, 10}, {10, 10}}, m2_shape_kind::none},
        {"one place", same_point, m2_shape_kind::none},
        {"two points", {{10, 10}, {60, 40}}, m2_shape_kind::line},
        {"back and forth", back_and_forth, m2_shape_kind::polyline},
        {"five points round", five_points, m2_shape_kind::polyline},
    };
    for (const auto& c : degenerate) {
        data.clear();
        // Added directly so that equal points get in.
        for (const POINT& p : c.points) data.points->add(p.x, p.y);
        EXPECT_EQ(m2_recognise(&data, &r), c.kind) << c.name << ": " << data.description;
        // The round fits are also called on their own, so that their refusal is tested whichever
        // kind m2_recognise settles on.
        m2_ellipse el;
        m2_arc arc;
        EXPECT_EQ(el.fit(&data), 0) << c.name;
        EXPECT_EQ(arc.fit(&data), 0) << c.name;
    }
    EXPECT_EQ(m2_recognise(data_of({}, &data), &r), m2_shape_kind::none);
}

// Runs the recogniser as a separate program. A readable file exits with 0 even when no shape is
// found; a malformed or missing one must not.
TEST(shape_recognition, moxtool_prints_the_shape) {
    temp_folder folder;
    struct tool_case {
        const char* stroke;
        const char* prefix;
    };
    // A line starting with # is skipped, which leaves a single point in the second case. An empty
    // file is valid input and gives none.
    const tool_case cases[] = {
        {"10 10\n200 10\n", "line 10 10 200 10"},
        {"# a point\n5 5\n", "none"},
        {"", "none"},
    };
    for (const auto& c : cases) {
        write_file(folder.file("s.txt"), c.stroke);
        std::string out;
        ASSERT_EQ(run_command(build_dir() + "/bin/moxtool recognise " + folder.file("s.txt"), &out), 0) << out;
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix; text after it is not checked.
        EXPECT_EQ(out.rfind(c.prefix, 0), 0u) << out;
    }
    // Three numbers on a line, or a word in place of a number, must be refused rather than read in
    // part.
    for (const char* bad : {"1 2 3\n", "1 x\n"}) {
        write_file(folder.file("bad.txt"), bad);
        std::string out;
        EXPECT_NE(run_command(build_dir() + "/bin/moxtool recognise " + folder.file("bad.txt"), &out), 0) << bad;
    }
    // Nothing in this test writes missing.txt, so the tool has no file to open.
    EXPECT_NE(run_command(build_dir() + "/bin/moxtool recognise " + folder.file("missing.txt")), 0);
}
