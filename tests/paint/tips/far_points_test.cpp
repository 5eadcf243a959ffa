// Every dab engine (textured tips, bitmap tips, clone brush) on a stroke point far outside the
// layer or not a number: the segment ends at once and paints only what lies on the layer.
#include "paint/tips/clone_brush.h"
#include "paint/tips/tex_brush.h"
#include "paint/tips/tip_brush.h"
#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct engines {
    engines() {
        tex_brush_init(12, &tex, 0, 6, stock_tip_folder().c_str());
        write_grey_bmp(folder.file("tip.bmp"), 6, 6, [](int, int) { return 255; });
        tip_brush_load(&tip, folder.file("tip.bmp").c_str());
        clone_brush_init(&clone, 6, stock_tip_folder().c_str());
    }
    ~engines() {
        tex_brush_free(&tex);
        tip_brush_free(&tip);
        clone_brush_free(&clone);
    }
    temp_folder folder;
    tex_brush tex{};
    tip_brush tip{};
    clone_brush clone{};
};

TEST(DabEngines, FarAndBrokenPointsEndTheirSegmentAtOnce) {
    engines e;
    ASSERT_TRUE(e.tex.ready);
    ASSERT_TRUE(e.tip.loaded);
    ASSERT_TRUE(e.clone.ready);
    test_layer source(60, 20);
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 60; ++x) layer_bitmap_set_pixel(source.layer, x, y, RGB(200, 30, 30), 1);
    // One stroke: begin at (10, 10), a far point, then a point that is not a number.
    using stroke = std::function<void(layer_bitmap*, double, double)>;
    struct row {
        const char* what;
        std::function<bool(layer_bitmap*, double, double)> begin;
        stroke segment;
        std::function<void()> end;
    };
    RECT d;
    const row rows[] = {
        {"textured tip",
         [&](layer_bitmap* l, double x, double y) { return tex_brush_begin(&e.tex, l, x, y, 1, 0) != 0; },
         [&](layer_bitmap* l, double x, double y) {
             tex_brush_segment(l, &e.tex, x, y, 0, 1, 1, 0, nullptr, nullptr, nullptr, &d);
         },
         [&] { tex_brush_end(&e.tex); }},
        {"bitmap tip", [&](layer_bitmap*, double x, double y) { return tip_brush_begin(&e.tip, x, y, 1, 0) != 0; },
         [&](layer_bitmap* l, double x, double y) {
             tip_brush_segment(l, nullptr, &e.tip, x, y, 0, 1, 1, 0, nullptr, &d);
         },
         [&] { tip_brush_end(&e.tip); }},
        {"clone brush", [&](layer_bitmap*, double x, double y) { return clone_brush_begin(&e.clone, x, y, 1) != 0; },
         [&](layer_bitmap* l, double x, double y) {
             clone_brush_move(&e.clone, source.layer, l, 0, 0, x, y, 1, 1, nullptr, &d);
         },
         [&] { clone_brush_end(&e.clone); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        test_layer l(60, 20);
        ASSERT_TRUE(r.begin(l.layer, 10, 10));
        r.segment(l.layer, 1e9, 10);
        r.segment(l.layer, std::nan(""), std::nan(""));
        r.segment(l.layer, 1e9, -1e9);
        r.end();
        // Paint along the row from the start to the layer's edge, and (the broken point being
        // the origin) back along the top; nothing below.
        EXPECT_GT(l.painted(), 100);
        EXPECT_NE(l.r(50, 10), 255);
        EXPECT_EQ(l.r(30, 18), 255);
    }
}

} // namespace
