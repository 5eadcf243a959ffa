#include "image/regions/rgn_transform.h"

#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "tests/image/regions/region_picture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace region_test;

namespace {

bool occupied(const rgn* r, LONG x, LONG y) { return r && rgn_get_cell(r, x, y, nullptr); }

// Pixels set in one region and not in the other, over both rectangles.
LONG occupancy_difference(const rgn* a, const rgn* b, LONG* set_in_a = nullptr) {
    RECT ra, rb;
    rgn_get_rect(a, &ra);
    rgn_get_rect(b, &rb);
    LONG n = 0, set = 0;
    for (LONG y = std::min(ra.top, rb.top); y < std::max(ra.bottom, rb.bottom); ++y)
        for (LONG x = std::min(ra.left, rb.left); x < std::max(ra.right, rb.right); ++x) {
            n += occupied(a, x, y) != occupied(b, x, y);
            set += occupied(a, x, y);
        }
    if (set_in_a) *set_in_a = set;
    return n;
}

// How many pixels differ between the region after and the region before seen in a mirror (or
// flipped) about its own rectangle; -1 when the rectangles differ.
LONG reflection_difference(const rgn* before, const rgn* after, bool flip) {
    if (before->x != after->x || before->y != after->y || before->width != after->width ||
        before->height != after->height)
        return -1;
    LONG n = 0;
    for (LONG y = 0; y < before->height; ++y)
        for (LONG x = 0; x < before->width; ++x) {
            LONG sx = flip ? x : before->width - 1 - x, sy = flip ? before->height - 1 - y : y;
            n += occupied(after, after->x + x, after->y + y) != occupied(before, before->x + sx, before->y + sy);
        }
    return n;
}

bool reflected_occupancy(const rgn* before, const rgn* after, bool flip) {
    return reflection_difference(before, after, flip) == 0;
}

TEST(rgn_transform, shapes_are_rebuilt) {
    struct case_t {
        const char* name;
        std::function<rgn*()> build;
        std::function<rgn*(rgn*)> op;
        bool same_pointer;
        LONG kind;
        std::function<rgn*()> expected; // same occupancy as this freshly built shape
    };
    const case_t cases[] = {
        // A 20 x 6 rectangle centred on (20, 23) turned a quarter: 6 x 20 about the same centre.
        {"rotate rectangle 90", [] { return rgn_create_rect(10, 30, 20, 26); },
         [](rgn* r) { return rgn_rotate(90.0f, r); }, false, RGN_KIND_RECT,
         [] { return rgn_create_rect(17, 23, 13, 33); }},
        {"turn ellipse", [] { return rgn_create_ellipse(40, 30, 12, 7); }, rgn_turn_90, false, RGN_KIND_ELLIPSE,
         [] { return rgn_create_ellipse(40, 30, 7, 12); }},
        {"turn rounded rectangle", [] { return rgn_create_round_rect(5, 40, 30, 20, 9); }, rgn_turn_90, false,
         RGN_KIND_ROUND_RECT, [] { return rgn_create_round_rect(5, 40, 30, 9, 20); }},
        {"resize rectangle", [] { return rgn_create_rect(10, 30, 20, 26); },
         [](rgn* r) { return rgn_resize(r, 30, 10); }, false, RGN_KIND_RECT,
         [] { return rgn_create_rect(5, 35, 18, 28); }},
        {"resize ellipse", [] { return rgn_create_ellipse(40, 30, 12, 7); },
         [](rgn* r) { return rgn_resize(r, 50, 45); }, false, RGN_KIND_ELLIPSE,
         [] { return rgn_create_ellipse(40, 30, 24, 21); }},
        {"resize rounded rectangle", [] { return rgn_create_round_rect(6, 40, 30, 20, 10); },
         [](rgn* r) { return rgn_resize(r, 82, 63); }, false, RGN_KIND_ROUND_RECT,
         [] { return rgn_create_round_rect(12, 40, 30, 40, 30); }},
        // Symmetric shapes mirror onto themselves.
        {"mirror ellipse", [] { return rgn_create_ellipse(40, 30, 12, 7); }, rgn_mirror, true, RGN_KIND_ELLIPSE,
         [] { return rgn_create_ellipse(40, 30, 12, 7); }},
        {"flip rectangle", [] { return rgn_create_rect(10, 30, 20, 26); }, rgn_flip, true, RGN_KIND_RECT,
         [] { return rgn_create_rect(10, 30, 20, 26); }},
        {"mirror rounded rectangle", [] { return rgn_create_round_rect(6, 40, 30, 20, 10); }, rgn_mirror, true,
         RGN_KIND_ROUND_RECT, [] { return rgn_create_round_rect(6, 40, 30, 20, 10); }},
        // Anything else turns or rotates its cells and becomes a free region.
        {"rotate rectangle 180", [] { return rgn_create_rect(10, 30, 20, 26); },
         [](rgn* r) { return rgn_rotate(180.0f, r); }, true, RGN_KIND_FREE, nullptr},
        {"turn polygon",
         [] {
             const POINT p[3] = {{0, 0}, {20, 3}, {4, 12}};
             return rgn_create_polygon(p, 3);
         },
         rgn_turn_90, true, RGN_KIND_FREE, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        rgn* r = c.build();
        rgn* before = rgn_copy(r);
        rgn* after = c.op(r);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after == r, c.same_pointer);
        EXPECT_EQ(after->kind, c.kind);
        if (c.expected) {
            rgn* expected = c.expected();
            EXPECT_EQ(occupancy_difference(after, expected), 0);
            EXPECT_EQ(after->x, expected->x);
            EXPECT_EQ(after->width, expected->width);
            rgn_free(expected);
        }
        if (c.same_pointer && c.kind != RGN_KIND_FREE) {
            EXPECT_TRUE(rgn_equal(after, before));
        }
        rgn_free(after);
        rgn_free(before);
    }
}

TEST(rgn_transform, outlines_are_mirrored_and_rebuilt) {
    const POINT outline[5] = {{3, 2}, {30, 6}, {24, 25}, {12, 14}, {5, 21}};
    const POINT curve[7] = {{0, 0}, {20, -10}, {40, 10}, {40, 30}, {30, 45}, {5, 40}, {0, 0}};
    struct case_t {
        const char* name;
        std::function<rgn*()> build;
        bool flip;
        LONG tolerance; // curve points rounded half away from zero may land one pixel over
    };
    const case_t cases[] = {
        {"mirror polygon", [&] { return rgn_create_polygon(outline, 5); }, false, 0},
        {"flip polygon", [&] { return rgn_create_polygon(outline, 5); }, true, 0},
        {"mirror bezier", [&] { return rgn_create_bezier(false, curve, 7); }, false, 12},
        {"flip bezier", [&] { return rgn_create_bezier(false, curve, 7); }, true, 12},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        rgn* r = c.build();
        ASSERT_NE(r, nullptr);
        const LONG kind = r->kind;
        rgn* before = rgn_copy(r);
        rgn* after = c.flip ? rgn_flip(r) : rgn_mirror(r);
        EXPECT_EQ(after->kind, kind);
        EXPECT_EQ(after->point_count, before->point_count);
        // The outline's reflection, rebuilt, fills the reflected pixels within the same box.
        const LONG differing = reflection_difference(before, after, c.flip);
        EXPECT_GE(differing, 0);
        EXPECT_LE(differing, c.tolerance);
        // Reflecting back restores the original.
        after = c.flip ? rgn_flip(after) : rgn_mirror(after);
        if (c.tolerance == 0) {
            EXPECT_TRUE(rgn_equal(after, before));
        }
        for (LONG i = 0; i < before->point_count; ++i) EXPECT_EQ(after->points[i].x, before->points[i].x);
        rgn_free(after);
        rgn_free(before);
    }
}

// A mirrored or flipped pie keeps its cells' reflection, and its shape data follows: the pie
// rebuilt from it is the shape the cells show (an outline drawn from the shape data lands on
// the selection, not on where the pie was before).
TEST(rgn_transform, reflected_pie_leaves_no_stale_shape) {
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flip" : "mirror");
        rgn* pie = rgn_create_pie(50, 50, 20, 10, 70);
        rgn* before = rgn_copy(pie);
        pie = flip ? rgn_flip(pie) : rgn_mirror(pie);
        ASSERT_EQ(pie->kind, RGN_KIND_PIE);
        EXPECT_TRUE(reflected_occupancy(before, pie, flip));
        ASSERT_EQ(pie->border_count, before->border_count);
        for (LONG i = 0; i < pie->border_count; ++i) {
            const rgn_border_cell &a = pie->border[i], &b = before->border[i];
            EXPECT_EQ(a.x, flip ? b.x : pie->width - 1 - b.x);
            EXPECT_EQ(a.y, flip ? pie->height - 1 - b.y : b.y);
        }
        EXPECT_EQ(pie->start_angle, flip ? 280 : 100);
        EXPECT_EQ(pie->sweep_angle, 70);
        rgn* rebuilt = rgn_create_pie(pie->centre_x, pie->centre_y, pie->radius_x, pie->start_angle, pie->sweep_angle);
        LONG set = 0;
        const LONG differing = occupancy_difference(pie, rebuilt, &set);
        EXPECT_LT(differing * 20, set) << differing << " of " << set;
        // The shape data left as it was would describe a different pie.
        rgn* stale = rgn_create_pie(before->centre_x, before->centre_y, 20, 10, 70);
        EXPECT_GT(occupancy_difference(pie, stale), 5 * differing);
        rgn_free(stale);
        rgn_free(rebuilt);
        rgn_free(before);
        rgn_free(pie);
    }
}

