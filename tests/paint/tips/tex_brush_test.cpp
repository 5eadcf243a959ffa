// The textured-tip engine: walking, the blend rules, paper, erasing and failed stroke buffers.
#include "paint/tips/tex_brush.h"

#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"
#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

namespace {

// Paints short strokes with the textured-tip engine on small layers in memory and judges them by
// the pixels left behind. A stroke runs as init, begin at a point, segments that each walk on from
// the last point, then end. The brush keeps position, pressure mode and stroke state between those
// calls, so a segment without an open stroke is refused. The owner frees the brush when the test
// leaves its scope, also when an ASSERT returns early or init has failed.
struct brush_owner {
    ~brush_owner() { tex_brush_free(&brush); }
    tex_brush brush{};
};

constexpr COLORREF black = 0x000000;

// A straight stroke of one kind at full pressure from (x0, y) to (x1, y).
void line(tex_brush* b, layer_bitmap* layer, double x0, double x1, double y, COLORREF colour, double opacity = 1,
          const dib* paper = nullptr) {
    // A failed ASSERT returns from this helper only; the calling test goes on and meets an
    // unpainted layer in its own checks.
    ASSERT_TRUE(tex_brush_begin(b, layer, x0, y, 1, 0));
    RECT d;
    // The 1 and 0 after the opacity are pressure and pressure mode. The mode has to match the one
    // given to begin, or the segment is refused.
    EXPECT_TRUE(tex_brush_segment(layer, b, x1, y, colour, opacity, 1, 0, nullptr, paper, nullptr, &d));
    tex_brush_end(b);
}

TEST(TexBrush, EveryKindPaintsAStroke) {
    for (int kind = TEX_KIND_FIRST; kind <= TEX_KIND_LAST; ++kind) {
        brush_owner o;
        ASSERT_TRUE(tex_brush_init(kind, &o.brush, 0, 8, stock_tip_folder().c_str())) << kind;
        test_layer l(80, 40);
        line(&o.brush, l.layer, 10, 70, 20, 0x2040C0);
        // The walk is 60 px long, from 10 to 70, so a kind passes only if it marks more than one
        // pixel per pixel walked.
        EXPECT_GT(l.painted(), 60) << kind;
        // Nothing far from the line.
        EXPECT_EQ(l.r(40, 2), 255) << kind;
    }
}

TEST(TexBrush, ShortMovesWaitForTheNextOne) {
    brush_owner o;
    ASSERT_TRUE(tex_brush_init(12, &o.brush, 0, 4, ""));
    test_layer l(40, 20);
    ASSERT_TRUE(tex_brush_begin(&o.brush, l.layer, 10, 10, 1, 0));
    RECT d;
    // False here means "not yet": a move of 0.1 is too short to walk, so nothing is painted and
    // last_x stays at 10. Tiny moves therefore add up instead of getting lost.
    EXPECT_FALSE(tex_brush_segment(l.layer, &o.brush, 10.1, 10, black, 1, 1, 0, nullptr, nullptr, nullptr, &d));
    EXPECT_EQ(l.painted(), 0);
    EXPECT_EQ(o.brush.last_x, 10);
    // The next move measures from the old point, so 0.15 more is a walk of 0.25.
    EXPECT_TRUE(tex_brush_segment(l.layer, &o.brush, 10.25, 10, black, 1, 1, 0, nullptr, nullptr, nullptr, &d));
    EXPECT_GT(l.painted(), 0);
    EXPECT_FALSE(rect_is_empty(&d));
    // Another pressure mode, and strokes after the end, are refused.
    EXPECT_FALSE(tex_brush_segment(l.layer, &o.brush, 20, 10, black, 1, 0.5, 1, nullptr, nullptr, nullptr, &d));
    tex_brush_end(&o.brush);
    EXPECT_FALSE(tex_brush_segment(l.layer, &o.brush, 30, 10, black, 1, 1, 0, nullptr, nullptr, nullptr, &d));
}

TEST(TexBrush, PaperScalesCoverageExceptForTheHardAndSoftRounds) {
    // The paper is 8 x 8 but the stroke runs along y 10 from x 5 to 35, so an empty layer for kind
    // 1 also shows that paper acts beyond its own size.
    dib* paper = dib_create(8, 8, false, 0); // takes no paint anywhere
    for (int kind : {1, 12, 13}) {
        brush_owner o;
        ASSERT_TRUE(tex_brush_init(kind, &o.brush, 0, 6, stock_tip_folder().c_str()));
        test_layer l(40, 20);
        line(&o.brush, l.layer, 5, 35, 10, black, 1, paper);
        if (kind == 1)
            EXPECT_EQ(l.painted(), 0);
        else
            EXPECT_GT(l.painted(), 20) << kind;
    }
    dib_free(paper);
}

TEST(TexBrush, MultiplyGlazesByThePenColour) {
    brush_owner o;
    ASSERT_TRUE(tex_brush_init(7, &o.brush, 0, 12, stock_tip_folder().c_str()));
    test_layer l(60, 30);
    line(&o.brush, l.layer, 10, 50, 15, RGB(255, 0, 0));
    // Red over white: red stays full, green and blue are glazed down.
    EXPECT_EQ(l.r(30, 15), 255);
    // The pen's green and blue are both 0, so multiplying lowers the two channels by the same
    // amount and they must stay equal.
    EXPECT_LT(l.g(30, 15), 250);
    EXPECT_EQ(l.g(30, 15), l.b(30, 15));
}

// The two compared points lie 6 px either side of the dab's centre on the diagonal, so light from
// the upper left shows as a difference in green.
TEST(TexBrush, ShadingLightsTheUpperLeft) {
    brush_owner o;
    ASSERT_TRUE(tex_brush_init(10, &o.brush, 0, 16, ""));
    test_layer l(80, 80);
    // One dab: a move shorter than a step.
    ASSERT_TRUE(tex_brush_begin(&o.brush, l.layer, 40, 40, 1, 0));
    RECT d;
    ASSERT_TRUE(
        tex_brush_segment(l.layer, &o.brush, 40.5, 40, RGB(200, 30, 30), 1, 1, 0, nullptr, nullptr, nullptr, &d));
    // Same hue, lighter towards the upper left.
    EXPECT_GT(l.g(34, 34), l.g(46, 46));
    EXPECT_GT(l.r(40, 40), l.g(40, 40));
}

TEST(TexBrush, ErasingLowersAlpha) {
    for (int kind : {1, 3, 5, 12}) {
        brush_owner o;
        ASSERT_TRUE(tex_brush_init(kind, &o.brush, 1, 8, stock_tip_folder().c_str()));
        test_layer l(60, 40, true);
        // There must be opaque paint before any can be taken away; row 1, far from the stroke, has
        // to keep its alpha of 255.
        layer_bitmap_fill_colour(l.layer, 0, 0, 0, 1.0f, 0, 0);
        // The stroke has the same black as the fill, so only alpha can tell erasing from painting.
        line(&o.brush, l.layer, 10, 50, 20, RGB(0, 0, 0));
        EXPECT_LT(l.a(30, 20), 128) << kind;
        EXPECT_EQ(l.a(30, 1), 255) << kind;
    }
}

TEST(TexBrush, WatercolourPaintsEachPixelOncePerStroke) {
    brush_owner water, plain;
    ASSERT_TRUE(tex_brush_init(5, &water.brush, 0, 20, stock_tip_folder().c_str()));
    ASSERT_TRUE(tex_brush_init(1, &plain.brush, 0, 16, stock_tip_folder().c_str()));
    for (tex_brush* b : {&water.brush, &plain.brush}) {
        test_layer first(100, 100), whole(100, 100);
        RECT d;
        // Right, then up and back down across the first leg.
        ASSERT_TRUE(tex_brush_begin(b, first.layer, 10, 50, 1, 0));
        tex_brush_segment(first.layer, b, 90, 50, RGB(40, 80, 200), 0.6, 1, 0, nullptr, nullptr, nullptr, &d);
        tex_brush_end(b);
        // Both strokes share the first leg. This one goes on to (50, 10) and down to (50, 90) with
        // no end in between, so the crossing near (50, 50) lies within a single stroke.
        ASSERT_TRUE(tex_brush_begin(b, whole.layer, 10, 50, 1, 0));
        tex_brush_segment(whole.layer, b, 90, 50, RGB(40, 80, 200), 0.6, 1, 0, nullptr, nullptr, nullptr, &d);
        tex_brush_segment(whole.layer, b, 50, 10, RGB(40, 80, 200), 0.6, 1, 0, nullptr, nullptr, nullptr, &d);
        tex_brush_segment(whole.layer, b, 50, 90, RGB(40, 80, 200), 0.6, 1, 0, nullptr, nullptr, nullptr, &d);
        tex_brush_end(b);
        // Red measures the paint: the pen's 40 is far below white's 255, so more paint means a
        // lower value. Pixels the first leg left white are skipped, which keeps the fresh paint of
        // the extra legs out of the count.
        int darker = 0;
        for (LONG y = 0; y < 100; ++y)
            for (LONG x = 0; x < 100; ++x)
                if (first.r(x, y) != 255 && whole.r(x, y) < first.r(x, y)) ++darker;
        if (b == &water.brush)
            EXPECT_EQ(darker, 0) << "the watercolour darkened its own crossing";
        else
            EXPECT_GT(darker, 20) << "a plain pen darkens where it crosses itself";
    }
}

TEST(TexBrush, AFailedStrokeBufferFailsTheStrokeCleanly) {
    brush_owner o;
    ASSERT_TRUE(tex_brush_init(5, &o.brush, 0, 8, stock_tip_folder().c_str()));
    test_layer l(200, 100);
    const int64_t blocks = mem_live_blocks();
    // With 0 the next allocation fails, here the one begin needs for the watercolour's stroke
    // buffer; -1 switches the failures off again.
    mem_fail_after(0);
    EXPECT_FALSE(tex_brush_begin(&o.brush, l.layer, 10, 10, 1, 0));
    mem_fail_after(-1);
    // A begin that fails must give back whatever it took, so the count of live blocks returns to
    // where it was.
    EXPECT_EQ(mem_live_blocks(), blocks);
    RECT d;
    EXPECT_FALSE(tex_brush_segment(l.layer, &o.brush, 90, 50, black, 1, 1, 0, nullptr, nullptr, nullptr, &d));
    EXPECT_EQ(l.painted(), 0);
    // A watercolour stroke keeps to the layer it began on.
    ASSERT_TRUE(tex_brush_begin(&o.brush, l.layer, 10, 10, 1, 0));
    test_layer other(50, 50);
    // The point (40, 40) lies inside the 50 x 50 layer, so the refusal comes from the change of
    // layer and not from the position.
    EXPECT_FALSE(tex_brush_segment(other.layer, &o.brush, 40, 40, black, 1, 1, 0, nullptr, nullptr, nullptr, &d));
    EXPECT_EQ(other.painted(), 0);
    // A failed tip set leaves the state cleared.
    brush_owner failed;
    mem_fail_after(1);
    EXPECT_FALSE(tex_brush_init(1, &failed.brush, 0, 8, ""));
    mem_fail_after(-1);
    EXPECT_FALSE(failed.brush.ready);
}

TEST(TexBrush, TheSelectionKeepsPaintInside) {
    brush_owner o;
    ASSERT_TRUE(tex_brush_init(12, &o.brush, 0, 8, ""));
    test_layer l(60, 30);
    // The region covers only columns 0 to 19 of a layer 60 wide, so x 40 lies outside its cells
    // altogether and must still count as not selected.
    rgn* selection = rgn_create(20, 30, 0, 0);
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 20; ++x) rgn_set_cell(selection, x, y, RGN_CELL_INSIDE);
    ASSERT_TRUE(tex_brush_begin(&o.brush, l.layer, 5, 15, 1, 0));
    RECT d;
    tex_brush_segment(l.layer, &o.brush, 55, 15, black, 1, 1, 0, nullptr, nullptr, selection, &d);
    EXPECT_EQ(l.r(10, 15), 0);
    EXPECT_EQ(l.r(40, 15), 255);
    rgn_free(selection);
}

} // namespace
