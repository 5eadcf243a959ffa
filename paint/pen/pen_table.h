#pragma once
#include <cstdint>

// The 57 built-in pens. A pen is a fixed row: the key that names it everywhere (pen pages, draw
// tool, recorded macros), the stroke engine that paints it, its size range, opacity factor,
// paper texture, pressure behaviour and the names of its brush file and icon. The pen pages
// offer the pens in thirteen categories.

constexpr int32_t PEN_ENGINE_TEXTURED_TIP = 0;
constexpr int32_t PEN_ENGINE_BITMAP_TIP = 1;
constexpr int32_t PEN_ENGINE_RASTER = 2;

// Keys with a role of their own: the eraser page's two tips and the clone page's tip.
constexpr int32_t PEN_KEY_ERASER = 2;
constexpr int32_t PEN_KEY_ERASER_ALT = 11;
constexpr int32_t PEN_KEY_CLONE = 12;

constexpr int PEN_TABLE_SIZE = 57;
constexpr int PEN_NAME_SIZE = 64;

struct pen_table_row {
    int32_t key;
    float size_min;             // textured tip: pixels; bitmap tip: size step; raster brush: dab radius
    float size_max;             // bitmap tips: set when the pen is selected
    int32_t engine;             // PEN_ENGINE_*
    int32_t index;              // textured tip: tip kind 1..13; bitmap tip: tip set; raster: 0
    float opacity_scale;        // factor applied to the stroke opacity
    int32_t paper_texture;      // n > 0: "Gtex\file\tex%d.bmp"; 0 none
    int32_t uses_colour;        // 1: current colour and pattern; 0: black without pattern
    int32_t simulated_pressure; // 1: without tablet pressure it is simulated from speed
    int32_t invert_pressure;    // 1: real pressure p is used as 1 - p
    int32_t surface_mode;       // raster brush: 0 normal, 1 colour variation
    char brush[PEN_NAME_SIZE];  // raster brush: "set$name", the .myb file name without extension
    char icon[PEN_NAME_SIZE];   // icon base name, "Gtex\pentype\%s.jpg"
    char name[PEN_NAME_SIZE];   // pen name; key of its display name in section "penname"
};

// The table, in its fixed order. Only size_max of bitmap-tip rows changes (when selected).
extern pen_table_row pen_table[PEN_TABLE_SIZE];

// The row of a key; null for a key that is not in the table (callers treat that as no pen).
pen_table_row* pen_table_find(int32_t key);
// The first textured-tip row of a tip kind, null for none (maps old macro records).
pen_table_row* pen_table_find_tip_type(int32_t tip_kind);

// One pen page's remembered choices while the program runs (never saved).
struct pen_category {
    int32_t initialised;    // 0 until the page is first built
    char name[32];          // selects the pen-type list "Gtex\pentype\%s.xml"; empty: no list
    int32_t chosen;         // remembered index in the page's pen-type list
    int32_t texture;        // remembered texture-chooser index (0 none)
    float size;             // remembered size-slider value 0..1
    int32_t eraser_line;    // eraser row only: line toggle
    int32_t eraser_alt_tip; // eraser row only: tip toggle
};

constexpr int PEN_CATEGORY_COUNT = 13;
constexpr int PEN_CATEGORY_ERASER = 9;
extern pen_category pen_categories[PEN_CATEGORY_COUNT];

// A page's first build and its reset to defaults: size 0.5, nothing chosen, no texture, and for
// the eraser row both toggles off; the row is marked initialised.
void pen_category_set_defaults(pen_category* category);
