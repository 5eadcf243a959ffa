// The bitmap-tip engine: tip files and their checks, spacing, pressure and erasing.
#include "paint/tips/tip_brush.h"

#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

namespace {

// Loads square tips from grey BMP files, written on the spot or taken from the stock tree, and
// strokes with them. Loading sets size, spacing and coverage; begin then sets the start, and each
// segment walks on from there and reports the rectangle it touched. These strokes have no end
// call: the next begin simply starts a new one. The owner frees the brush at the end of its scope.
struct tip_owner {
    ~tip_owner() { tip_brush_free(&brush); }
    tip_brush brush{};
};

TEST(TipBrush, TipFilesAreCheckedBeforeUse) {
    temp_folder folder;
    tip_owner o;
    EXPECT_FALSE(tip_brush_load(&o.brush, folder.file("missing.bmp").c_str()));
    // Shorter than wide: the tip is not all there.
    write_grey_bmp(folder.file("short.bmp"), 8, 7, [](int, int) { return 255; });
    EXPECT_FALSE(tip_brush_load(&o.brush, folder.file("short.bmp").c_str()));
    EXPECT_FALSE(o.brush.loaded);
    // A colour picture.
    dib* colour = dib_create(8, 8, true, 0);
    dib_save_bmp(folder.file("colour.bmp").c_str(), colour);
    dib_free(colour);
    EXPECT_FALSE(tip_brush_load(&o.brush, folder.file("colour.bmp").c_str()));
    // Not a picture at all.
    write_file(folder.file("text.bmp"), "BM not really");
    EXPECT_FALSE(tip_brush_load(&o.brush, folder.file("text.bmp").c_str()));
    // Taller than wide is fine: the top rows are the tip, read top-down.
    write_grey_bmp(folder.file("tall.bmp"), 4, 6, [](int x, int y) { return 10 * y + x; });
    // The same brush takes a good tip after four refusals, so a failed load must leave it fit for
    // another.
    ASSERT_TRUE(tip_brush_load(&o.brush, folder.file("tall.bmp").c_str()));
    EXPECT_EQ(o.brush.size, 4);
    // Index 2 x 4 + 3 is row 2, column 3, where the picture holds 10 x 2 + 3 = 23. Read bottom-up,
    // the same place would give 33.
    EXPECT_EQ(o.brush.coverage[2 * 4 + 3], 23);
    // For a tip of 4 the rule 2/size would give 0.5, so this is the upper cap; a step is then (4 -
    // 1) x 0.1 = 0.3 px.
    EXPECT_DOUBLE_EQ(o.brush.spacing, 0.1);
    // A tip of 30 steps 29 x 2/30 ~ 1.93 px.
    write_grey_bmp(folder.file("thirty.bmp"), 30, 30, [](int, int) { return 255; });
    ASSERT_TRUE(tip_brush_load(&o.brush, folder.file("thirty.bmp").c_str()));
    EXPECT_NEAR((o.brush.size - 1) * o.brush.spacing, 1.9333, 1e-3);
}

// For a size of 1 the step (size - 1) x spacing is 0, so the walk ends only if the engine moves on
// by some smallest step.
TEST(TipBrush, AOnePixelTipFinishesItsWalk) {
    temp_folder folder;
    write_grey_bmp(folder.file("one.bmp"), 1, 1, [](int, int) { return 255; });
    tip_owner o;
    ASSERT_TRUE(tip_brush_load(&o.brush, folder.file("one.bmp").c_str()));
    test_layer l(50, 10);
    ASSERT_TRUE(tip_brush_begin(&o.brush, 5, 5, 1, 0));
    RECT d;
    ASSERT_TRUE(tip_brush_segment(l.layer, nullptr, &o.brush, 45, 5, 0, 1, 1, 0, nullptr, &d));
    // A walk of 40 px paints 40 pixels and not 41, because no dab lands on the end point itself.
    EXPECT_EQ(l.painted(), 40);
    EXPECT_EQ(l.r(20, 5), 0);
}

TEST(TipBrush, NoPressurePaintsATenthOfTheCoverage) {
    temp_folder folder;
    write_grey_bmp(folder.file("ten.bmp"), 10, 10, [](int, int) { return 255; });
    tip_owner o;
    ASSERT_TRUE(tip_brush_load(&o.brush, folder.file("ten.bmp").c_str()));
    test_layer l(30, 30);
    // Pressure 0 in mode 1 scales full coverage to a tenth: 255 x 0.1 is cut to 25, and black over
    // white leaves 255 - 25 = 230.
    ASSERT_TRUE(tip_brush_begin(&o.brush, 15, 15, 0, 1));
    RECT d;
    // Shorter than a step (0.9): one dab.
    ASSERT_TRUE(tip_brush_segment(l.layer, nullptr, &o.brush, 15.5, 15, 0, 1, 0, 1, nullptr, &d));
    EXPECT_EQ(l.r(15, 15), 230); // coverage 25 of 255 over white
    // A tip of 10 centred on 15 covers about 10 to 20, so the reported rectangle keeps a margin on
    // both sides.
    EXPECT_EQ(d.left, 9);
    EXPECT_EQ(d.right, 22);
}

TEST(TipBrush, ThePatternAndTheEraserEnd) {
    temp_folder folder;
    write_grey_bmp(folder.file("tip.bmp"), 6, 6, [](int, int) { return 255; });
    tip_owner o;
    ASSERT_TRUE(tip_brush_load(&o.brush, folder.file("tip.bmp").c_str()));
    dib* pattern = dib_create(2, 1, true, RGB(0, 200, 0));
    // Column 0 stays green and column 1 turns blue. The pattern repeats by layer position, so even
    // x shows green and odd x blue, whichever dab paints there, and the red pen colour is not
    // used.
    dib_blend_pixel(RGB(0, 0, 200), 1, 0, pattern, 1.0f, false);
    test_layer l(40, 20);
    ASSERT_TRUE(tip_brush_begin(&o.brush, 5, 10, 1, 0));
    RECT d;
    tip_brush_segment(l.layer, pattern, &o.brush, 35, 10, RGB(255, 0, 0), 1, 1, 0, nullptr, &d);
    EXPECT_EQ(l.g(20, 10), 200);
    EXPECT_EQ(l.b(21, 10), 200);
    dib_free(pattern);
    // The eraser end takes paint away from a transparent layer instead of laying white.
    test_layer a(40, 20, true);
    layer_bitmap_fill_colour(a.layer, 0, 0, 0, 1.0f, 0, 0);
    // The flag can be switched on a loaded brush between strokes, without loading the tip again.
    o.brush.erasing = 1;
    ASSERT_TRUE(tip_brush_begin(&o.brush, 5, 10, 1, 0));
    tip_brush_segment(a.layer, nullptr, &o.brush, 35, 10, RGB(255, 255, 255), 1, 1, 0, nullptr, &d);
    // Full coverage at opacity 1 removes all the alpha, even though the pen colour is white.
    EXPECT_EQ(a.a(20, 10), 0);
    EXPECT_EQ(a.a(20, 1), 255);
}

TEST(TipBrush, EveryStockTipLoads) {
    for (int set = 0; set < 13; ++set)
        for (int step = 0; step < 20; ++step) {
            tip_owner o;
            ASSERT_TRUE(tip_brush_load(&o.brush, stock_cust_file(set, step).c_str())) << set << " " << step;
            int sum = 0;
            for (int i = 0; i < o.brush.size * o.brush.size; ++i) sum += o.brush.coverage[i];
            // The sum must exceed one full pixel's worth of coverage, so a tip that loads but is
            // blank fails too.
            EXPECT_GT(sum, 255) << set << " " << step;
        }
}

} // namespace
