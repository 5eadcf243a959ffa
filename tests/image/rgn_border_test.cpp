/*
 * Checks how a region's soft edge is packed into 32-bit cell codes, gathered into a list, painted
 * and recomputed. One code format links the tests: cells hold zero outside, a single reserved
 * value inside, and otherwise a packed code that the drawing code blends from. The border list
 * repeats the coded cells with their positions, so it has to be built from the cells before a
 * region's border can be drawn, mirrored, flipped or shifted.
 */
#include "image/regions/rgn_border.h"

#include "image/regions/rgn_outline.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace {

TEST(rgn_border, codes_round_trip) {
    struct case_t {
        rgn_border_values in;
        DWORD code;
    };
    // The top byte is 0x20 plus the kind. Kind 1 stores value x 255 in the low byte, truncated:
    // 0.5 gives 127, or 0x7F. The other kinds store step + 1 in one nibble per axis, then
    // projection and value as (v + 1) x 128 capped at 255: steps -1 and 1 give 0x02, and a value
    // of 0.5 gives 192, or 0xC0.
    const case_t cases[] = {
        {{1, 0, 0, 0, 0, 0, 1.0f}, 0x210000FF},
        {{1, 0, 0, 0, 0, 0, 0.5f}, 0x2100007F},
        {{2, 1, 0, 1.0f, 0, 0, 0.0f}, 0x2221FF80},
        {{3, -1, 1, -1.0f, 0, 0, 0.5f}, 0x230200C0},
    };
    for (const case_t& c : cases) {
        DWORD code = rgn_encode_border_cell(c.in);
        EXPECT_EQ(code, c.code);
        // A cell holds either a code or the inside marker, so the two must never coincide.
        EXPECT_NE(code, RGN_CELL_INSIDE);
        rgn_border_values out;
        rgn_decode_border_cell(&out, code);
        EXPECT_EQ(out.kind, c.in.kind);
        EXPECT_NEAR(out.value, c.in.value, 1.0 / 128);
        if (c.in.kind >= 2) {
            EXPECT_EQ(out.step_x, c.in.step_x);
            EXPECT_EQ(out.step_y, c.in.step_y);
            EXPECT_NEAR(out.projection, c.in.projection, 1.0 / 128);
        }
    }
    rgn_border_values edge;
    // A projection of 1.0 would need 256 and is capped at 255, so it decodes to about 0.992,
    // exactly the 1/128 tolerance used above.
    rgn_decode_border_cell(&edge, 0x2221FF80);
    EXPECT_FLOAT_EQ(edge.projection, 255.0f / 128 - 1);
    EXPECT_FLOAT_EQ(rgn_cone(1.5f), 0.0f);
    EXPECT_NEAR(rgn_cone(-1.0f), 0.29289, 1e-5);
}

TEST(rgn_border, collector) {
    // Arguments are width, height, then origin: push takes cells relative to (100, 200), push_at
    // takes absolute positions.
    rgn* r = rgn_create(10, 10, 100, 200);
    rgn_border_cal cal(r);
    cal.push(1, 1, 0x21000001);
    cal.push(1, 1, 0x21000002); // same position again: the first code stays
    cal.push(2, 1, 0x21000003);
    cal.push(1, 1, 0x21000004);  // again after another position: kept
    cal.push(10, 0, 0x21000005); // outside the array
    cal.push_at(105, 209, 0x21000006);
    // x becomes 99 - 100 = -1, outside the array, so the count stays at four.
    cal.push_at(99, 200, 0x21000007);
    ASSERT_EQ(cal.count, 4);
    EXPECT_EQ(cal.items[0].code, 0x21000001u);
    EXPECT_EQ(cal.items[3].x, 5);
    EXPECT_EQ(cal.items[3].y, 9);
    cal.commit();
    EXPECT_EQ(r->border_count, 4);
    // Consecutive positions always differ, so none is dropped as a repeat and the list must grow
    // beyond 4096 entries.
    for (int i = 0; i < 5000; ++i) cal.push(i % 10, (i / 10) % 10, RGN_CODE_FULL);
    EXPECT_EQ(cal.capacity % 4096, 0);
    cal.reset(nullptr);
    cal.push(0, 0, RGN_CODE_FULL); // no target: ignored
    EXPECT_EQ(cal.count, 0);
    rgn_free(r);
}

