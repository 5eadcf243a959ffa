// The dynamics of the raster brush model, watched through a dab target that records every dab:
// curves, the stroke's bookkeeping of time and distance, and the limits that keep any brush or
// input from hanging the engine.
#include "paint/brush/mp_brush.h"

#include "paint/brush/mp_engine.h"
#include "platform/crt_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct dab {
    float x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle;
};

class recorder : public mp_dab_target {
public:
    int draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness, float alpha,
                 float ratio, float angle, RECT* rect) override {
        dabs.push_back({x, y, radius, r, g, b, opaque, hardness, alpha, ratio, angle});
        *rect = RECT{static_cast<LONG>(x) - 1, static_cast<LONG>(y) - 1, static_cast<LONG>(x) + 2,
                     static_cast<LONG>(y) + 2};
        return opaque > 0.0f ? 1 : 0;
    }
    int get_color(float, float, float, float* r, float* g, float* b, float* a) override {
        *r = sample[0], *g = sample[1], *b = sample[2], *a = sample[3];
        return 1;
    }
    std::vector<dab> dabs;
    float sample[4] = {1.0f, 0.0f, 0.0f, 1.0f};
};

// A brush with the model's defaults, as a brush file without lines leaves it.
struct default_brush {
    default_brush() {
        for (int i = 0; i < MP_SETTING_COUNT; ++i) settings.emplace_back(new mp_engine_setting(&brush, mp_settings[i]));
    }
    void set(int setting, float base) { settings[setting]->set_base(base); }
    void curve(int setting, int input, std::vector<float> xy) {
        settings[setting]->set_points(input, xy.data(), static_cast<int>(xy.size() / 2));
    }
    mp_brush brush;
    std::vector<std::unique_ptr<mp_engine_setting>> settings;
};

TEST(MpMapping, CurvesArePiecewiseLinearAndExtrapolate) {
    struct row {
        std::vector<float> xy;
        float input;
        float expected; // base 0.5 added
    };
    const row rows[] = {
        {{}, 0.3f, 0.5f},
        {{0, 0, 1, 1}, 0.25f, 0.75f},
        {{0, 0, 1, 1}, 2.0f, 2.5f}, // beyond the last point: the last segment goes on
        {{0, 0, 1, 1}, -1.0f, -0.5f},
        {{0, 1, 0.5f, 0, 1, 1}, 0.75f, 1.0f}, // second segment
        {{0, 1, 0.5f, 0, 1, 1}, 0.25f, 1.0f},
        {{0.5f, 2, 0.5f, 3}, 0.9f, 2.5f}, // a vertical step gives its first value
        {{0.2f, 0.7f}, 0.9f, 1.2f},       // one point: a constant, never a read past the end
    };
    for (const row& r : rows) {
        mp_mapping m;
        // Garbage where a second point would be, which a read past the end would pick up.
        m.x[MP_INPUT_PRESSURE][1] = 1e30f;
        m.base = 0.5f;
        m.set_points(MP_INPUT_PRESSURE, r.xy.data(), static_cast<int>(r.xy.size() / 2));
        if (r.xy.size() == 2) m.y[MP_INPUT_PRESSURE][1] = 1e30f, m.x[MP_INPUT_PRESSURE][1] = -1e30f;
        float inputs[MP_INPUT_COUNT] = {};
        inputs[MP_INPUT_PRESSURE] = r.input;
        EXPECT_FLOAT_EQ(m.calculate(inputs), r.expected) << r.xy.size() / 2 << " points at " << r.input;
        EXPECT_EQ(m.inputs_used, r.xy.empty() ? 0 : 1);
    }
}

TEST(MpBrush, DefaultsFollowPressureAndBoundDabsByThePenOpacity) {
    struct row {
        float pressure;
        float pen_opacity;
        float expected_opaque; // before linearisation: value("opaque") x pressure, at most the cap
    };
    for (const row& r : {row{0.0f, 1.0f, 0.0f}, row{1.0f, 1.0f, 1.0f}, row{0.5f, 1.0f, 0.5f}, row{1.0f, 0.3f, 0.3f}}) {
        default_brush b;
        b.set(MP_OPAQUE, r.pen_opacity);
        b.set(MP_OPAQUE_LINEARIZE, 0.0f);
        b.set(MP_RADIUS_LOGARITHMIC, std::log(4.0f));
        recorder target;
        b.brush.reset_at(10, 10, r.pressure);
        for (int i = 1; i <= 10; ++i) b.brush.stroke_to(&target, 10.0f + 3.0f * i, 10.0f, r.pressure, 0, 0, 0.01f);
        ASSERT_GT(target.dabs.size(), 5u);
        for (const dab& d : target.dabs) EXPECT_NEAR(d.opaque, r.expected_opaque, 1e-5) << r.pressure;
    }
}

