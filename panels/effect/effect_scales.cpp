/*
 * Converts slider positions into effect values and remembered values back into positions. The way
 * back goes through nearest, which rounds and keeps the result on the slider.
 */
#include "panels/effect/effect_scales.h"

#include <algorithm>
#include <cmath>

namespace {

int nearest(double v, int positions) {
    // lround has no usable result for a NaN or an infinity, so these go to position 0.
    if (!std::isfinite(v)) return 0;
    return int(std::clamp(std::lround(v), 0L, long(positions - 1)));
}

} // namespace

int effect_radius_value(int p) { return p <= 1 ? 1 : p; }
int effect_radius_position(int radius) { return nearest(std::max(radius, 1), EFFECT_PERCENT_POSITIONS); }

float plug_rate_value(int p) { return p <= 1 ? 0.1f : float(p) / 10.0f; }
// Rounding matters here: 0.7 as a float times 10 is slightly below 7, and truncation would reopen
// the slider at 6.
int plug_rate_position(float rate) { return nearest(double(rate) * 10.0, EFFECT_PERCENT_POSITIONS); }

float zoom_rate_value(int p) { return std::clamp(float(p) / 50.0f, 0.2f, 1.8f); }
int zoom_rate_position(float rate) { return nearest(double(rate) * 50.0, EFFECT_PERCENT_POSITIONS); }

int water_radius_value(int p) { return p + 2; }
int water_radius_position(int radius) { return nearest(double(radius) - 2, EFFECT_WATER_POSITIONS); }

int wrap_strength_value(int p) { return p <= 1 ? 8 : p * 8; }

float light_intensity_value(int p) { return float(p) / 100.0f + 0.5f; }
int light_intensity_position(float intensity) {
    return nearest((double(std::max(intensity, 0.5f)) - 0.5) * 100.0, EFFECT_PERCENT_POSITIONS);
}

float spread_value(int p) { return float(p) / 360.0f * 2.0f * EFFECT_PI; }
int spread_position(float spread) { return nearest(double(spread) / 6.283185 * 360.0, EFFECT_SPREAD_POSITIONS); }
