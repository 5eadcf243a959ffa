// The pen engine with the tip pens: turning the stylus over keeps the tip and erases with it;
// a bitmap-tip pen's steps come from the stock tree.
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "tests/paint/pen_fixture.h"
#include "tests/paint/tips/tip_fixture.h"

#include <gtest/gtest.h>

namespace {

class TipPenEngine : public stock_pen_test {};

// One horizontal stroke without pressure across the middle of the layer.
void stroke(mox_pen_engine& engine, layer_bitmap* layer) {
    ASSERT_EQ(engine.begin_stroke(layer, 10, 20, 0, 1), 1);
    RECT d;
    for (int x = 14; x <= 70; x += 4)
        engine.stroke_segment(0, layer, x, 20, RGB(30, 60, 90), 1, 1, 0, 0, nullptr, nullptr, &d);
    engine.end_stroke();
}

TEST_F(TipPenEngine, TurningThePenOverErasesWithTheSameTip) {
    for (int key : {0, 4, 9, 20, 27}) {
        mox_pen_engine engine;
        ASSERT_EQ(engine.select_pen(key, 0), 1) << key;
        ASSERT_EQ(engine.set_size(0.4f), 1) << key;
        test_layer l(80, 40, true);
        stroke(engine, l.layer);
        EXPECT_GT(l.a(40, 20), 100) << key;
        // The eraser end: the same pen again, the same size.
        ASSERT_EQ(engine.select_pen(key, 1), 1);
        ASSERT_EQ(engine.set_size(0.4f), 1);
        stroke(engine, l.layer);
        EXPECT_LT(l.a(40, 20), 30) << key;
    }
}

TEST_F(TipPenEngine, SegmentsOfAnotherPressureModeAreRefused) {
    mox_pen_engine engine;
    ASSERT_EQ(engine.select_pen(21, 0), 1);
    ASSERT_EQ(engine.set_size(0.5f), 1);
    test_layer l(40, 40);
    ASSERT_EQ(engine.begin_stroke(l.layer, 5, 5, 1, 0.00005f), 1); // too light: no pressure
    RECT d;
    EXPECT_EQ(engine.stroke_segment(1, l.layer, 30, 30, 0, 1, 0.5f, 0, 0, nullptr, nullptr, &d), 0);
    EXPECT_EQ(l.painted(), 0);
    EXPECT_EQ(engine.stroke_segment(0, l.layer, 30, 30, 0, 1, 1, 0, 0, nullptr, nullptr, &d), 1);
    EXPECT_GT(l.painted(), 0);
}

} // namespace
