/*
 * Derives a pen pressure from how fast the pointer moves. sample() gathers points and, when a
 * speed sample is due, shifts the current speed and angle into the previous ones and sets
 * new_sample; compute() then turns the ratio of the two speeds into a change of the running
 * pressure. compute() leaves new_sample set, so it must be called once per sample(), or the same
 * change is applied twice.
 */
#include "paint/pen/pen_pressure.h"

#include "image/dib_geometry.h"
#include "platform/system/win_time.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr float jump_distance = 10.0f; // a move longer than this is sampled at once
constexpr float turn_step = 5.0f;      // average step from which a turn counts
constexpr int turn_degrees = 45;
constexpr float turn_factor_limit = 0.8f;
constexpr float factor_range = 6.0f; // the speed factor changes at most 6-fold per sample
constexpr float pressure_exponent = 0.66f;
constexpr float pi_degrees = 3.1415925f;

bool near_value(float a, float b) { return std::fabs(a - b) <= 0.01f; }

} // namespace

void mox_pen_pressure::reset() {
    pressure = 0.5f;
    last_x = last_y = 0;
    moves = 0;
    sample_period = 3;
    distance = 0.0f;
    previous_speed = current_speed = 0.0f;
    previous_angle = current_angle = 0;
    average_step = 0.0f;
    speed_factor = 1.0f;
    last_tick = 0;
    new_sample = 0;
}

int mox_pen_pressure::sample(int x, int y) {
    const DWORD t = GetTickCount();
    // The first point after a reset only gives a place and time to measure from. Counting it as
    // move 1 puts the first speed sample on the third moved point, unless a jump brings it sooner.
    if (last_tick == 0 && moves == 0) {
        last_tick = t;
        last_x = x;
        last_y = y;
        moves = 1;
        return 1;
    }
    new_sample = 0;
    if (x == last_x && y == last_y) return 0;
    const float dx = static_cast<float>(x - last_x), dy = static_cast<float>(y - last_y);
    // Measured from the point of the last speed sample, since last_x and last_y stay put between
    // samples.
    const float d = std::sqrt(dx * dx + dy * dy);
    moves += 1;
    distance += d;
    // A period of 0 or less skips the modulo and samples every move.
    if (d <= jump_distance && sample_period > 0 && moves % sample_period != 0) return 1;

    new_sample = 1;
    average_step = distance / static_cast<float>(moves);
    moves = 0;
    previous_angle = current_angle;
    current_angle = static_cast<int>(vec_angle(last_x - x, y - last_y) * 180.0f / pi_degrees);
    previous_speed = current_speed;
    // Two samples within one tick keep the old speed, as the time difference would be a zero
    // divisor. The unsigned subtraction also survives a wrap of the tick counter.
    if (t != last_tick) current_speed = average_step * 1000.0f / static_cast<float>(t - last_tick);
    last_x = x;
    last_y = y;
    last_tick = t;
    distance = 0.0f;
    return 1;
}

float mox_pen_pressure::compute(float size_fraction) {
    const float f = size_fraction >= 0.01f ? size_fraction : 0.01f;
    const float floor_value = f < 0.5f ? 0.1f : 0.05f;
    auto limit = [floor_value](float v) { return std::fmin(1.0f, std::fmax(v, floor_value)); };

    // The first speed sample has no earlier speed to compare with, so the pressure stays at 0.5
    // until the second.
    if (!new_sample || near_value(previous_speed, 0.0f) || near_value(current_speed, 0.0f)) return pressure;
    const float ratio = current_speed / previous_speed;

    const int turn = std::abs(previous_angle - current_angle);
    // Takes the short way round the circle: 350 and 10 degrees differ by 340, which counts as 20.
    const int sharpest = std::min(turn, std::abs(360 - turn));
    if (average_step >= turn_step && sharpest >= turn_degrees && speed_factor < turn_factor_limit) {
        previous_angle = current_angle;
        speed_factor = std::sqrt(speed_factor);
        pressure = limit(pressure * speed_factor);
        return pressure;
    }
    // The limits move with the last factor: from 1, a ratio of 10 is cut to 6.
    speed_factor = std::fmin(std::fmax(ratio, speed_factor / factor_range), speed_factor * factor_range);
    if (near_value(speed_factor, 1.0f)) return pressure;
    const float h = std::pow(speed_factor, pressure_exponent);
    const float k = std::sqrt(1.0f + f / 4.0f);
    // k strengthens the change both ways. At f = 0.5 and pressure 0.5, doubling the speed gives m
    // of about 1.68 and pressure 0.30; halving it gives about 0.60 and 0.84.
    const float m = h >= 1.0f ? h * k : h / k;
    pressure = limit(pressure / m);
    return pressure;
}
