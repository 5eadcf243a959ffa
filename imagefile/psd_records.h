/*
 * Plain data records with no constructors, destructors or default values, so the code that makes
 * one must zero it and release what its pointers refer to. Variable-length data is a raw pointer
 * with its element count in a neighbouring field, and copying a record copies the pointer, not the
 * data. The small records for gradients, pattern references, contours and phases are embedded by
 * value in the fill and effect records. psd_effects gathers one record per effect and tracks them
 * through arrays indexed by psd_effect_index.
 */
#pragma once
// The info items a PSD layer carries (psd_layer::info_items, by psd_layer::info_kinds): the
// records of adjustment layers, fill layers, legacy type and layer effects. The library keeps
// them; it never applies an adjustment, renders a fill or draws an effect.

#include <cstdint>

struct psd_levels_entry {
    uint16_t input_floor, input_ceiling, output_floor, output_ceiling;
    float gamma;
};

// Entries are held in two runs: 29 inline and extra_count more behind extra. A walk over all of
// them has to cover both, and only the second run needs releasing.
struct psd_levels {
    psd_levels_entry entries[29];
    int32_t extra_count;
    psd_levels_entry* extra;
};

// Point i is the pair inputs[i] and outputs[i], with the outputs array declared first. Only the
// first point_count slots hold points, and 19 is the most that fit.
struct psd_curve {
    int16_t channel;
    int16_t point_count;
    int16_t outputs[19];
    int16_t inputs[19];
};

struct psd_curves {
    uint16_t count;
    psd_curve* curves;
};

struct psd_brightness {
    int16_t brightness, contrast, mean;
    uint8_t lab_only;
};

struct psd_colour_balance {
    int16_t cyan_red[3], magenta_green[3], yellow_blue[3]; // shadows, midtones, highlights
    uint8_t preserve_luminosity;
};

struct psd_hue_saturation {
    uint8_t colorize;
    int16_t colorize_hue, colorize_saturation, colorize_lightness;
    int16_t master_hue, master_saturation, master_lightness;
    int16_t ranges[6][4];
    int16_t settings[6][3];
};

struct psd_selective_colour {
    int16_t method;
    int16_t cyan[10], magenta[10], yellow[10], black[10];
};

struct psd_level_value { // threshold and posterize
    int16_t value;
};

struct psd_channel_mixer {
    uint8_t monochrome;
    int16_t values[20];
};

struct psd_colour_stop {
    int32_t location, midpoint;
    uint32_t colour;
    int32_t type; // 0 foreground, 1 background, 2 user colour
};

struct psd_opacity_stop {
    int32_t location, midpoint;
    int16_t opacity;
};

// Holds its own name and stop lists instead of a psd_gradient. The stop counts are 16 bits wide
// here and 32 bits there, so code written for one record can't be handed the other.
struct psd_gradient_map {
    uint8_t reverse, dither;
    int32_t name_length;
    uint16_t* name;
    int16_t colour_stop_count;
    psd_colour_stop* colour_stops;
    int16_t opacity_stop_count;
    psd_opacity_stop* opacity_stops;
    int16_t expansion_count, interpolation, length, mode;
    int32_t random_seed, roughness;
    int16_t show_transparency, use_vector_colour, colour_model;
    uint32_t minimum_colour, maximum_colour;
};

struct psd_photo_filter {
    int32_t x, y, z;
    int32_t density;
    uint8_t preserve_luminosity;
};

// The three names are inline, but axes is a further array for each face. Whoever releases
// psd_type_tool::faces has to walk the faces for their axes first, while the pointers can still be
// reached.
struct psd_type_face {
    int16_t mark;
    int32_t font_type;
    char font_name[256], family_name[256], style_name[256];
    int16_t script;
    int32_t axis_count;
    int32_t* axes;
};

struct psd_type_style {
    int16_t mark, face_mark;
    int32_t size, tracking, kerning, leading, base_shift;
    uint8_t auto_kern, rotate;
};

struct psd_type_line {
    int32_t characters;
    int16_t orientation, alignment, actual_character, style;
};

struct psd_type_tool {
    double transform[6];
    int16_t face_count;
    psd_type_face* faces;
    int16_t style_count;
    psd_type_style* styles;
    int16_t type;
    int32_t scaling, characters, horizontal_placement, vertical_placement, selection_start, selection_end;
    int16_t line_count;
    psd_type_line* lines;
    uint32_t colour;
    uint8_t anti_alias;
};

struct psd_gradient {
    int32_t interpolation;
    int32_t name_length;
    uint16_t* name;
    int32_t colour_stop_count;
    psd_colour_stop* colour_stops;
    int32_t opacity_stop_count;
    psd_opacity_stop* opacity_stops;
};

// The name is reached through a pointer while the identifier is inline. A copied record therefore
// shares its name with the source but has its own identifier, of which identifier_length may not
// exceed 128.
struct psd_pattern_ref {
    int32_t name_length;
    uint16_t* name;
    int32_t identifier_length;
    uint16_t identifier[128];
};

struct psd_phase {
    int32_t horizontal, vertical;
};

// The table has one entry for each value of a byte, so a uint8_t index can't run past it.
struct psd_contour {
    uint8_t table[256];
    uint8_t anti_alias;
};

