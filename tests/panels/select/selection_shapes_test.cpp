// The outlines the selection pages make, the Bezier points the outline pages edit and the
// arithmetic of the transform pages, apart from the pages.
#include "panels/select/selection_shapes.h"

#include "image/regions/rgn_record.h"
#include "panels/draw/bezier_points.h"
#include "panels/select/mox_paint_rgn_enum1.h"
#include "panels/transform/transform_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

// Points compare by their coordinates (found by the library's comparisons of vectors).
bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

namespace {

std::vector<POINT> points_of(const selection_shape& s) { return std::vector<POINT>(s.points, s.points + s.count); }

TEST(selection_shapes, polygons_and_constrained_rectangles_have_their_exact_vertices) {
    struct shape_case {
        int item;
        POINT s, c;
        bool constrain;
        std::vector<POINT> expected;
    };
    const shape_case cases[] = {
        {SELECTION_RECT, {100, 100}, {130, 110}, false, {{100, 100}, {130, 100}, {130, 110}, {100, 110}}},
        // Ctrl: a square, each span keeping its own sign.
        {SELECTION_RECT, {100, 100}, {130, 110}, true, {{100, 100}, {110, 100}, {110, 110}, {100, 110}}},
        {SELECTION_RECT, {100, 100}, {70, 110}, true, {{100, 100}, {90, 100}, {90, 110}, {100, 110}}},
        // Truncation toward zero of slightly inexact cosines.
        {SELECTION_TRIANGLE, {100, 100}, {110, 100}, false, {{110, 100}, {95, 91}, {94, 108}}},
        {SELECTION_HEXAGON,
         {100, 100},
         {110, 100},
         false,
         {{110, 100}, {105, 91}, {95, 91}, {90, 99}, {94, 108}, {104, 108}}},
    };
    auto shape = std::make_unique<selection_shape>();
    for (const shape_case& c : cases) {
        selection_shape_points(c.item, c.s, c.c, c.constrain, nullptr, 0, shape.get());
        ASSERT_EQ(shape->exists, 1) << c.item;
        EXPECT_EQ(points_of(*shape), c.expected) << c.item << " to " << c.c.x << "," << c.c.y;
    }
    // The star's first vertex lies under the pointer (the single-precision quarter turn may put
    // it a pixel to either side); its second is an inner point at half the distance.
    selection_shape_points(SELECTION_STAR, {100, 100}, {100, 80}, false, nullptr, 0, shape.get());
    ASSERT_EQ(shape->count, 10);
    EXPECT_NEAR(shape->points[0].x, 100, 1);
    EXPECT_EQ(shape->points[0].y, 80);
    EXPECT_TRUE(shape->points[1] == (POINT{94, 91}));
}

TEST(selection_shapes, curves_previews_and_shapes_of_no_extent) {
    auto shape = std::make_unique<selection_shape>();
    selection_shape_points(SELECTION_ELLIPSE, {50, 60}, {80, 50}, false, nullptr, 0, shape.get());
    EXPECT_EQ(shape->rx, 30);
    EXPECT_EQ(shape->ry, 10);
    selection_shape_points(SELECTION_ELLIPSE, {50, 60}, {80, 50}, true, nullptr, 0, shape.get());
    EXPECT_EQ(shape->rx, 10); // a circle of the smaller radius
    EXPECT_EQ(shape->ry, 10);
    RECT r = selection_shape_preview_rect(*shape);
    EXPECT_EQ(r.left, 38);
    EXPECT_EQ(r.bottom, 72);
    selection_shape_points(SELECTION_ROUND_RECT, {50, 60}, {90, 80}, false, nullptr, 0, shape.get());
    EXPECT_EQ(shape->corner, 5); // min(40 / 4, 20 / 4)
    r = selection_shape_preview_rect(*shape);
    EXPECT_EQ(r.left, 50 - 40 - 5 - 2);
    EXPECT_EQ(r.top, 60 - 20 - 5 - 2);

    // A click without a drag makes nothing; a rectangle needs spans of 3.
    selection_shape_points(SELECTION_RECT, {50, 60}, {50, 60}, false, nullptr, 0, shape.get());
    EXPECT_EQ(shape->exists, 0);
    EXPECT_EQ(selection_shape_region(*shape), nullptr);
    selection_shape_points(SELECTION_RECT, {50, 60}, {52, 90}, false, nullptr, 0, shape.get());
    EXPECT_EQ(selection_shape_region(*shape), nullptr);
    // A lasso of two points makes no region; of three it does.
    const POINT lasso[3] = {{10, 10}, {40, 12}, {20, 40}};
    selection_shape_points(SELECTION_LASSO, {10, 10}, {20, 40}, false, lasso, 2, shape.get());
    EXPECT_EQ(selection_shape_region(*shape), nullptr);
    selection_shape_points(SELECTION_LASSO, {10, 10}, {20, 40}, false, lasso, 3, shape.get());
    rgn* region = selection_shape_region(*shape);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->x, 10);
    EXPECT_EQ(region->width, 31);
    rgn_free(region);
}