TEST(MpBrush, DabsAreSpacedByRadiusAndTime) {
    default_brush b;
    b.set(MP_RADIUS_LOGARITHMIC, std::log(5.0f));
    b.set(MP_DABS_PER_ACTUAL_RADIUS, 2.0f);
    recorder target;
    b.brush.reset_at(0, 0, 1);
    b.brush.stroke_to(&target, 100, 0, 1, 0, 0, 0.05f);
    // 100 px at 2 dabs per 5 px radius: 40 dabs (the last may fall to the next move), evenly spaced.
    ASSERT_GE(target.dabs.size(), 39u);
    ASSERT_LE(target.dabs.size(), 40u);
    EXPECT_NEAR(target.dabs[0].x, 2.5f, 1e-3);
    EXPECT_NEAR(target.dabs[38].x, 97.5f, 1e-2);
    EXPECT_NEAR(target.dabs[1].x - target.dabs[0].x, 2.5f, 1e-3);

    // Time alone places dabs when the brush asks for dabs per second.
    default_brush timed;
    timed.set(MP_DABS_PER_SECOND, 20.0f);
    recorder still;
    timed.brush.reset_at(50, 50, 1);
    timed.brush.stroke_to(&still, 50, 50, 1, 0, 0, 0.5f);
    EXPECT_GE(still.dabs.size(), 9u);
    EXPECT_LE(still.dabs.size(), 10u);
}

TEST(MpBrush, TimeIsKeptSaneAndLongPausesStartAfresh) {
    default_brush b;
    b.set(MP_DABS_PER_SECOND, 80.0f);
    recorder target;
    b.brush.reset_at(0, 0, 1);
    // dtime 0 counts as 0.0001 s: no dab from time alone.
    b.brush.stroke_to(&target, 0, 0, 1, 0, 0, 0.0f);
    EXPECT_TRUE(target.dabs.empty());
    // A pause of 6 s resets the state at the new point and draws nothing.
    b.brush.stroke_to(&target, 300, 200, 1, 0, 0, 6.0f);
    EXPECT_TRUE(target.dabs.empty());
    EXPECT_EQ(b.brush.state.x, 300.0f);
    EXPECT_EQ(b.brush.state.actual_y, 200.0f);
    EXPECT_EQ(b.brush.state.stroke, 1.0f);
    EXPECT_EQ(b.brush.state.pressure, 0.0f);
}

