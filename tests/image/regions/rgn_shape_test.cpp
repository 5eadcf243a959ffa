#include "image/dib_geometry.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"
#include "image/regions/rgn_transform.h"
#include "tests/image/image_oracle.h"
#include "tests/image/regions/region_picture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cmath>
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
        {"square anticlockwise", {{0, 0}, {0, 3}, {4, 3}, {4, 0}}, RGN_KIND_RECT,
         {"+++++", "+###+", "+###+", "+++++"}},
        {"square closed", {{0, 0}, {4, 0}, {4, 3}, {0, 3}, {0, 0}}, RGN_KIND_RECT,
         {"+++++", "+###+", "+###+", "+++++"}},
        {"diamond", {{2, 0}, {4, 2}, {2, 4}, {0, 2}}, RGN_KIND_POLYGON, {"..+..", ".+#+.", "+###+", ".+#+.", "..+.."}},
        // A dip in the top edge: the vertex row is split in two runs.
        {"notch", {{0, 0}, {2, 2}, {4, 0}, {4, 4}, {0, 4}}, RGN_KIND_POLYGON,
         {"+...+", "++.++", "+#+#+", "+###+", "+++++"}},
        // Lasso traces repeat points: the repeats change nothing.
        {"repeats", {{0, 0}, {4, 0}, {4, 0}, {4, 3}, {4, 3}, {4, 3}, {0, 3}}, RGN_KIND_POLYGON,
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
        {"edge", [] {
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
        {"steep edge upwards", [] {
             rgn* r = rgn_create(3, 3, 0, 0);
             rgn_border_cal cal(r);
             rgn_edge_outline(0, 2, 0, 0, r, &cal);
             cal.commit();
             return r;
         },
         {{0, 2, edge_code(3, 0, -1, -1.0f, 0)}, {0, 1, edge_code(3, 0, -1, -1.0f, 0)},
          {0, 0, edge_code(3, 0, -1, -1.0f, 0)}}},
        // A zero-length edge has no direction: one full-coverage sample, never a NaN.
        {"zero-length edge", [] {
             rgn* r = rgn_create(3, 3, 0, 0);
             rgn_border_cal cal(r);
             rgn_edge_outline(1, 1, 1, 1, r, &cal);
             cal.commit();
             return r;
         },
         {{1, 1, f}}},
        // The axis points first (each pair of coinciding points pushed once), then the faint
        // samples one pixel inside; those one pixel outside fall off the array.
        {"circle", [] { return rgn_create_circle(10, 10, 5); },
         {{5, 10, f}, {10, 5, f}, {5, 0, f}, {0, 5, f}, {5, 10, f}, {5, 9, fifth}, {9, 5, fifth}, {5, 1, fifth}}},
        // The circle's samples scaled to the ellipse, in the circle's drawing order.
        {"scaled ellipse", [] { return rgn_create_ellipse(10, 10, 5, 4); },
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
        {"scaled ellipse", [] { return rgn_create_ellipse(0, 0, 25, 15); }, true, true},
        {"scaled tall ellipse", [] { return rgn_create_ellipse(0, 0, 9, 14); }, true, true},
        {"general ellipse", [] { return rgn_create_ellipse(0, 0, 30, 8); }, true, true},
        {"rounded rectangle", [] { return rgn_create_round_rect(7, 0, 0, 20, 12); }, true, true},
        // A sector is half-open, [start, start + sweep): not quite symmetric.
        {"pie", [] { return rgn_create_pie(0, 0, 20, 60, 60); }, false, false},
        {"polygon", [] {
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
