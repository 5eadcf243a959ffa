/*
 * Holds the constant tables that describe the brush model's inputs and settings, and turns a name
 * into its row number by a linear scan. The scan returns the index stored in the row, while the
 * enums in the header count by position, so the stored index, the row's place and the enum value
 * have to agree. Nothing here is written after initialisation, so lookups need no prior setup
 * call.
 */
#include "paint/brush/mp_tables.h"

#include <strings.h>

// Columns run hard minimum, soft minimum, normal, soft maximum, hard maximum. In speed1, speed2
// and custom both hard limits are 0 although the soft range reaches 4 or 2, so clamping to the
// hard pair would flatten them to 0.
const mp_input_info mp_inputs[MP_INPUT_COUNT] = {
    {0, "pressure", 0.0f, 0.0f, 0.4f, 1.0f, 1.0f},
    {1, "speed1", 0.0f, 0.0f, 0.5f, 4.0f, 0.0f},
    {2, "speed2", 0.0f, 0.0f, 0.5f, 4.0f, 0.0f},
    {3, "random", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f},
    {4, "stroke", 0.0f, 0.0f, 0.5f, 1.0f, 1.0f},
    {5, "direction", 0.0f, 0.0f, 0.0f, 180.0f, 180.0f},
    {6, "tilt_declination", 0.0f, 0.0f, 0.0f, 90.0f, 90.0f},
    {7, "tilt_ascension", -180.0f, -180.0f, 0.0f, 180.0f, 180.0f},
    {8, "custom", 0.0f, -2.0f, 0.0f, 2.0f, 0.0f},
};

// Too many rows fail to compile, but a missing one leaves a zeroed row whose null name would reach
// strcasecmp in the lookup.
const mp_setting_info mp_settings[MP_SETTING_COUNT] = {
    {0, "opaque", 0, 0.0f, 1.0f, 2.0f},
    {1, "opaque_multiply", 0, 0.0f, 0.0f, 2.0f},
    {2, "opaque_linearize", 1, 0.0f, 0.9f, 2.0f},
    {3, "radius_logarithmic", 0, -2.0f, 2.0f, 5.0f},
    {4, "hardness", 0, 0.0f, 0.8f, 1.0f},
    {5, "dabs_per_basic_radius", 1, 0.0f, 0.0f, 6.0f},
    {6, "dabs_per_actual_radius", 1, 0.0f, 2.0f, 6.0f},
    {7, "dabs_per_second", 1, 0.0f, 0.0f, 80.0f},
    {8, "radius_by_random", 0, 0.0f, 0.0f, 1.5f},
    {9, "speed1_slowness", 0, 0.0f, 0.04f, 0.2f},
    {10, "speed2_slowness", 0, 0.0f, 0.8f, 3.0f},
    {11, "speed1_gamma", 1, -8.0f, 4.0f, 8.0f},
    {12, "speed2_gamma", 1, -8.0f, 4.0f, 8.0f},
    {13, "offset_by_random", 0, 0.0f, 0.0f, 2.0f},
    {14, "offset_by_speed", 0, -3.0f, 0.0f, 3.0f},
    {15, "offset_by_speed_slowness", 0, 0.0f, 1.0f, 15.0f},
    {16, "slow_tracking", 1, 0.0f, 0.0f, 10.0f},
    {17, "slow_tracking_per_dab", 0, 0.0f, 0.0f, 10.0f},
    {18, "tracking_noise", 1, 0.0f, 0.0f, 12.0f},
    {19, "color_h", 1, 0.0f, 0.0f, 1.0f},
    {20, "color_s", 1, -0.5f, 0.0f, 1.5f},
    {21, "color_v", 1, -0.5f, 0.0f, 1.5f},
    {22, "change_color_h", 0, -2.0f, 0.0f, 2.0f},
    {23, "change_color_l", 0, -2.0f, 0.0f, 2.0f},
    {24, "change_color_hsl_s", 0, -2.0f, 0.0f, 2.0f},
    {25, "change_color_v", 0, -2.0f, 0.0f, 2.0f},
    {26, "change_color_hsv_s", 0, -2.0f, 0.0f, 2.0f},
    {27, "smudge", 0, 0.0f, 0.0f, 1.0f},
    {28, "smudge_length", 0, 0.0f, 0.5f, 1.0f},
    {29, "smudge_radius_log", 0, -1.6f, 0.0f, 1.6f},
    {30, "eraser", 0, 0.0f, 0.0f, 1.0f},
    {31, "stroke_threshold", 1, 0.0f, 0.0f, 0.5f},
    {32, "stroke_duration_logarithmic", 0, -1.0f, 4.0f, 7.0f},
    {33, "stroke_holdtime", 0, 0.0f, 0.0f, 10.0f},
    {34, "custom_input", 0, -5.0f, 0.0f, 5.0f},
    {35, "custom_input_slowness", 0, 0.0f, 0.0f, 10.0f},
    {36, "elliptical_dab_ratio", 0, 1.0f, 1.0f, 10.0f},
    {37, "elliptical_dab_angle", 0, 0.0f, 90.0f, 180.0f},
    {38, "direction_filter", 0, 0.0f, 2.0f, 10.0f},
};

// "SPEED1" gives 1, while "speed" gives -1 because a prefix is no match.
int mp_find_input(const char* name) {
    if (!name) return -1;
    for (const mp_input_info& row : mp_inputs)
        if (::strcasecmp(row.name, name) == 0) return row.index;
    return -1;
}

int mp_find_setting(const char* name) {
    // strcasecmp must not be given a null pointer, so a null name counts as not found.
    if (!name) return -1;
    for (const mp_setting_info& row : mp_settings)
        if (::strcasecmp(row.name, name) == 0) return row.index;
    // No row has index -1, so callers must test for it before indexing mp_settings.
    return -1;
}