TEST(bezier_points, anchors_thirds_squares_and_closing_at_the_limit) {
    auto o = std::make_unique<bezier_points>();
    for (POINT p : {POINT{10, 10}, POINT{40, 10}, POINT{40, 40}}) bezier_add_point(o.get(), 1, p.x, p.y);
    const std::vector<POINT> expected = {{10, 10}, {20, 10}, {30, 10}, {40, 10}, {40, 20}, {40, 30}, {40, 40}};
    EXPECT_EQ(std::vector<POINT>(o->points, o->points + o->count), expected);
    // The 8 x 8 square is half-open: 4 pixels left and above, 3 right and below.
    EXPECT_EQ(bezier_hit_point(o.get(), 1, 0, 6, 6), 1);
    EXPECT_EQ(bezier_hit_point(o.get(), 1, 0, 13, 13), 1);
    EXPECT_EQ(bezier_hit_point(o.get(), 1, 0, 14, 10), 0);
    EXPECT_EQ(bezier_hit_point(o.get(), 1, 0, 5, 10), 0);
    bezier_close_outline(o.get());
    ASSERT_EQ(o->count, 10);
    EXPECT_TRUE(o->points[9] == (POINT{10, 10}));
    EXPECT_TRUE(o->points[7] == (POINT{30, 30})); // a third of the closing chord
    bezier_close_outline(o.get());                // closed already
    EXPECT_EQ(o->count, 10);

    // Node 2's handles: the direct one is point 5, the other its mirror about anchor 2.
    o->current = 2;
    EXPECT_TRUE(bezier_handle_point(o.get(), 1) == (POINT{40, 30}));
    EXPECT_TRUE(bezier_handle_point(o.get(), 0) == (POINT{40, 50}));
    bezier_drag_handle(o.get(), 0, 30, 60); // mirrored: the direct handle goes to (50, 20)
    EXPECT_TRUE(o->points[5] == (POINT{50, 20}));
    EXPECT_TRUE(o->points[4] == (POINT{45, 15})); // midpoint of anchor 1 and the handle

    // Anchors stop at the limit, but the closing anchor is still allowed.
    bezier_clear_points(o.get(), 1);
    for (int i = 0; i < 800; ++i) bezier_add_point(o.get(), 1, 100 + i, 100 + (i % 7));
    EXPECT_EQ(o->count, 1996);
    const int before = o->count;
    bezier_close_outline(o.get());
    EXPECT_EQ(o->count, before + 3);
    EXPECT_TRUE(o->points[o->count - 1] == o->points[0]);
}

TEST(transform_geometry, previews_angles_and_sizes) {
    const RECT v{100, 100, 200, 160};
    preview_corners c = move_preview(v, POINT{150, 130}, POINT{170, 120});
    EXPECT_TRUE(c.corner[0] == (POINT{120, 90}));
    EXPECT_TRUE(c.corner[2] == (POINT{220, 150}));
    // A half turn of the pointer around the centre turns the corners about it.
    c = rotate_preview(v, POINT{250, 130}, POINT{50, 130});
    EXPECT_NEAR(c.corner[0].x, 200, 1);
    EXPECT_NEAR(c.corner[0].y, 160, 1);
    // The scale preview exists only while both sizes stay positive.
    EXPECT_EQ(scale_preview(v, POINT{200, 100}, POINT{210, 95}, &c), 1);
    EXPECT_TRUE(c.corner[0] == (POINT{90, 95}));
    EXPECT_TRUE(c.corner[2] == (POINT{210, 165}));
    EXPECT_EQ(scale_preview(v, POINT{200, 100}, POINT{140, 100}, &c), 0);
    EXPECT_EQ(scale_preview(v, POINT{200, 100}, POINT{200, 140}, &c), 0);

    // 0.9 degrees leave the picture unturned; 1.1 turn it by 1.
    EXPECT_EQ(rotation_degrees(0.9f * 3.1415925f / 180), 0);
    EXPECT_EQ(rotation_degrees(1.1f * 3.1415925f / 180), 1);
    EXPECT_EQ(rotation_degrees(-1.1f * 3.1415925f / 180), -1);
    EXPECT_NEAR(swept_angle(0, 0, POINT{10, 0}, POINT{0, -10}), 1.5707963f, 1e-6f); // up is counter-clockwise

    LONG w = 0, h = 0;
    EXPECT_EQ(scale_size(100, 100, POINT{110, 95}, &w, &h), 1);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(scale_size(100, 100, POINT{100, 95}, &w, &h), 0);  // the centre's column
    EXPECT_EQ(scale_size(100, 100, POINT{110, 105}, &w, &h), 0); // below the centre
    // Beyond the picture limits, and far beyond 32-bit products: refused, never computed wrong.
    EXPECT_EQ(scale_size(0, 0, POINT{20000, -20000}, &w, &h), 0);
    EXPECT_EQ(scale_size(-2000000000, 2000000000, POINT{2000000000, -2000000000}, &w, &h), 0);
    EXPECT_EQ(scale_size(0, 0, POINT{16383, -16383}, &w, &h), 0); // 32766 x 32766 is more than 1 GiB
    EXPECT_EQ(saturate_long(int64_t(1) << 40), INT_MAX);
    const RECT far{-2000000000, -2000000000, 2000000000, 2000000000};
    c = move_preview(far, POINT{0, 0}, POINT{2000000000, 2000000000});
    EXPECT_EQ(c.corner[2].x, INT_MAX); // saturated, not wrapped
}

} // namespace
