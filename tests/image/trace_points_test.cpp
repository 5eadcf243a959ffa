/*
 * Checks trace lists by comparing the points that the add methods append with coordinates worked
 * out by hand. points_of reduces a list to its positions, and all_finite judges the coverage
 * values. Calls on one list append, so a test that reuses a list reads its last point or its total
 * count. Angles are degrees, counter-clockwise on screen while y grows downward. The last test
 * also stamps a list onto a small picture.
 */
#include "image/drawing/trace_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<LONG, LONG>> points_of(const dib_smart_trace& t) {
    std::vector<std::pair<LONG, LONG>> out;
    for (LONG i = 0; i < t.count; ++i) out.emplace_back(t.items[i].x, t.items[i].y);
    return out;
}

// An empty list passes too, so a test that needs points checks count as well. isfinite is needed
// because NaN compares false with both bounds and would slip through.
bool all_finite(const dib_smart_trace& t) {
    for (LONG i = 0; i < t.count; ++i)
        if (!std::isfinite(t.items[i].coverage) || t.items[i].coverage < 0 || t.items[i].coverage > 1) return false;
    return true;
}

TEST(trace_points, lines) {
    struct case_t {
        const char* kind;
        LONG x1, y1, x2, y2;
        std::vector<std::pair<LONG, LONG>> expected;
    };
    // The minor coordinate is cut toward zero: from 0,0 to 5,2 it grows by 0.4 a step, so x = 4
    // has 1.6 and gives y = 1. Toward -2,-4 the first x is -0.5 and gives 0, where rounding down
    // would give -1. The straight line to 2,2 changes both coordinates and expects no points.
    const case_t cases[] = {
        {"line", 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}}},
        {"line", 2, 4, 6, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}},
        {"line", 0, 0, -2, -4, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}}},
        {"straight", 3, 7, 3, 7, {{3, 7}}},
        {"straight", 3, 7, 3, 4, {{3, 7}, {3, 6}, {3, 5}, {3, 4}}},
        {"straight", 0, 0, 2, 2, {}},
    };
    for (const case_t& c : cases) {
        dib_smart_trace t;
        if (std::string(c.kind) == "line")
            t.add_line(c.x1, c.y1, c.x2, c.y2);
        else
            t.add_straight_line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(points_of(t), c.expected) << c.kind << " " << c.x2 << "," << c.y2;
    }
}

TEST(trace_points, anti_aliased_lines) {
    dib_smart_trace t;
    // The return value is the number of steps along the longer axis, here 4. The list gets three
    // points for each of the 5 positions: the centre, then one neighbour on either side.
    EXPECT_EQ(t.add_aa_line(0, 0, 4, 2), 4);
    ASSERT_EQ(t.count, 15);
    EXPECT_EQ(points_of(t)[0], std::make_pair(0, 0));
    EXPECT_FLOAT_EQ(t.items[0].coverage, 1.0f);
    EXPECT_EQ(points_of(t)[1], std::make_pair(0, 1));
    EXPECT_EQ(points_of(t)[2], std::make_pair(0, -1));
    // Coverage falls with the distance from the ideal line. 0.894 is 4 / sqrt(20), the distance of
    // a pixel directly above or below, so it keeps 1 - 0.632 = 0.368.
    EXPECT_NEAR(t.items[1].coverage, 1 - 0.894 * 0.70711, 1e-3);
    EXPECT_EQ(points_of(t)[12], std::make_pair(4, 2));

    dib_smart_trace diagonal; // y-major, a diagonal step every time
    diagonal.add_aa_line(0, 0, 3, 3);
    for (LONG i = 0; i < 4; ++i) EXPECT_EQ(points_of(diagonal)[size_t(3 * i)], std::make_pair(i, i));
    EXPECT_EQ(diagonal.items[1].x, 1); // neighbours beside, not above

    // Zero length: one pixel, no NaN, no division by zero.
    dib_smart_trace zero;
    EXPECT_EQ(zero.add_aa_line(5, 6, 5, 6), 0);
    ASSERT_EQ(zero.count, 3);
    EXPECT_TRUE(all_finite(zero));
    EXPECT_FLOAT_EQ(zero.items[0].coverage, 1.0f);
    EXPECT_FLOAT_EQ(zero.items[1].coverage + zero.items[2].coverage, 0.0f);
}

TEST(trace_points, arcs) {
    dib_smart_trace full;
    EXPECT_EQ(full.add_aa_arc(0, 0, 10, 0, 360), 1);
    std::set<int> quadrants;
    for (LONG i = 0; i < full.count; ++i) {
        const trace_point& p = full.items[i];
        // Numbers the quadrants 0 to 3: a negative x adds 1 and a negative y adds 2, so -7,-7 is
        // 3. Faint side pixels don't count as proof that a quadrant was drawn.
        if (p.coverage > 0.5f) quadrants.insert((p.x >= 0 ? 0 : 1) + (p.y >= 0 ? 0 : 2));
        EXPECT_LE(std::abs(std::hypot(double(p.x), double(p.y)) - 10), 2.0);
    }
    EXPECT_EQ(quadrants.size(), 4u);
    EXPECT_TRUE(all_finite(full));

    dib_smart_trace wrap;
    wrap.add_aa_arc(0, 0, 10, 350, 20);
    ASSERT_GT(wrap.count, 0);
    for (LONG i = 0; i < wrap.count; ++i) {
        // y is negated because it grows downward. atan2 answers between -180 and 180, so 350
        // degrees reads as -10 and one bound on the absolute value covers both ends of the sweep.
        double a = std::atan2(-double(wrap.items[i].y), double(wrap.items[i].x)) * 180 / M_PI;
        EXPECT_LT(std::fabs(a), 11.0) << wrap.items[i].x << "," << wrap.items[i].y;
    }

    dib_smart_trace none;
    EXPECT_EQ(none.add_aa_arc(0, 0, 10, 30, 0), 0);
    EXPECT_EQ(none.add_aa_arc(0, 0, 0, 30, 90), 0);
    EXPECT_EQ(none.count, 0);
    // Arc points: a step of zero or less gives nothing rather than a division by zero.
    EXPECT_EQ(none.add_arc_points(0, 0, 10, 0, 90, 0), 0);
    EXPECT_EQ(none.add_arc_points(0, 0, 10, 0, 90, -5), 0);
    EXPECT_EQ(none.add_eased_arc(0, 0, 10, 0, 90, 0), 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.add_arc_points(0, 0, 10, 0, 90, 30), 3);
    EXPECT_EQ(points_of(none).back(), std::make_pair(0, -10)); // the last point at start + sweep
    EXPECT_GT(none.add_eased_arc(0, 0, 10, 0, 360, 10), 0);
    EXPECT_TRUE(all_finite(none));
}