// The three fill records all begin with an int32_t class_id, so it sits at offset 0 in each of
// them.
struct psd_solid_fill {
    int32_t class_id;
    uint32_t colour;
};

struct psd_gradient_fill {
    int32_t class_id;
    // A double here, whereas the angles of the gradient overlay and the stroke are int32_t.
    double angle;
    uint8_t reverse, dither, align;
    int32_t scale;
    int32_t type; // 0 linear, 1 radial, 2 angle, 3 reflected, 4 diamond
    psd_gradient gradient;
};

struct psd_pattern_fill {
    int32_t class_id;
    psd_pattern_ref pattern;
    int32_t scale;
};

// Layer effects.
struct psd_shadow {
    uint8_t enabled;
    int32_t blend_mode;
    uint32_t colour, native_colour;
    uint8_t opacity;
    int32_t angle;
    uint8_t use_global_angle;
    int32_t distance, choke, size;
    psd_contour contour;
    int32_t noise;
    uint8_t knocks_out;
};

// Serves both the outer and the inner glow, so source has a meaning only in
// psd_effects::inner_glow.
struct psd_glow {
    uint8_t enabled;
    int32_t blend_mode;
    uint32_t colour, native_colour;
    uint8_t opacity;
    int32_t technique;
    int32_t spread, size, noise, jitter;
    psd_contour contour;
    int32_t range;
    psd_gradient gradient;
    int32_t source; // inner glow: 0 centre, 1 edge
    uint8_t invert;
};

struct psd_bevel {
    uint8_t enabled;
    int32_t style, technique, depth, direction, size, soften, angle;
    uint8_t use_global_light;
    int32_t altitude;
    // Two separate curves are kept: this one and contour further down, each with its own 256-byte
    // table.
    psd_contour gloss_contour;
    int32_t highlight_blend_mode;
    uint32_t highlight_colour;
    uint8_t highlight_opacity;
    int32_t shadow_blend_mode;
    uint32_t shadow_colour;
    uint8_t shadow_opacity;
    psd_contour contour;
    int32_t range;
    uint8_t use_shape, use_texture;
    psd_pattern_ref texture;
    int32_t texture_scale, texture_depth;
    uint8_t texture_invert, texture_align;
    psd_phase texture_phase;
};

struct psd_satin {
    uint8_t enabled;
    int32_t blend_mode;
    uint32_t colour;
    uint8_t opacity;
    int32_t angle, distance, size;
    psd_contour contour;
    uint8_t invert;
};

struct psd_colour_fill {
    uint8_t enabled;
    int32_t blend_mode;
    uint32_t colour;
    uint8_t opacity;
    uint32_t native_colour;
};

struct psd_gradient_overlay {
    uint8_t enabled;
    int32_t blend_mode;
    uint8_t opacity;
    psd_gradient gradient;
    int32_t angle, style;
    uint8_t reverse, align;
    int32_t scale;
    psd_phase offset;
};

struct psd_pattern_overlay {
    uint8_t enabled;
    int32_t blend_mode;
    uint8_t opacity;
    psd_pattern_ref pattern;
    int32_t scale;
    uint8_t align;
    psd_phase phase;
};

// Has room for all three kinds of fill at once; fill_type tells whether colour, gradient or
// pattern is the one that applies.
struct psd_stroke {
    uint8_t enabled;
    int32_t position;  // 0 outside, 1 inside, 2 centre
    int32_t fill_type; // 0 colour, 1 gradient, 2 pattern
    int32_t blend_mode;
    uint8_t opacity;
    int32_t size;
    uint32_t colour;
    psd_gradient gradient;
    int32_t angle, style;
    uint8_t reverse;
    int32_t scale;
    uint8_t align;
    psd_phase offset;
    psd_pattern_ref pattern;
    psd_phase phase;
    uint8_t linked;
};

// The ten effects in the order of psd_effects::present.
enum psd_effect_index : int32_t {
    PSD_FX_DROP_SHADOW,
    PSD_FX_INNER_SHADOW,
    PSD_FX_OUTER_GLOW,
    PSD_FX_INNER_GLOW,
    PSD_FX_SATIN,
    PSD_FX_COLOUR_FILL,
    PSD_FX_GRADIENT_OVERLAY,
    PSD_FX_PATTERN_OVERLAY,
    PSD_FX_STROKE,
    PSD_FX_BEVEL,
    // Must stay last: its value, 10, is the size of both arrays at the end of psd_effects.
    PSD_FX_COUNT
};

// The member order differs from the enum order: bevel is declared right after the glows, yet its
// index is 9, the last. Reach members by name and use psd_effect_index only for present and flags.
struct psd_effects {
    int16_t count;
    uint8_t master_switch;
    psd_shadow drop_shadow, inner_shadow;
    psd_glow outer_glow, inner_glow;
    psd_bevel bevel;
    psd_satin satin;
    psd_colour_fill colour_fill;
    psd_gradient_overlay gradient_overlay;
    psd_pattern_overlay pattern_overlay;
    psd_stroke stroke;
    uint8_t present[PSD_FX_COUNT];
    uint8_t flags[PSD_FX_COUNT];
};
