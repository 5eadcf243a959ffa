#include "image/regions/rgn_set.h"

#include "image/dib_geometry.h"
#include "image/regions/rgn_transform.h"
#include "platform/crt_random.h"
#include "tests/image/regions/region_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace region_test;
using rows_t = std::vector<std::string>;

namespace {

// The selection modes of the selection tools: the new region replaces the selection, is added
// to it, subtracted from it, or intersected with it.
enum class mode { replace, add, subtract, intersect };

rgn* combine(mode m, const rgn* selection, const rgn* shape) {
    switch (m) {
    case mode::replace: return rgn_copy(shape);
    case mode::add: return rgn_union(shape, selection);
    case mode::subtract: return rgn_subtract(selection, shape);
    case mode::intersect: return rgn_intersect(shape, selection);
    }
    return nullptr;
}

TEST(rgn_set, combining_exact_cases) {
    const rows_t block5 = {"#####", "#####", "#####", "#####", "#####"};
    const rows_t ringed3 = {"999", "9#9", "999"};
    struct case_t {
        const char* name;
        mode m;
        LONG sx, sy;
        rows_t selection;
        LONG nx, ny;
        rows_t shape;
        bool null_result;
        LONG rx, ry;
        rows_t result;
    };
    const case_t cases[] = {
        {"replace", mode::replace, 0, 0, block5, 7, 1, ringed3, false, 7, 1, ringed3},
        // Overlapping shapes are recomputed: the seam where the two rings met disappears.
        {"add overlapping", mode::add, 0, 0, ringed3, 2, 0, ringed3, false, 0, 0, {"99999", "9###9", "99999"}},
        // The right two columns are cut away; the cut edge is graded again, counting the set
        // cells of each 3 x 3 window.
        {"subtract",
         mode::subtract,
         0,
         0,
         block5,
         3,
         0,
         {"###", "###", "###", "###", "###"},
         false,
         0,
         0,
         {"9992.", "9#63.", "9#63.", "9#63.", "9992."}},
        {"subtract all", mode::subtract, 1, 1, ringed3, 0, 0, block5, true, 0, 0, {}},
        {"subtract disjoint", mode::subtract, 0, 0, ringed3, 3, 0, ringed3, false, 0, 0, ringed3},
        {"intersect", mode::intersect, 0, 0, block5, 2, 2, block5, false, 2, 2, {"999", "9#9", "999"}},
        // Rectangles that share an edge but no pixel have nothing in common.
        {"intersect touching", mode::intersect, 0, 0, ringed3, 3, 0, ringed3, true, 0, 0, {}},
        // The common part equals the shape with its hole: the shape comes back as it was.
        {"intersect equal to one",
         mode::intersect,
         0,
         0,
         block5,
         0,
         0,
         {"#####", "#####", "##.##", "#####", "#####"},
         false,
         0,
         0,
         {"#####", "#####", "##.##", "#####", "#####"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        rgn* selection = make_region(c.sx, c.sy, c.selection);
        rgn* shape = make_region(c.nx, c.ny, c.shape);
        rgn* result = combine(c.m, selection, shape);
        EXPECT_EQ(picture(selection), c.selection) << "inputs are never changed";
        EXPECT_EQ(picture(shape), c.shape);
        if (c.null_result) {
            EXPECT_EQ(result, nullptr);
        } else {
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->x, c.rx);
            EXPECT_EQ(result->y, c.ry);
            EXPECT_EQ(picture(result), c.result);
            EXPECT_TRUE(border_matches_cells(result));
        }
        rgn_free(result);
        rgn_free(selection);
        rgn_free(shape);
    }
}

TEST(rgn_set, results_equal_to_an_input_keep_its_shape) {
    rgn* a = make_region(4, 4, {"####", "####", "####"});
    const POINT corners[4] = {{4, 4}, {7, 4}, {7, 6}, {4, 6}};
    rgn_set_shape(a, RGN_KIND_RECT, 4, corners);
    for (auto op : {rgn_intersect, rgn_union}) {
        rgn* same = op(a, a);
        ASSERT_NE(same, nullptr);
        EXPECT_NE(same, a);
        EXPECT_EQ(same->kind, RGN_KIND_RECT);
        ASSERT_EQ(same->point_count, 4);
        EXPECT_EQ(same->points[2].x, 7);
        rgn_free(same);
    }
    // A region minus one it does not touch is itself, shape included.
    rgn* far = make_region(40, 40, {"###"});
    rgn* rest = rgn_subtract(a, far);
    EXPECT_EQ(rest->kind, RGN_KIND_RECT);
    EXPECT_TRUE(rgn_equal(rest, a));
    rgn_free(rest);
    rgn_free(far);
    rgn_free(a);
}

TEST(rgn_set, union_of_separate_regions_keeps_both_soft_edges) {
    rgn* a = make_region(0, 0, {"5#"});
    rgn* b = make_region(5, 0, {"3"});
    const POINT p[3] = {{0, 0}, {1, 0}, {0, 1}};
    rgn_set_shape(a, RGN_KIND_POLYGON, 3, p);
    rgn* both = rgn_union(a, b);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(picture(both), rows_t{"5#...3"});
    EXPECT_EQ(both->kind, RGN_KIND_FREE);
    EXPECT_EQ(both->point_count, 0);
    // The second input's border cells come first, each moved to the result's origin.
    ASSERT_EQ(both->border_count, 2);
    EXPECT_EQ(both->border[0].x, 5);
    EXPECT_EQ(both->border[0].code, coverage_code(3));
    EXPECT_EQ(both->border[1].x, 0);
    EXPECT_EQ(both->border[1].code, coverage_code(5));
    rgn_free(both);
    rgn_free(a);
    rgn_free(b);
}

// Each place where a null region can appear, and what it means there.
TEST(rgn_set, null_region_meanings) {
    rgn* a = make_region(2, 3, {"999", "9#9", "999"});
    DWORD cell = 0;
    // A lookup without a selection: every pixel is selected.
    EXPECT_EQ(rgn_get_cell(nullptr, -100000, 5, &cell), 1);
    EXPECT_EQ(cell, RGN_CELL_INSIDE);
    // A lookup outside a region's array: not selected, though the out value stays "inside".
    cell = 0;
    EXPECT_EQ(rgn_get_cell(a, 0, 0, &cell), 0);
    EXPECT_EQ(cell, RGN_CELL_INSIDE);
    // Questions about a missing region's own cells: there are none.
    EXPECT_EQ(rgn_is_inside(nullptr, 0, 0), 0);
    EXPECT_EQ(rgn_set_cell(nullptr, 0, 0, RGN_CELL_INSIDE), 0);
    RECT r;
    EXPECT_EQ(rgn_get_rect(nullptr, &r), 0);
    // Clipping a rectangle by a missing region limits nothing.
    RECT in{-5, -5, 50, 50}, out{};
    EXPECT_EQ(rect_clip_region(nullptr, &in, &out, nullptr), 1);
    EXPECT_EQ(out.right, 50);
    // Set operations: a missing input is "no region given".
    struct op_case {
        const char* name;
        std::function<rgn*(const rgn*, const rgn*)> op;
        const rgn *first, *second;
        bool gives_copy_of_a;
    };
    const op_case ops[] = {
        {"intersect(a, null)", rgn_intersect, a, nullptr, true},
        {"intersect(null, a)", rgn_intersect, nullptr, a, true},
        {"intersect(null, null)", rgn_intersect, nullptr, nullptr, false},
        {"union(a, null)", rgn_union, a, nullptr, true},
        {"union(null, a)", rgn_union, nullptr, a, true},
        {"union(null, null)", rgn_union, nullptr, nullptr, false},
        {"subtract(a, null)", rgn_subtract, a, nullptr, true},
        {"subtract(null, a)", rgn_subtract, nullptr, a, false},
    };
    for (const op_case& c : ops) {
        rgn* result = c.op(c.first, c.second);
        if (c.gives_copy_of_a) {
            EXPECT_TRUE(rgn_equal(result, a)) << c.name;
            EXPECT_NE(result, a) << c.name;
        } else {
            EXPECT_EQ(result, nullptr) << c.name;
        }
        rgn_free(result);
    }
    // Results that hold no pixel are null: nothing, not "everything".
    BYTE rejected[6] = {0, 2, 2, 0, 2, 0};
    EXPECT_EQ(rgn_from_mask(rejected, 3, 2), nullptr);
    EXPECT_EQ(rgn_from_mask(nullptr, 3, 2), nullptr);
    rgn_free(a);
}

TEST(rgn_set, copy_is_deep) {
    rgn* a = make_region(-3, 7, {"9#", "#5"});
    const POINT p[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    rgn_set_shape(a, RGN_KIND_BEZIER, 4, p);
    a->bezier_layout = 1;
    rgn* c = rgn_copy(a);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(rgn_equal(a, c));
    EXPECT_NE(c->cells, a->cells);
    EXPECT_NE(c->points, a->points);
    EXPECT_EQ(c->bezier_layout, 1);
    EXPECT_EQ(c->border_count, a->border_count);
    c->cells[0] = 0;
    EXPECT_FALSE(rgn_equal(a, c));
    EXPECT_EQ(rgn_copy(nullptr), nullptr);
    // Moving the shape moves the outline points, or the centre of a centred shape.
    rgn_offset_shape(c, 10, -1);
    EXPECT_EQ(c->points[3].x, 17);
    EXPECT_EQ(c->points[3].y, 7);
    rgn_set_shape(c, RGN_KIND_ELLIPSE, 0, nullptr);
    c->centre_x = 5;
    rgn_offset_shape(c, 2, 0);
    EXPECT_EQ(c->centre_x, 7);
    EXPECT_EQ(c->point_count, 0);
    rgn_free(c);
    rgn_free(a);
}

TEST(rgn_set, from_mask) {
    const BYTE mask[4][5] = {{0, 0, 0, 0, 0}, {0, 1, 1, 2, 0}, {0, 1, 255, 0, 0}, {0, 0, 0, 0, 0}};
    rgn* r = rgn_from_mask(&mask[0][0], 5, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, 1);
    EXPECT_EQ(r->y, 1);
    EXPECT_EQ(picture(r), (rows_t{"99", "99"}));
    EXPECT_EQ(r->kind, RGN_KIND_FREE);
    EXPECT_TRUE(border_matches_cells(r));
    rgn_free(r);
}

TEST(rgn_transform, trimming) {
    struct case_t {
        bool symmetric;
        LONG x, y;
        rows_t result;
        bool shape_kept;
    };
    const rows_t source = {"......", "......", ".9#9..", ".999..", "......"};
    const case_t cases[] = {
        {false, 11, 22, {"9#9", "999"}, false},
        // Margins 1 left, 2 right, 2 top, 1 bottom: one column and one row off each side.
        {true, 11, 21, {"....", "9#9.", "999."}, false},
    };
    for (const case_t& c : cases) {
        rgn* r = make_region(10, 20, source);
        const POINT p[3] = {{0, 0}, {1, 0}, {0, 1}};
        rgn_set_shape(r, RGN_KIND_POLYGON, 3, p);
        rgn_trim(r, c.symmetric);
        EXPECT_EQ(r->x, c.x);
        EXPECT_EQ(r->y, c.y);
        EXPECT_EQ(picture(r), c.result);
        EXPECT_EQ(r->kind, RGN_KIND_FREE);
        EXPECT_TRUE(border_matches_cells(r)) << "the border list moves with the cells";
        rgn_free(r);
    }
    // Nothing to cut, or nothing set: the region stays, shape and all.
    for (const rows_t& rows : {rows_t{"9#", "#9"}, rows_t{"...", "..."}}) {
        rgn* r = make_region(0, 0, rows);
        r->kind = RGN_KIND_ELLIPSE;
        rgn_trim(r, false);
        EXPECT_EQ(picture(r), rows);
        EXPECT_EQ(r->kind, RGN_KIND_ELLIPSE);
        rgn_free(r);
    }
}

TEST(rgn_transform, cell_turns_mirrors_flips_and_resamples) {
    struct case_t {
        const char* name;
        std::function<void(rgn*)> op;
        LONG x, y;
        rows_t source;
        LONG rx, ry;
        rows_t result;
    };
    const case_t cases[] = {
        // A quarter turn counter-clockwise: the right column becomes the top row.
        {"turn", rgn_turn_cells_90, 10, 20, {"123", "456"}, 10, 20, {"36", "25", "14"}},
        {"turn tall", rgn_turn_cells_90, 0, 0, {"12", "34", "56", "78"}, -1, 1, {"2468", "1357"}},
        {"mirror", rgn_mirror_cells, 3, 4, {"12#", "4.6"}, 3, 4, {"#21", "6.4"}},
        {"flip", rgn_flip_cells, 3, 4, {"12#", "4.6", "789"}, 3, 4, {"789", "4.6", "12#"}},
        // An odd new width leaves the last column empty before the edge is graded again.
        {"resample odd", [](rgn* r) { rgn_resample_cells(r, 5, 2); }, 0, 0, {"####", "####"}, 0, 0, {"99992", "99992"}},
        {"resample half", [](rgn* r) { rgn_resample_cells(r, 2, 2); }, 0, 0, {"########", "########"}, 3, 0, {"99", "99"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        rgn* r = make_region(c.x, c.y, c.source);
        c.op(r);
        EXPECT_EQ(r->x, c.rx);
        EXPECT_EQ(r->y, c.ry);
        EXPECT_EQ(picture(r), c.result);
        EXPECT_TRUE(border_lists_cells(r));
        rgn_free(r);
    }
}

// Where the rotated region's cells come from: every set cell of the result, turned back about
// the centre, lands on or next to a set cell of the original.
TEST(rgn_transform, rotating_cells_keeps_the_content) {
    crt_srand(7);
    for (float degrees : {180.0f, 45.0f, -30.0f, 200.0f}) {
        SCOPED_TRACE(degrees);
        // A block with a notch and some holes, and a thin arm.
        rows_t rows(21, std::string(31, '.'));
        for (int y = 4; y < 17; ++y)
            for (int x = 4; x < 20; ++x) rows[y][x] = y < 9 && x > 14 ? '.' : '#';
        for (int i = 0; i < 12; ++i) rows[crt_rand() % 11 + 5][crt_rand() % 14 + 5] = '.';
        for (int x = 20; x < 28; ++x) rows[12][x] = '#';
        rgn* r = make_region(100, 50, rows);
        rgn* original = rgn_copy(r);
        rgn_rotate_cells(r, degrees);
        EXPECT_EQ(r->kind, RGN_KIND_FREE);
        EXPECT_TRUE(border_matches_cells(r));
        const double a = degrees * 3.14159265358979 / 180.0;
        const double cx = 100 + 15, cy = 50 + 10;
        int set = 0, far = 0;
        for (LONG row = 0; row < r->height; ++row)
            for (LONG col = 0; col < r->width; ++col) {
                if (r->cells[row * r->width + col] != RGN_CELL_INSIDE) continue;
                ++set;
                // Counter-clockwise on the screen: turn back clockwise.
                double dx = r->x + col - cx, dy = r->y + row - cy;
                double ox = cx + dx * std::cos(a) - dy * std::sin(a), oy = cy + dx * std::sin(a) + dy * std::cos(a);
                bool near = false;
                for (int j = -2; j <= 2 && !near; ++j)
                    for (int i = -2; i <= 2 && !near; ++i)
                        near = rgn_get_cell(original, LONG(std::lround(ox)) + i, LONG(std::lround(oy)) + j, nullptr);
                far += !near;
            }
        EXPECT_GT(set, 20);
        EXPECT_EQ(far, 0);
        rgn_free(original);
        rgn_free(r);
    }
}

} // namespace