TEST(MpBrush, GarbagePointsAndHugeJumpsStayBounded) {
    struct row {
        const char* what;
        float x, y;
        float dabs_per_radius; // a brush value as a file might give it
        float log_radius;
    };
    const row rows[] = {
        {"beyond 1e10 is taken as the origin", 2e10f, 5.0f, 2.0f, 0.0f},
        {"not a number", std::nanf(""), 5.0f, 2.0f, 0.0f},
        {"a jump across a billion pixels", 1e9f, -1e9f, 6.0f, -2.0f},
        {"an absurd dab density", 5000.0f, 0.0f, 1e6f, -5.0f},
        {"an absurd radius", 5000.0f, 0.0f, 2.0f, 1e6f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        default_brush b;
        b.set(MP_DABS_PER_ACTUAL_RADIUS, r.dabs_per_radius);
        b.set(MP_DABS_PER_BASIC_RADIUS, r.dabs_per_radius);
        b.set(MP_RADIUS_LOGARITHMIC, r.log_radius);
        recorder target;
        b.brush.reset_at(5, 5, 1);
        b.brush.stroke_to(&target, r.x, r.y, 1, 0, 0, 0.01f);
        EXPECT_LE(target.dabs.size(), static_cast<size_t>(MP_MAX_DABS_PER_MOVE));
        for (const dab& d : target.dabs) {
            ASSERT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
            ASSERT_LE(std::fabs(d.x), MP_COORD_LIMIT);
            ASSERT_GE(d.radius, MP_RADIUS_MIN);
            ASSERT_LE(d.radius, MP_RADIUS_MAX);
        }
        EXPECT_TRUE(std::isfinite(b.brush.state.x));
        EXPECT_LE(std::fabs(b.brush.state.x), MP_COORD_LIMIT);
    }
    // The first row: the point became (0, 0) with pressure 0.
    default_brush b;
    recorder target;
    b.brush.reset_at(5, 5, 1);
    b.brush.stroke_to(&target, 2e10f, 5, 1, 0, 0, 0.01f);
    EXPECT_EQ(b.brush.state.x, 0.0f);
    EXPECT_EQ(b.brush.state.y, 0.0f);
    EXPECT_EQ(b.brush.state.pressure, 0.0f);
}

// The radius grows with the stroke input, so each dab's radius shows it: with a hold time of 10
// the input stays at 1 once reached; without one the stroke progress wraps and starts again.
TEST(MpBrush, StrokeHoldtimeOfTenHoldsTheStrokeInputAtOne) {
    struct row {
        float holdtime;
        bool held;
    };
    for (const row& r : {row{10.0f, true}, row{0.0f, false}}) {
        default_brush b;
        b.set(MP_STROKE_HOLDTIME, r.holdtime);
        b.set(MP_RADIUS_LOGARITHMIC, 0.0f);
        b.curve(MP_RADIUS_LOGARITHMIC, MP_INPUT_STROKE, {0, 0, 1, 1});
        recorder target;
        b.brush.reset_at(0, 0, 0);
        for (int i = 1; i <= 100; ++i) b.brush.stroke_to(&target, 10.0f * i, 0, 1, 0, 0, 0.02f);
        ASSERT_GT(target.dabs.size(), 100u);
        EXPECT_LT(target.dabs[1].radius, 1.1f);
        size_t first_full = 0;
        while (first_full < target.dabs.size() && target.dabs[first_full].radius < 2.7f) ++first_full;
        ASSERT_LT(first_full, target.dabs.size() / 2);
        bool all_full = true;
        for (size_t i = first_full; i < target.dabs.size(); ++i) all_full = all_full && target.dabs[i].radius > 2.7f;
        EXPECT_EQ(all_full, r.held) << r.holdtime;
    }
}

TEST(MpBrush, RandomOffsetIsCappedAtFiveAndSeededRunsRepeat) {
    auto run = [](float offset) {
        default_brush b;
        b.set(MP_OFFSET_BY_RANDOM, offset);
        recorder target;
        b.brush.reset_at(100, 100, 1);
        b.brush.state.rng_seed = 1234;
        for (int i = 1; i <= 5; ++i) b.brush.stroke_to(&target, 100.0f + 4.0f * i, 100, 1, 0, 0, 0.01f);
        return target.dabs;
    };
    const std::vector<dab> eight = run(8.0f), five = run(5.0f), again = run(8.0f);
    ASSERT_EQ(eight.size(), five.size());
    ASSERT_GT(eight.size(), 3u);
    float spread = 0.0f;
    for (size_t i = 0; i < eight.size(); ++i) {
        EXPECT_EQ(eight[i].x, five[i].x);
        EXPECT_EQ(eight[i].y, five[i].y);
        EXPECT_EQ(eight[i].x, again[i].x);
        spread = std::fmax(spread, std::fabs(eight[i].y - 100.0f));
    }
    EXPECT_GT(spread, 1.0f);
}

TEST(MpBrush, SmudgeCarriesTheSampledColour) {
    default_brush b;
    b.set(MP_SMUDGE, 1.0f);
    b.set(MP_SMUDGE_LENGTH, 0.0f);
    b.set(MP_COLOR_V, 1.0f); // the brush colour is white
    recorder target;         // the canvas is red
    b.brush.reset_at(0, 0, 1);
    b.brush.stroke_to(&target, 40, 0, 1, 0, 0, 0.05f);
    ASSERT_GT(target.dabs.size(), 3u);
    const dab& last = target.dabs.back();
    EXPECT_NEAR(last.r, 1.0f, 1e-4);
    EXPECT_NEAR(last.g, 0.0f, 1e-4);
    EXPECT_NEAR(last.alpha, 1.0f, 1e-4);
    // The first dab had nothing picked up yet: a transparent smudge colour erases.
    EXPECT_NEAR(target.dabs.front().alpha, 0.0f, 1e-4);
}

} // namespace