// Whether a resize took place is said, never guessed from the result: a size the region cannot
// take (beyond the limits) leaves it as it was and says so, for every kind.
TEST(rgn_transform, resize_says_whether_the_region_took_the_size) {
    struct row {
        const char* what;
        rgn* (*make)();
        LONG width, height;
        bool resized;
    };
    const row rows[] = {
        {"rectangle", [] { return rgn_create_rect(10, 30, 20, 26); }, 30, 10, true},
        {"rectangle, too large", [] { return rgn_create_rect(10, 30, 20, 26); }, 1000000, 1000000, false},
        {"rectangle, empty", [] { return rgn_create_rect(10, 30, 20, 26); }, 0, 10, false},
        {"ellipse", [] { return rgn_create_ellipse(40, 40, 20, 12); }, 50, 45, true},
        {"ellipse, too large", [] { return rgn_create_ellipse(40, 40, 20, 12); }, 1000000, 1000000, false},
        {"free region",
         [] {
             return make_region(0, 0, {"##.", "###"});
         },
         9, 6, true},
        {"free region, too large",
         [] {
             return make_region(0, 0, {"##.", "###"});
         },
         1000000, 1000000, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        rgn* region = r.make();
        ASSERT_NE(region, nullptr);
        rgn* before = rgn_copy(region);
        bool resized = !r.resized;
        region = rgn_resize(region, r.width, r.height, &resized);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(resized, r.resized);
        if (r.resized) {
            EXPECT_NEAR(region->width, r.width, 2); // a rebuilt ellipse spans its radii
        } else {
            EXPECT_TRUE(rgn_equal(region, before));
        }
        rgn_free(region);
        rgn_free(before);
    }
}

// When a shape cannot be rebuilt, or the size asked for is empty, the region comes back as it
// was rather than vanishing (a vanished selection would mean "everything selected").
TEST(rgn_transform, failed_rebuilds_keep_the_region) {
    rgn* r = rgn_create_rect(10, 30, 20, 26);
    rgn* before = rgn_copy(r);
    for (auto size : {std::pair<LONG, LONG>{2, 10}, {0, 10}, {10, -3}}) {
        rgn* after = rgn_resize(r, size.first, size.second);
        EXPECT_EQ(after, r);
        EXPECT_TRUE(rgn_equal(after, before));
        EXPECT_EQ(after->kind, RGN_KIND_RECT);
    }
    rgn_free(r);
    rgn_free(before);
    // A kind no builder makes is treated as a free region, never dropped.
    for (auto op : {+[](rgn* x) { return rgn_turn_90(x); }, +[](rgn* x) { return rgn_resize(x, 9, 9); },
                    +[](rgn* x) { return rgn_mirror(x); }, +[](rgn* x) { return rgn_flip(x); }}) {
        rgn* odd = make_region(0, 0, {"9#9", "999"});
        odd->kind = 9;
        rgn* after = op(odd);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after, odd);
        rgn_free(after);
    }
    EXPECT_EQ(rgn_turn_90(nullptr), nullptr);
    EXPECT_EQ(rgn_rotate(33.0f, nullptr), nullptr);
    EXPECT_EQ(rgn_resize(nullptr, 5, 5), nullptr);
    EXPECT_EQ(rgn_mirror(nullptr), nullptr);
    EXPECT_EQ(rgn_flip(nullptr), nullptr);
}

} // namespace
