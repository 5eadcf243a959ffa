/*
 * Holds the parameter record with the setters for colours and opacity. Setting a colour leaves its
 * recent list alone; the remember functions take the colour that is current when called.
 */
#include "program/records/parameter_record.h"

#include <cmath>
#include <cstring>

app_parameters g_params;

namespace {

void set_colour(colour_record* current, const colour_record* colour) {
    if (!colour) return;
    if (std::memcmp(current, colour, sizeof *current) != 0) *current = *colour;
}

void remember(const colour_record& current, int32_t* count, colour_record* list) {
    // Brings a count outside 0 to 3 back into range before it indexes the list.
    if (*count < 0) *count = 0;
    if (*count > RECENT_COLOURS) *count = RECENT_COLOURS;
    for (int i = 0; i < *count; ++i) {
        // A colour already listed keeps its place and does not move to the front.
        if (list[i].colour == current.colour) return;
    }
    // With a full list keep is 2, so entries 1 and 0 move to 2 and 1 and the oldest drops out.
    // Going from the end down copies each entry before it is overwritten.
    int keep = *count < RECENT_COLOURS ? *count : RECENT_COLOURS - 1;
    for (int i = keep; i > 0; --i) list[i] = list[i - 1];
    if (*count < RECENT_COLOURS) ++*count;
    list[0] = current;
}

} // namespace

void set_fore_colour(const colour_record* colour) { set_colour(&g_params.fore_colour, colour); }
void set_back_colour(const colour_record* colour) { set_colour(&g_params.back_colour, colour); }
void remember_fore_colour() { remember(g_params.fore_colour, &g_params.fore_recent_count, g_params.fore_recent); }
void remember_back_colour() { remember(g_params.back_colour, &g_params.back_recent_count, g_params.back_recent); }

int set_current_opacity(int value) {
    float opacity = static_cast<float>(value) / 255.0f;
    // From 100, a value of 102 differs by about 0.008 and is ignored; 103 differs by about 0.012
    // and is stored.
    if (std::fabs(opacity - g_params.opacity) > 0.01f) {
        g_params.opacity = opacity;
        return 1;
    }
    return 0;
}