TEST(rgn_border, splats) {
    dib* d = dib_create(6, 6, true, RGB(255, 255, 255));
    // Inside, or codes ignored: exactly one pixel.
    rgn_splat_cell(d, 2, 2, RGB(0, 0, 0), 1.0f, false, nullptr, RGN_CELL_INSIDE, true);
    rgn_splat_cell(d, 4, 4, RGB(0, 0, 0), 1.0f, false, nullptr, 0x2221FF40, false);
    int changed = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) changed += dib_get_pixel(d, x, y) != RGB(255, 255, 255);
    EXPECT_EQ(changed, 2);

    // A neighbour fully inside the selection is damped to 0.2 at half opacity.
    rgn* sel = rgn_create(6, 6, 0, 0);
    for (int i = 0; i < 36; ++i) sel->cells[i] = RGN_CELL_INSIDE;
    dib* e = dib_create(6, 6, true, RGB(255, 255, 255));
    rgn_border_values v{2, 1, 1, 0.0f, 0, 0, 0.5f};
    DWORD code = rgn_encode_border_cell(v);
    rgn_splat_cell(e, 2, 2, RGB(0, 0, 0), 0.5f, false, sel, code, true);
    // Half opacity over white gives 255 - 127.5, truncated to 127.
    EXPECT_EQ(dib_get_pixel(e, 2, 2), RGB(127, 127, 127));
    BYTE below = BYTE(dib_get_pixel(e, 2, 3));
    float weight = rgn_cone(0.0f - 0.5f) * 0.1f; // projection - s, times 0.5 x 0.2
    EXPECT_EQ(below, BYTE(255 + weight * (0 - 255)));

    // Drawing a region's border paints its cells only; an empty list paints nothing.
    dib* f = dib_create(6, 6, true, RGB(255, 255, 255));
    rgn_draw_border(f, sel, RGB(0, 0, 0), 1.0f, false);
    EXPECT_EQ(dib_get_pixel(f, 0, 0), RGB(255, 255, 255));
    rgn_recompute_outline(sel);
    rgn_draw_border(f, sel, RGB(0, 0, 0), 1.0f, false);
    EXPECT_EQ(dib_get_pixel(f, 0, 0), RGB(0, 0, 0)); // ring cells carry full coverage
    EXPECT_EQ(dib_get_pixel(f, 3, 3), RGB(255, 255, 255));
    for (dib* x : {d, e, f}) dib_free(x);
    rgn_free(sel);

    // 51 / 255 is 0.2. The lookup must still answer once the table has been freed.
    EXPECT_EQ(opacity_table_init(), 1);
    EXPECT_FLOAT_EQ(opacity_of(51), 0.2f);
    opacity_table_free();
    EXPECT_FLOAT_EQ(opacity_of(255), 1.0f);
}

// Coverage byte of a cell after recomputation: 255 for inside, 0 outside.
int coverage_at(const rgn* r, int x, int y) {
    DWORD c = r->cells[y * r->width + x];
    // 256 does not fit in the code's low byte, so inside stays distinct from a border cell with
    // full coverage of 255.
    if (c == RGN_CELL_INSIDE) return 256;
    if (c == 0) return 0;
    EXPECT_EQ(c >> 24, 0x21u);
    return int(c & 0xFF);
}

TEST(rgn_outline, recomputation) {
    struct case_t {
        int size;
        std::vector<std::pair<int, int>> set;
        std::vector<std::tuple<int, int, int>> expected; // x, y, coverage (256 inside)
    };
    // Coverage is the share of set cells in the 3 x 3 block around a cell, times 255 and
    // truncated: one gives 28, four give 113, six give 170, and nine make the cell inside. A set
    // cell on the array's edge gets 255 instead of its share.
    const case_t cases[] = {
        {3, {{1, 1}}, {{0, 0, 28}, {1, 1, 28}, {2, 2, 28}, {1, 0, 28}}},
        {5,
         {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}},
         {{2, 2, 256}, {1, 2, 170}, {1, 1, 113}, {0, 2, 85}, {0, 0, 28}}},
        {4, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{0, 0, 255}}}, // a set ring cell: full coverage code
    };
    for (const case_t& c : cases) {
        rgn* r = rgn_create(c.size, c.size, 0, 0);
        r->kind = RGN_KIND_ELLIPSE;
        // The low byte here is only 0x12, yet the cell counts as fully set: recomputation ignores
        // earlier coverage.
        for (auto [x, y] : c.set) r->cells[y * c.size + x] = 0x2100FF12;
        rgn_recompute_outline(r);
        for (auto [x, y, cov] : c.expected) EXPECT_EQ(coverage_at(r, x, y), cov) << c.size << ": " << x << "," << y;
        EXPECT_EQ(r->kind, RGN_KIND_FREE);
        int listed = 0;
        for (int i = 0; i < c.size * c.size; ++i) listed += r->cells[i] != 0 && r->cells[i] != RGN_CELL_INSIDE;
        EXPECT_EQ(r->border_count, listed);
        // The strict comparison also rules out a cell being listed twice.
        for (LONG i = 1; i < r->border_count; ++i) // row-major order
            EXPECT_LT(r->border[i - 1].y * c.size + r->border[i - 1].x, r->border[i].y * c.size + r->border[i].x);
        rgn_free(r);
    }
    rgn* empty = rgn_create(4, 4, 0, 0);
    rgn_recompute_outline(empty);
    EXPECT_EQ(empty->border_count, 0);
    EXPECT_EQ(rgn_free_if_empty(empty), nullptr);

    rgn* moved = rgn_create(5, 4, 0, 0);
    moved->cells[0] = RGN_CODE_FULL;
    rgn_build_border(moved);
    rgn_mirror_border(moved);
    EXPECT_EQ(moved->border[0].x, 4);
    rgn_flip_border(moved);
    EXPECT_EQ(moved->border[0].y, 3);
    // Shifted positions are clamped to the array: 4 + 10 stays at column 4 and 3 - 10 stops at row
    // 0.
    rgn_shift_border(moved, 10, -10);
    EXPECT_EQ(moved->border[0].x, 4);
    EXPECT_EQ(moved->border[0].y, 0);
    rgn_free(moved);
}

} // namespace
