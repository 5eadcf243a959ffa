#include "image/regions/rgn_shape.h"

#include "image/dib_geometry.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_transform.h"
#include "tests/image/image_oracle.h"
#include "tests/image/regions/region_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

using namespace region_test;
using rows_t = std::vector<std::string>;

namespace {

struct region_deleter {
    void operator()(rgn* r) const { rgn_free(r); }
};
using region_ptr = std::unique_ptr<rgn, region_deleter>;

DWORD edge_code(LONG kind, LONG sx, LONG sy, float projection, float distance) {
    return rgn_encode_border_cell(rgn_border_values{kind, sx, sy, projection, 0, 0, distance});
}

// Whether the cells are the same on both sides of the vertical (or horizontal) line through
// the document point (cx, cy).
bool symmetric_about(const rgn* r, LONG cx, LONG cy, bool left_right) {
    for (LONG y = r->y; y < r->y + r->height; ++y)
        for (LONG x = r->x; x < r->x + r->width; ++x) {
            DWORD a = 0, b = 0;
            rgn_get_cell(r, x, y, &a);
            rgn_get_cell(r, left_right ? 2 * cx - x : x, left_right ? y : 2 * cy - y, &b);
            if (!rgn_get_cell(r, x, y, nullptr)) a = 0;
            if (!rgn_get_cell(r, left_right ? 2 * cx - x : x, left_right ? y : 2 * cy - y, nullptr)) b = 0;
            if (a != b) return false;
        }
    return true;
}

TEST(rgn_shape, degenerate_and_clamped_shapes) {
    EXPECT_EQ(region_ptr(rgn_create_rect(0, 2, 0, 10)), nullptr);
    region_ptr thin(rgn_create_rect(5, 2, 10, 0)); // pairs in any order
    ASSERT_NE(thin, nullptr);
    EXPECT_EQ(thin->kind, RGN_KIND_RECT);
    EXPECT_EQ(thin->x, 2);
    EXPECT_EQ(thin->width, 3);
    EXPECT_EQ(thin->height, 10);
    EXPECT_EQ(thin->points[2].x, 4);
    EXPECT_EQ(thin->points[2].y, 9);

    // Fewer than 3 points once the outline is closed: nothing.
    const POINT two[2] = {{4, 4}, {4, 4}};
    EXPECT_EQ(region_ptr(rgn_create_polygon(two, 1)), nullptr);
    EXPECT_EQ(region_ptr(rgn_create_polygon(two, 2)), nullptr);
    EXPECT_EQ(region_ptr(rgn_create_pie(0, 0, 10, 0, 0)), nullptr);

    region_ptr full(rgn_create_pie(50, 50, 10, 33, 360));
    region_ptr circle(rgn_create_circle(50, 50, 10));
    EXPECT_EQ(full->kind, RGN_KIND_ELLIPSE);
    EXPECT_TRUE(rgn_equal(full.get(), circle.get()));
    region_ptr pie(rgn_create_pie(50, 50, 10, -90, 45));
    EXPECT_EQ(pie->kind, RGN_KIND_PIE);
    EXPECT_EQ(pie->start_angle, 270);
    EXPECT_EQ(pie->sweep_angle, 45);
    EXPECT_EQ(region_ptr(rgn_create_pie(50, 50, 10, -360, 45))->start_angle, 0);

    region_ptr small(rgn_create_round_rect(10, 20, 20, 3, 3));
    EXPECT_EQ(small->radius_x, 4);
    EXPECT_EQ(small->radius_y, 4);
    EXPECT_EQ(small->corner_radius, 2);
    EXPECT_EQ(small->width, 9);

    // Equal radii make a circle, close radii a scaled circle, distant ones the row-by-row build.
    struct ellipse_case {
        LONG rx, ry;
        std::function<rgn*()> same_as;
    };
    const ellipse_case ellipses[] = {
        {12, 12, [] { return rgn_create_circle(30, 30, 12); }},
        {10, 6, [] { return rgn_create_ellipse_scaled(30, 30, 10, 6); }},
        {10, 5, [] { return rgn_create_ellipse_general(30, 30, 10, 5); }},
        {0, 7, [] { return rgn_create_ellipse_general(30, 30, 1, 7); }},
    };
    for (const ellipse_case& c : ellipses) {
        region_ptr made(rgn_create_ellipse(30, 30, c.rx, c.ry)), expected(c.same_as());
        EXPECT_TRUE(rgn_equal(made.get(), expected.get())) << c.rx << "x" << c.ry;
        EXPECT_EQ(made->kind, RGN_KIND_ELLIPSE);
        EXPECT_EQ(made->radius_x, std::max<LONG>(c.rx, 1));
    }
    // Sizes beyond the picture limits give nothing rather than a huge allocation.
    EXPECT_EQ(region_ptr(rgn_create_circle(0, 0, 40000)), nullptr);
    const POINT far[3] = {{-2000000000, 0}, {2000000000, 0}, {0, 5}};
    EXPECT_EQ(region_ptr(rgn_create_polygon(far, 3)), nullptr);
}

TEST(rgn_shape, polygon_fill_cases) {
    struct case_t {
        const char* name;
        std::vector<POINT> points;
        LONG kind;
        rows_t inside; // '#' inside, '+' an outline sample, '.' outside
    };
    const case_t cases[] = {
        // The bottom row of a triangle on a horizontal edge is filled; the apex, a local peak,
        // is filled by its outline sample, not by the scan.
        {"triangle", {{3, 0}, {6, 3}, {0, 3}}, RGN_KIND_POLYGON, {"...+...", "..+#+..", ".+###+.", "+++++++"}},
        {"square clockwise", {{0, 0}, {4, 0}, {4, 3}, {0, 3}}, RGN_KIND_RECT, {"+++++", "+###+", "+###+", "+++++"}},
        {"square anticlockwise", {{0, 0}, {0, 3}, {4, 3}, {4, 0}}, RGN_KIND_RECT, {"+++++", "+###+", "+###+", "+++++"}},
        {"square closed", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, RGN_KIND_RECT, {"+++++", "+###+", "+###+", "+++++"}},
        {"diamond", {{2, 0}, {4, 2}, {2, 4}, {0, 2}}, RGN_KIND_POLYGON, {"..+..", ".+#+.", "+###+", ".+#+.", "..+.."}},
        // A dip in the top edge: the vertex row is split in two runs.
        {"notch",
         {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {0, 4}},
         RGN_KIND_POLYGON,
         {"+...+", "++.++", "+#+#+", "+###+", "+++++"}},
        // Lasso traces repeat points: the repeats change nothing.
        {"repeats",
         {{0, 0}, {4, 0}, {4, 0}, {4, 3}, {4, 3}, {4, 3}, {0, 3}},
         RGN_KIND_POLYGON,
         {"+++++", "+###+", "+###+", "+++++"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        region_ptr r(rgn_create_polygon(c.points.data(), LONG(c.points.size())));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, c.kind);
        rows_t seen;
        for (const std::string& row : picture(r.get())) {
            std::string line;
            for (char ch : row) line += ch == '#' ? '#' : ch == '.' ? '.' : '+';
            seen.push_back(line);
        }
        // The outline is drawn after the fill, so every sample shows.
        EXPECT_EQ(seen, c.inside);
        for (LONG i = 0; i < r->border_count; ++i) {
            DWORD cell;
            EXPECT_TRUE(rgn_get_cell(r.get(), r->x + r->border[i].x, r->y + r->border[i].y, &cell));
            rgn_border_values v;
            rgn_decode_border_cell(&v, cell);
            EXPECT_FALSE(std::isnan(v.value) || std::isnan(v.projection));
        }
    }
    // The same outline with and without its first point repeated at the end.
    const POINT open[3] = {{10, 10}, {30, 14}, {18, 30}}, closed[4] = {{10, 10}, {30, 14}, {18, 30}, {10, 10}};
    region_ptr a(rgn_create_polygon(open, 3)), b(rgn_create_polygon(closed, 4));
    EXPECT_TRUE(rgn_equal(a.get(), b.get()));
    EXPECT_EQ(a->kind, b->kind);
    const POINT tilted[4] = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    EXPECT_EQ(region_ptr(rgn_create_polygon(tilted, 4))->kind, RGN_KIND_POLYGON);
}

// The anti-aliased outlines, sample by sample: each shape's border list starts with the samples
// its outline draws first.
TEST(rgn_shape, anti_aliased_border_samples) {
    const float m = 1.0f / (2.0f * std::sqrt(20.0f)); // the edge (0, 0) - (4, 2)
    const float near = 0.0f, off = -4.0f * m;
    struct case_t {
        const char* name;
        std::function<rgn*()> build;
        std::vector<rgn_border_cell> head;
    };
    const DWORD f = RGN_CODE_FULL, fifth = coverage_code(0) + 51; // coverage 0.2 is byte 51
    const case_t cases[] = {
        {"edge",
         [] {
             rgn* r = rgn_create(5, 3, 0, 0);
             rgn_border_cal cal(r);
             rgn_edge_outline(0, 0, 4, 2, r, &cal);
             cal.commit();
             return r;
         },
         {{0, 0, edge_code(2, 1, 1, 8 * m, near)},
          {1, 1, edge_code(2, 1, 1, 8 * m, off)},
          {2, 1, edge_code(2, 1, 1, 8 * m, near)},
          {3, 2, edge_code(2, 1, 1, 8 * m, off)},
          {4, 2, edge_code(2, 1, 1, 8 * m, near)}}},
        {"steep edge upwards",
         [] {
             rgn* r = rgn_create(3, 3, 0, 0);
             rgn_border_cal cal(r);
             rgn_edge_outline(0, 2, 0, 0, r, &cal);
             cal.commit();
             return r;
         },
         {{0, 2, edge_code(3, 0, -1, -1.0f, 0)},
          {0, 1, edge_code(3, 0, -1, -1.0f, 0)},
          {0, 0, edge_code(3, 0, -1, -1.0f, 0)}}},
        // A zero-length edge has no direction: one full-coverage sample, never a NaN.
        {"zero-length edge",
         [] {
             rgn* r = rgn_create(3, 3, 0, 0);
             rgn_border_cal cal(r);
             rgn_edge_outline(1, 1, 1, 1, r, &cal);
             cal.commit();
             return r;
         },
         {{1, 1, f}}},
        // The axis points first (each pair of coinciding points pushed once), then the faint
        // samples one pixel inside; those one pixel outside fall off the array.
        {"circle",
         [] { return rgn_create_circle(10, 10, 5); },
         {{5, 10, f}, {10, 5, f}, {5, 0, f}, {0, 5, f}, {5, 10, f}, {5, 9, fifth}, {9, 5, fifth}, {5, 1, fifth}}},
        // The circle's samples scaled to the ellipse, in the circle's drawing order.
        {"scaled ellipse",
         [] { return rgn_create_ellipse(10, 10, 5, 4); },
         {{5, 8, f}, {10, 4, f}, {5, 0, f}, {0, 4, f}, {5, 8, f}, {5, 7, fifth}}},
        // The top-left corner arc comes first: of its axis points only the top one lies in
        // [90, 180) degrees; the faint ones outside fall off the array.
        {"rounded rectangle", [] { return rgn_create_round_rect(4, 10, 10, 8, 6); }, {{4, 0, f}, {4, 1, fifth}}},
        // The arc first, from 0 degrees counter-clockwise: of its axis points only the one on
        // the right lies in [0, 90), and the faint sample beyond it is kept by the margin.
        {"pie", [] { return rgn_create_pie(10, 10, 6, 0, 90); }, {{8, 8, f}, {9, 8, fifth}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        region_ptr r(c.build());
        ASSERT_NE(r, nullptr);
        ASSERT_GE(r->border_count, LONG(c.head.size()));
        for (size_t i = 0; i < c.head.size(); ++i) {
            EXPECT_EQ(r->border[i].x, c.head[i].x) << i;
            EXPECT_EQ(r->border[i].y, c.head[i].y) << i;
            EXPECT_EQ(r->border[i].code, c.head[i].code) << i << std::hex << " " << r->border[i].code;
        }
    }
    // The row-by-row ellipse grades its edge like a recomputed outline: its border list is its
    // border cells in row order, and its top and bottom points are full coverage.
    region_ptr general(rgn_create_ellipse_general(20, 20, 10, 4));
    EXPECT_TRUE(border_matches_cells(general.get()));
    DWORD top = 0;
    EXPECT_TRUE(rgn_get_cell(general.get(), 20, 16, &top));
    EXPECT_EQ(top, f);
    EXPECT_FALSE(rgn_get_cell(general.get(), 10, 16, nullptr));
    // Sample values read back: distance 0 on the line, 0.447 off it; projection 2 dx / 2 length.
    rgn_border_values v;
    rgn_decode_border_cell(&v, edge_code(2, 1, 1, 8 * m, off));
    EXPECT_NEAR(v.value, -0.447, 1.0 / 128);
    EXPECT_NEAR(v.projection, 0.894, 1.0 / 128);
}

// Every outline sample lies on a cell of the region, so drawing the outline never marks a pixel
// that painting through the region would leave alone; the shapes are as symmetric as they
// should be.
TEST(rgn_shape, outlines_lie_on_their_cells_and_shapes_are_symmetric) {
    struct case_t {
        const char* name;
        std::function<rgn*()> build;
        bool mirror_symmetric, flip_symmetric;
    };
    const case_t cases[] = {
        {"circle", [] { return rgn_create_circle(0, 0, 17); }, true, true},
        // A scaled ellipse copies its circle's cells forward and the last copy wins: its right
        // and bottom outline samples can land on an emptied cell, and a half cell falls to one
        // side. Its cells are checked one by one against that construction instead
        // (ellipses_hold_the_cells_of_their_construction).
        {"general ellipse", [] { return rgn_create_ellipse(0, 0, 30, 8); }, true, true},
        {"rounded rectangle", [] { return rgn_create_round_rect(7, 0, 0, 20, 12); }, true, true},
        // A sector is half-open, [start, start + sweep): not quite symmetric.
        {"pie", [] { return rgn_create_pie(0, 0, 20, 60, 60); }, false, false},
        {"polygon",
         [] {
             const POINT p[5] = {{0, 0}, {30, 4}, {22, 25}, {9, 14}, {2, 20}};
             return rgn_create_polygon(p, 5);
         },
         false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        region_ptr r(c.build());
        ASSERT_NE(r, nullptr);
        for (LONG i = 0; i < r->border_count; ++i)
            EXPECT_NE(r->cells[size_t(r->border[i].y) * r->width + r->border[i].x], 0u) << i;
        EXPECT_TRUE(!c.mirror_symmetric || symmetric_about(r.get(), 0, 0, true));
        EXPECT_TRUE(!c.flip_symmetric || symmetric_about(r.get(), 0, 0, false));
    }
}

// The ellipses' cells, built here from their definitions: a scaled ellipse is its circle's
// cells copied forward to (round(rx + rx/m (col - m)), round(ry + ry/m (row - m))) in row order,
// the last copy winning, and its border list the circle's samples at the same places; a general
// ellipse fills each row from round(cx - sqrt(q)) to round(cx + sqrt(q)) in document columns and
// marks its midpoint outline, and no other cell is fully inside.
TEST(rgn_shape, ellipses_hold_the_cells_of_their_construction) {
    auto nearest = [](double v) { return LONG(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
    struct scaled_case {
        LONG cx, cy, rx, ry;
    };
    const scaled_case scaled[] = {{30, 30, 10, 6}, {0, 0, 25, 15}, {7, -3, 9, 14}, {-40, 11, 5, 6}, {100, 50, 33, 20}};
    for (const scaled_case& c : scaled) {
        SCOPED_TRACE(testing::Message() << c.rx << "x" << c.ry << " at " << c.cx << "," << c.cy);
        const LONG m = std::max(c.rx, c.ry);
        region_ptr circle(rgn_create_circle(0, 0, m)), made(rgn_create_ellipse(c.cx, c.cy, c.rx, c.ry));
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->width, 2 * c.rx + 1);
        ASSERT_EQ(made->height, 2 * c.ry + 1);
        std::vector<DWORD> expected(size_t(made->width) * made->height, 0);
        auto to = [&](LONG r, LONG at) { return nearest(r + double(r) / m * (at - m)); };
        for (LONG row = 0; row < circle->height; ++row)
            for (LONG col = 0; col < circle->width; ++col) {
                const LONG x = to(c.rx, col), y = to(c.ry, row);
                if (x >= 0 && y >= 0 && x < made->width && y < made->height)
                    expected[size_t(y) * made->width + x] = circle->cells[size_t(row) * circle->width + col];
            }
        int differing = 0;
        for (size_t i = 0; i < expected.size(); ++i) differing += expected[i] != made->cells[i];
        EXPECT_EQ(differing, 0);
        LONG k = 0;
        for (LONG i = 0; i < circle->border_count; ++i) {
            const LONG x = to(c.rx, circle->border[i].x), y = to(c.ry, circle->border[i].y);
            if (x < 0 || y < 0 || x >= made->width || y >= made->height) continue;
            ASSERT_LT(k, made->border_count);
            EXPECT_EQ(made->border[k].x, x) << i;
            EXPECT_EQ(made->border[k].y, y) << i;
            EXPECT_EQ(made->border[k].code, circle->border[i].code) << i;
            ++k;
        }
        EXPECT_EQ(k, made->border_count);
    }
    struct general_case {
        LONG cx, cy, a, b;
    };
    const general_case general[] = {{20, 20, 10, 4}, {0, 0, 30, 8}, {7, 5, 21, 5}, {-13, 2, 3, 17}, {101, -9, 40, 9}};
    for (const general_case& c : general) {
        SCOPED_TRACE(testing::Message() << c.a << "x" << c.b << " at " << c.cx << "," << c.cy);
        region_ptr made(rgn_create_ellipse_general(c.cx, c.cy, c.a, c.b));
        ASSERT_NE(made, nullptr);
        std::vector<bool> held(size_t(made->width) * made->height, false);
        auto hold = [&](LONG x, LONG y) {
            x -= made->x, y -= made->y;
            if (x >= 0 && y >= 0 && x < made->width && y < made->height) held[size_t(y) * made->width + x] = true;
        };
        const double a2 = double(c.a) * c.a, b2 = double(c.b) * c.b;
        for (LONG y = c.cy - c.b; y <= c.cy + c.b; ++y) {
            const double k = y - c.cy, q = a2 * (1 - k * k / b2);
            if (q < 0) continue;
            for (LONG x = nearest(c.cx - std::sqrt(q)); x <= nearest(c.cx + std::sqrt(q)); ++x) hold(x, y);
        }
        std::vector<bool> outline(held.size(), false);
        auto mark = [&](LONG x, LONG y) {
            for (const LONG sx : {1, -1})
                for (const LONG sy : {1, -1}) {
                    const LONG px = c.cx + sx * x - made->x, py = c.cy + sy * y - made->y;
                    if (px >= 0 && py >= 0 && px < made->width && py < made->height)
                        outline[size_t(py) * made->width + px] = true;
                }
        };
        LONG x = 0, y = c.b;
        mark(0, c.b);
        double d1 = b2 + a2 * (0.25 - c.b);
        while (a2 * (y - 0.5) > b2 * (x + 1)) {
            const bool step_down = d1 >= 0;
            d1 += b2 * (2.0 * x + 3) + (step_down ? a2 * (2.0 - 2.0 * y) : 0.0);
            y -= step_down, x += 1;
            mark(x, y);
        }
        double d2 = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
        while (y > 0) {
            const bool step_out = d2 < 0;
            d2 += a2 * (3.0 - 2.0 * y) + (step_out ? b2 * (2.0 * x + 2) : 0.0);
            x += step_out, y -= 1;
            mark(x, y);
        }
        // The row spans are all held (inside, or graded edge cells), and no cell beyond them is
        // fully inside (the edge grading may add soft cells just outside the outline).
        int empty_in_span = 0, inside_beyond = 0;
        for (size_t i = 0; i < held.size(); ++i) {
            const DWORD cell = made->cells[i];
            empty_in_span += held[i] && cell == 0;
            inside_beyond += !held[i] && !outline[i] && cell == RGN_CELL_INSIDE;
        }
        EXPECT_EQ(empty_in_span, 0);
        EXPECT_EQ(inside_beyond, 0);
    }
}

// ImageMagick draws the same shapes anti-aliased; the coverage pictures agree closely.
// moxtool region fails clearly for a size the region cannot take, and writes nothing.
TEST(rgn_shape, moxtool_refuses_a_size_the_region_cannot_take) {
    using namespace image_test;
    temp_folder folder;
    const std::string out = folder.file("resized.png");
    std::string said;
    EXPECT_FALSE(shell(moxtool() + " region rect 10 30 20 26 --resize 1000000 1000000 '" + out + "' 2>&1", &said));
    EXPECT_NE(said.find("cannot take the size"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(shell(moxtool() + " region rect 10 30 20 26 --resize 30 10 '" + out + "' >/dev/null"));
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(rgn_shape, coverage_matches_imagemagick) {
    using namespace image_test;
    temp_folder folder;
    struct case_t {
        const char* name;
        const char* ours;
        const char* theirs;
    };
    const case_t cases[] = {
        {"ellipse", "ellipse 30 20 25 15 --canvas 64 44", "ellipse 30,20 25,15 0,360"},
        {"flat ellipse", "ellipse 30 20 26 8 --canvas 64 44", "ellipse 30,20 26,8 0,360"},
        {"circle", "circle 22 22 19 --canvas 46 46", "circle 22,22 41,22"},
        {"rounded rectangle", "roundrect 8 30 20 25 15 --canvas 64 44", "roundrectangle 5,5 55,35 8,8"},
        {"polygon", "polygon 5 5 55 10 40 40 10 30 --canvas 64 44", "polygon 5,5 55,10 40,40 10,30"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ours = folder.file(std::string(c.name) + ".ours.png");
        const std::string theirs = folder.file(std::string(c.name) + ".png");
        std::string size;
        ASSERT_TRUE(shell(moxtool() + " region " + c.ours + " '" + ours + "' >/dev/null"));
        ASSERT_TRUE(shell("identify -format '%wx%h' '" + ours + "'", &size));
        ASSERT_TRUE(shell("convert -size " + size + " xc:black -fill white -stroke none -draw '" + c.theirs +
                          "' -colorspace gray '" + theirs + "'"));
        const double mae = magick_mae(ours, theirs);
        EXPECT_GE(mae, 0.0);
        EXPECT_LT(mae, 0.03);
    }
}

} // namespace
