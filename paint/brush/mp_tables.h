#pragma once

// The tables of the raster brush model: its 9 inputs (what the pointer and the stroke tell a
// brush) and its 39 settings (what a brush file sets: a base value plus one curve per input).
// Brush files name both by these names; the code addresses them by the indices below.

constexpr int MP_INPUT_COUNT = 9;
constexpr int MP_SETTING_COUNT = 39;
// Control points per input curve.
constexpr int MP_CURVE_POINTS = 8;

enum mp_input_id {
    MP_INPUT_PRESSURE,
    MP_INPUT_SPEED1,
    MP_INPUT_SPEED2,
    MP_INPUT_RANDOM,
    MP_INPUT_STROKE,
    MP_INPUT_DIRECTION,
    MP_INPUT_TILT_DECLINATION,
    MP_INPUT_TILT_ASCENSION,
    MP_INPUT_CUSTOM,
};

enum mp_setting_id {
    MP_OPAQUE,
    MP_OPAQUE_MULTIPLY,
    MP_OPAQUE_LINEARIZE,
    MP_RADIUS_LOGARITHMIC,
    MP_HARDNESS,
    MP_DABS_PER_BASIC_RADIUS,
    MP_DABS_PER_ACTUAL_RADIUS,
    MP_DABS_PER_SECOND,
    MP_RADIUS_BY_RANDOM,
    MP_SPEED1_SLOWNESS,
    MP_SPEED2_SLOWNESS,
    MP_SPEED1_GAMMA,
    MP_SPEED2_GAMMA,
    MP_OFFSET_BY_RANDOM,
    MP_OFFSET_BY_SPEED,
    MP_OFFSET_BY_SPEED_SLOWNESS,
    MP_SLOW_TRACKING,
    MP_SLOW_TRACKING_PER_DAB,
    MP_TRACKING_NOISE,
    MP_COLOR_H,
    MP_COLOR_S,
    MP_COLOR_V,
    MP_CHANGE_COLOR_H,
    MP_CHANGE_COLOR_L,
    MP_CHANGE_COLOR_HSL_S,
    MP_CHANGE_COLOR_V,
    MP_CHANGE_COLOR_HSV_S,
    MP_SMUDGE,
    MP_SMUDGE_LENGTH,
    MP_SMUDGE_RADIUS_LOG,
    MP_ERASER,
    MP_STROKE_THRESHOLD,
    MP_STROKE_DURATION_LOGARITHMIC,
    MP_STROKE_HOLDTIME,
    MP_CUSTOM_INPUT,
    MP_CUSTOM_INPUT_SLOWNESS,
    MP_ELLIPTICAL_DAB_RATIO,
    MP_ELLIPTICAL_DAB_ANGLE,
    MP_DIRECTION_FILTER,
};

struct mp_input_info {
    int index;
    const char* name;
    float hard_minimum;
    float soft_minimum;
    float normal;
    float soft_maximum;
    float hard_maximum;
};

struct mp_setting_info {
    int index;
    const char* name;
    int constant; // 1: only the base value matters to the engine
    float minimum;
    float default_value;
    float maximum;
};

extern const mp_input_info mp_inputs[MP_INPUT_COUNT];
extern const mp_setting_info mp_settings[MP_SETTING_COUNT];

// The row whose name equals the given text case-insensitively and in full; -1 for none.
int mp_find_input(const char* name);
int mp_find_setting(const char* name);

// The constants of the model: radius limits in pixels and its value of pi.
constexpr float MP_RADIUS_MIN = 0.2f;
constexpr float MP_RADIUS_MAX = 800.0f;
constexpr float MP_PI = 3.1415925f;
constexpr float MP_2PI = 6.283185f;

// A clamp that also sends NaN to the lower limit, so that no value computed from a brush file
// can carry a NaN into coordinates or loop bounds.
inline float mp_clamp(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }
