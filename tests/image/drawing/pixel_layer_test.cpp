/*
 * Checks painting and erasing at two levels: one pixel with optional alpha, and one selection
 * cell, whose code may spread the stroke over neighbouring pixels. Table rows give a starting
 * state and the expected result; each row gets fresh pixels or a fresh picture, so rows do not
 * affect one another. The cell calls report what they touched in a change list, which is compared
 * with the table and then with the picture itself. The last test instead keeps one picture and
 * alpha plane throughout, so its steps depend on their order.
 */
#include "image/pixel_layer.h"

#include "image/regions/rgn_border.h"
#include "tests/image/drawing/picture_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drawing_test;

namespace {

// One row: the pixel before, the opacity applied and the pixel expected after. With has_alpha
// false the call gets a null alpha pointer, and the expected alpha is 255.
struct rgba_case {
    const char* name;
    bool has_alpha;
    pixel_rgba before;
    float opacity;
    pixel_rgba after;
};

TEST(pixel_layer, painting_and_erasing_single_pixels) {
    // Painting white, or erasing, over one pixel.
    const rgba_case paint_cases[] = {
        {"opaque over transparent", true, {0, 0, 0, 0}, 1.0f, {255, 255, 255, 255}},
        {"half over transparent: the pure colour", true, {10, 20, 30, 0}, 0.5f, {255, 255, 255, 127}},
        {"nothing over transparent changes nothing", true, {10, 20, 30, 0}, 0.0f, {10, 20, 30, 0}},
        {"half over opaque mixes half and half", true, {0, 100, 200, 255}, 0.5f, {127, 177, 227, 255}},
        {"half over a half-transparent pixel", true, {0, 0, 0, 128}, 0.5f, {169, 169, 169, 191}},
        {"without alpha: a linear blend", false, {0, 100, 200, 255}, 0.25f, {63, 138, 213, 255}},
    };
    // Results are truncated, not rounded. Half over a half-transparent pixel: alpha is 0.5 +
    // 128/255 x 0.5 = 0.751, stored as 191, and the colour is 255 x 0.5 / 0.751 = 169.8, stored as
    // 169.
    for (const rgba_case& c : paint_cases) {
        SCOPED_TRACE(c.name);
        // Bytes lie in blue, green, red order, so red is pixel[2].
        BYTE pixel[3] = {c.before.b, c.before.g, c.before.r}, alpha = c.before.a;
        pixel_rgba out{};
        pixel_paint_over(pixel, c.has_alpha ? &alpha : nullptr, 255, 255, 255, c.opacity, &out);
        EXPECT_EQ((std::vector<int>{out.r, out.g, out.b, out.a}),
                  (std::vector<int>{c.after.r, c.after.g, c.after.b, c.after.a}));
        // The result goes to the pixel in place as well as to out.
        EXPECT_EQ(pixel[2], c.after.r);
    }
    const rgba_case erase_cases[] = {
        {"0.3 off opaque", true, {10, 20, 30, 255}, 0.3f, {10, 20, 30, 178}},
        {"all of it", true, {10, 20, 30, 255}, 1.0f, {255, 255, 255, 0}},
        {"more than there is", true, {10, 20, 30, 51}, 0.5f, {255, 255, 255, 0}},
        {"already transparent", true, {10, 20, 30, 0}, 0.5f, {10, 20, 30, 0}},
        {"without alpha: towards white", false, {0, 0, 0, 255}, 0.5f, {127, 127, 127, 255}},
    };
    // Erasing subtracts opacity from alpha: 1 - 0.3 leaves 178. Alpha 51 is 0.2, less than the 0.5
    // asked for, so it stops at 0 and the colour becomes white; a pixel already at 0 keeps its
    // colour.
    for (const rgba_case& c : erase_cases) {
        SCOPED_TRACE(c.name);
        BYTE pixel[3] = {c.before.b, c.before.g, c.before.r}, alpha = c.before.a;
        pixel_rgba out{};
        pixel_erase_partial(c.has_alpha ? &alpha : nullptr, &out, pixel, c.opacity);
        EXPECT_EQ((std::vector<int>{out.r, out.g, out.b, out.a}),
                  (std::vector<int>{c.after.r, c.after.g, c.after.b, c.after.a}));
    }
    BYTE pixel[3] = {1, 2, 3}, alpha = 9;
    pixel_rgba out{};
    // Setting replaces instead of blending: the old alpha 9 has no part in the 127.
    pixel_set_rgba(pixel, &alpha, 40, 50, 60, 0.5f, &out);
    EXPECT_EQ((std::vector<int>{out.r, out.g, out.b, out.a}), (std::vector<int>{40, 50, 60, 127}));
    EXPECT_EQ(pixel_read_rgba(&out, nullptr, nullptr), 0);

    // Whole pictures: (x, y) outside gives 0; an alpha plane smaller than the image is used only
    // where it reaches.
    dib* image = dib_create(4, 3, true, 0x000000);
    dib* small_alpha = dib_create(2, 3, false, 0);
    // The picture is 4 wide, so x = 4 is the first column outside.
    EXPECT_EQ(pixel_paint_over_at(&out, image, small_alpha, 4, 0, 255, 0, 0, 1.0f), 0);
    EXPECT_EQ(pixel_paint_over_at(&out, image, small_alpha, 1, 0, 255, 0, 0, 0.5f), 1);
    EXPECT_EQ(out.a, 127);
    // Column 3 lies beyond the 2-wide alpha plane, so the pixel counts as opaque: red mixes with
    // black to 127 and alpha stays 255.
    EXPECT_EQ(pixel_paint_over_at(&out, image, small_alpha, 3, 0, 255, 0, 0, 0.5f), 1);
    EXPECT_EQ(out.a, 255);
    EXPECT_EQ(out.r, 127);
    // Where alpha reaches, erasing clears it and reports white; the 9, 9, 9 passed in is not used.
    EXPECT_EQ(pixel_erase_at(image, small_alpha, 1, 0, 9, 9, 9, &out), 1);
    EXPECT_EQ((std::vector<int>{out.r, out.a}), (std::vector<int>{255, 0}));
    // Without alpha there is nothing to clear, so the given colour replaces the pixel.
    EXPECT_EQ(pixel_erase_at(image, nullptr, 2, 2, 9, 8, 7, &out), 1);
    EXPECT_EQ((std::vector<int>{out.r, out.g, out.b, out.a}), (std::vector<int>{9, 8, 7, 255}));
    EXPECT_EQ(pixel_erase_at(image, nullptr, -1, 2, 9, 8, 7, &out), 0);
    dib_free(small_alpha);
    dib_free(image);
}

// Adds the two fractions to an all-zero border cell, fx in the low bits and fy eight bits higher.
DWORD kind0(float fx, float fy) {
    return rgn_encode_border_cell(rgn_border_values{0, 0, 0, 0, 0, 0, 0}) | rgn_signed_to_code(fx) |
           DWORD(rgn_signed_to_code(fy)) << 8;
}

DWORD edge(LONG kind, LONG sx, LONG sy, float projection, float distance) {
    return rgn_encode_border_cell(rgn_border_values{kind, sx, sy, projection, 0, 0, distance});
}

// One cell painted white over black at (2, 2) of a 5 x 5 opaque picture; the selection is a
// fully inside block covering columns 3 and 4.
TEST(pixel_layer, painting_through_cells) {
    struct case_t {
        const char* name;
        DWORD cell;
        bool clipped;
        float opacity;
        std::vector<std::vector<int>> changes; // x, y, red after
        int result;
    };
    // 63.75, which the table's int() cuts to 63.
    const float quarter = 255 * 0.25f;
    const case_t cases[] = {
        {"outside", 0, false, 1.0f, {}, 0},
        {"inside", RGN_CELL_INSIDE, false, 0.5f, {{2, 2, 127}}, 1},
        // Sub-pixel pair with both fractions 0.5: four pixels at a quarter each.
        {"kind 0",
         kind0(0.5f, 0.5f),
         false,
         1.0f,
         {{2, 2, int(quarter)}, {3, 2, int(quarter)}, {2, 3, int(quarter)}, {3, 3, int(quarter)}},
         1},
        {"coverage", RGN_CODE_FULL - 127, false, 1.0f, {{2, 2, 128}}, 1},
        // A horizontal edge sample on the line: the cell and its two neighbours above and below.
        {"edge sample", edge(2, 1, 1, 0.0f, 0.0f), false, 1.0f, {{2, 2, 255}, {2, 3, 255}, {2, 1, 255}}, 1},
        // Clipped at half opacity: the neighbour inside the selection gets 0.2 of the weight.
        {"kind 0 clipped", kind0(0.5f, 0.0f), true, 0.5f, {{2, 2, 127}, {3, 2, int(255 * 0.1f * 0.5f)}}, 1},
        {"kind 0 clipped at full opacity", kind0(0.5f, 0.0f), true, 1.0f, {{2, 2, 255}, {3, 2, 127}}, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        dib* image = dib_create(5, 5, true, 0x000000);
        // Two columns by five rows starting at x = 3, hence ten cells. The painted cell at x = 2
        // is just outside it, and its right neighbour is inside.
        rgn* selection = rgn_create(2, 5, 3, 0);
        for (LONG i = 0; i < 10; ++i) selection->cells[i] = RGN_CELL_INSIDE;
        pixel_change_list changes{};
        // A stale count shows that the call resets the list itself, even for an outside cell that
        // changes nothing.
        changes.count = 99;
        int result = c.clipped ? pixel_paint_cell_clipped(c.cell, image, nullptr, 2, 2, 255, 255, 255, c.opacity,
                                                          selection, &changes)
                               : pixel_paint_cell(c.cell, &changes, image, nullptr, 2, 2, 255, 255, 255, c.opacity);
        EXPECT_EQ(result, c.result);
        std::vector<std::vector<int>> seen;
        for (LONG i = 0; i < changes.count; ++i)
            seen.push_back({int(changes.entries[i].x), int(changes.entries[i].y), int(changes.entries[i].value.r)});
        // The order of entries counts too: the cell itself comes first, then its neighbours.
        EXPECT_EQ(seen, c.changes);
        for (const auto& e : c.changes) EXPECT_EQ(red(pixel(image, e[0], e[1])), e[2]);
        // EXPECT failures do not leave the test, so these frees are still reached; an ASSERT above
        // would skip them.
        rgn_free(selection);
        dib_free(image);
    }
}

// A border code needs the selection it came from; without one nothing is painted or erased.
TEST(pixel_layer, border_codes_without_a_selection_do_nothing) {
    dib* image = dib_create(3, 3, true, 0x000000);
    dib* alpha = dib_create(3, 3, false, 255);
    pixel_change_list changes{};
    EXPECT_EQ(pixel_paint_cell_clipped(RGN_CODE_FULL, image, alpha, 1, 1, 255, 255, 255, 1.0f, nullptr, &changes), 0);
    EXPECT_EQ(pixel_erase_cell(RGN_CODE_FULL, &changes, image, alpha, 1, 1, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(pixel(image, 1, 1), 0u);
    // An inside cell needs no selection.
    EXPECT_EQ(pixel_erase_cell(RGN_CELL_INSIDE, &changes, image, alpha, 1, 1, 0, 0, 0, nullptr), 1);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(*dib_pixel_ptr(alpha, 1, 1), 0);
    // An edge sample off the line erases its two neighbours as well, in full.
    rgn* selection = rgn_create(3, 3, 0, 0);
    // Kind 3 spreads left and right, where kind 2 above spread up and down, so (1, 0) keeps its
    // alpha.
    EXPECT_EQ(pixel_erase_cell(edge(3, 1, 1, 0.5f, 0.3f), &changes, image, alpha, 1, 1, 0, 0, 0, selection), 1);
    EXPECT_EQ(changes.count, 2); // (1, 1) was already erased: it does not change again
    EXPECT_EQ(*dib_pixel_ptr(alpha, 2, 1), 0);
    EXPECT_EQ(*dib_pixel_ptr(alpha, 0, 1), 0);
    EXPECT_EQ(*dib_pixel_ptr(alpha, 1, 0), 255);
    rgn_free(selection);
    dib_free(alpha);
    dib_free(image);
}

} // namespace