TEST(trace_points, paths_outlines_and_beziers) {
    struct case_t {
        LONG x2, y2, count;
    };
    for (const case_t& c : {case_t{90, 0, 6}, case_t{9, 0, 3}, case_t{0, 0, 0}}) {
        dib_smart_trace t;
        t.add_eased_path(0, 0, c.x2, c.y2);
        ASSERT_EQ(t.count, c.count);
        if (c.count) {
            EXPECT_EQ(points_of(t).front(), std::make_pair(0, 0));
            EXPECT_EQ(points_of(t).back(), std::make_pair(c.x2, c.y2));
        }
    }
    dib_smart_trace ellipse;
    ellipse.add_ellipse_edge(10, 10, 5, 3);
    ASSERT_GT(ellipse.count, 0);
    EXPECT_EQ(points_of(ellipse).front(), points_of(ellipse).back());
    EXPECT_EQ(points_of(ellipse).front(), std::make_pair(10, 13));
    dib_smart_trace round_rect;
    round_rect.add_round_rect_edge(0, 0, 10, 6, 3);
    EXPECT_EQ(points_of(round_rect).front(), points_of(round_rect).back());
    EXPECT_EQ(round_rect.items[6].x, -10); // a straight stretch of the left side

    // Joined curves share end points: 7 points are 1 + 3 + 3, two segments meeting at 50,0, while
    // 5 leaves the second one incomplete. With true each segment brings its own four points, so 7
    // is refused and 8 makes two.
    const POINT seven[7] = {{0, 0}, {10, 30}, {40, 30}, {50, 0}, {60, -30}, {90, -30}, {100, 0}};
    dib_smart_ipoint* two = bezier_flatten(7, seven, false);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->items[0].x, 0);
    EXPECT_EQ(two->items[two->count - 1].x, 100);
    for (LONG i = 1; i < two->count; ++i) // consecutive points stay close: no gaps
        EXPECT_LE(std::abs(two->items[i].x - two->items[i - 1].x) + std::abs(two->items[i].y - two->items[i - 1].y), 14);
    delete two;
    EXPECT_EQ(bezier_flatten(5, seven, false), nullptr);
    EXPECT_EQ(bezier_flatten(7, seven, true), nullptr);
    const POINT eight[8] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {10, 0}, {11, 1}, {12, 1}, {13, 0}};
    dib_smart_ipoint* separate = bezier_flatten(8, eight, true);
    ASSERT_NE(separate, nullptr);
    EXPECT_EQ(separate->count, 22); // two segments of P0, nine samples and P3
    delete separate;
    for (const LONG far : {10000000, 30000000}) {
        // Control points millions of pixels apart: a bounded number of points (at most 4096 in
        // each tenth of the curve), ending where the curve ends (3e7 used to loop for ever).
        const POINT wide[4] = {{0, 0}, {far, 0}, {far, far}, {0, far}};
        dib_smart_ipoint* flat = bezier_flatten(4, wide, false);
        ASSERT_NE(flat, nullptr);
        EXPECT_LE(flat->count, 10 * 4096 + 12) << far;
        EXPECT_EQ(flat->items[flat->count - 1].y, far);
        delete flat;
    }
}

TEST(trace_points, list_growth_and_stamping) {
    dib_smart_trace t;
    EXPECT_EQ(t.capacity, 4096);
    // One slot of the 4096 stays free, so reserve(2) needs 4097 and has to grow the list.
    for (int i = 0; i < 4095; ++i) t.add_point(i, 0, 2.0f);
    EXPECT_EQ(t.items[0].coverage, 1.0f); // clamped
    EXPECT_EQ(t.reserve(2), 1);
    EXPECT_EQ(t.capacity, 8192);
    LONG x = 7, y = 7;
    // 5000 is below the capacity but past the 4095 points held, so it is refused. x and y start at
    // 7 to show that a refusal still writes zeros.
    EXPECT_EQ(t.get_point(5000, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    t.clear();
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.capacity, 4096);

    dib* d = dib_create(8, 8, true, RGB(255, 255, 255));
    dib_smart_trace line;
    line.add_line(0, 3, 20, 3); // runs off the picture: outside points are skipped
    // Black at half strength over white is 127.5, stored as 127. Column 7 is the picture's last.
    EXPECT_EQ(dib_stamp_trace(&line, d, RGB(0, 0, 0), 0.5f, false), 1);
    EXPECT_EQ(dib_get_pixel(d, 7, 3), RGB(127, 127, 127));
    EXPECT_EQ(dib_get_pixel(d, 7, 4), RGB(255, 255, 255));
    EXPECT_EQ(dib_stamp_trace(nullptr, d, 0, 1, false), 0);
    dib_free(d);
}

} // namespace
