// Pressure simulated from the pointer's speed, on the virtual clock.
#include "paint/pen/pen_pressure.h"

#include "platform/system/platform_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SimulatedPressure : public ::testing::Test {
protected:
    void SetUp() override {
        platform_clock_set_virtual(5000);
        sim.reset();
    }
    void TearDown() override { platform_clock_set_real(); }
    // A move after ms milliseconds.
    int move(int x, int y, DWORD ms) {
        platform_clock_advance(ms);
        return sim.sample(x, y);
    }
    // A stroke settled at 200 px/s along x, speed factor 1; returns its pressure.
    float settle(float fraction) {
        move(0, 0, 0);
        for (int x = 20; x <= 60; x += 20) {
            move(x, 0, 100);
            sim.compute(fraction);
        }
        EXPECT_FLOAT_EQ(sim.speed_factor, 1.0f);
        return sim.pressure;
    }
    mox_pen_pressure sim;
};

TEST_F(SimulatedPressure, SpeedIsSampledEveryThirdSmallMoveOrAtOnceAfterAJump) {
    EXPECT_EQ(sim.compute(0.5f), 0.5f);
    move(0, 0, 0);
    struct step {
        int x, y;
        int sampled;
    };
    const step steps[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 0}, {4, 0, 0}, {5, 0, 1}, {16, 0, 1}, {17, 0, 0}};
    for (const step& s : steps) {
        ASSERT_EQ(move(s.x, s.y, 10), 1);
        EXPECT_EQ(sim.new_sample, s.sampled) << s.x;
    }
    // Back at the point of the last speed sample: nothing is taken and the pressure stays.
    const float before = sim.compute(0.5f);
    EXPECT_EQ(move(16, 0, 10), 0);
    EXPECT_EQ(sim.new_sample, 0);
    EXPECT_EQ(sim.compute(0.5f), before);
}

TEST_F(SimulatedPressure, FasterStrokesGetThinnerWithinTheFloor) {
    for (float fraction : {0.0f, 0.3f, 0.8f}) {
        sim.reset();
        const float settled = settle(fraction);
        move(100, 0, 100); // twice as fast
        const float k = std::sqrt(1.0f + std::fmax(fraction, 0.01f) / 4.0f);
        EXPECT_NEAR(sim.compute(fraction), settled / (std::pow(2.0f, 0.66f) * k), 1e-5) << fraction;
    }
    // Ever faster: never below 0.1 for thin sizes, 0.05 for thick ones.
    struct row {
        float fraction, floor;
    };
    for (const row& r : {row{0.2f, 0.1f}, row{0.9f, 0.05f}}) {
        sim.reset();
        settle(r.fraction);
        int x = 60, step = 20;
        for (int i = 0; i < 12; ++i) {
            step *= 2;
            x += step;
            move(x, 0, 100);
            sim.compute(r.fraction);
        }
        EXPECT_FLOAT_EQ(sim.pressure, r.floor);
    }
}

TEST_F(SimulatedPressure, SpeedFactorChangesAtMostSixFold) {
    settle(0.5f);
    move(1060, 0, 100); // fifty times as fast
    sim.compute(0.5f);
    EXPECT_FLOAT_EQ(sim.speed_factor, 6.0f);
}

TEST_F(SimulatedPressure, SlowingDownMakesItHeavierAndATurnThenTakesBackPart) {
    const float settled = settle(0.5f);
    move(72, 0, 100); // 12 px in 100 ms: 0.6 of the speed
    const float slow = sim.compute(0.5f);
    EXPECT_GT(slow, settled);
    ASSERT_FLOAT_EQ(sim.speed_factor, 0.6f);
    move(72, 20, 100); // a right angle with a step of 20 px
    EXPECT_NEAR(sim.compute(0.5f), slow * std::sqrt(0.6f), 1e-5);
    EXPECT_FLOAT_EQ(sim.speed_factor, std::sqrt(0.6f));
}

} // namespace
