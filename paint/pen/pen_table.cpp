/*
 * Holds the pen rows and the pen pages' remembered choices as writable global arrays, with lookups
 * that hand out pointers straight into the pen table. A caller that writes through such a pointer
 * changes the pen for every other user of the table. Rows are found by searching, not by position,
 * because the keys have gaps: 0 to 12 are textured tips, 20 to 32 bitmap tips and 40 to 70 raster
 * brushes. Categories, by contrast, are known by their position.
 */
#include "paint/pen/pen_table.h"

namespace {

// The engine decides how a row's index is read. For textured tips it is the tip kind, which in
// these rows is the key plus 1: key 0 has kind 1 and key 12 has kind 13.
constexpr int32_t T = PEN_ENGINE_TEXTURED_TIP;
// For bitmap tips the index is the tip set, here the key minus 20. Both sizes start at 0, so
// size_max means nothing until the pen has been selected.
constexpr int32_t B = PEN_ENGINE_BITMAP_TIP;
// Raster rows all have index 0 and are told apart by their brush name. When adding a row, raise
// PEN_TABLE_SIZE with it: too small a size does not compile, while too large a one leaves
// zero-filled rows that repeat key 0 as textured tips.
constexpr int32_t R = PEN_ENGINE_RASTER;

} // namespace

// key, size_min, size_max, engine, index, opacity_scale, paper, uses_colour, simulated pressure,
// invert pressure, surface mode, brush, icon, name
pen_table_row pen_table[PEN_TABLE_SIZE] = {
    {0, 2, 16, T, 1, 1, 0, 1, 1, 0, 0, "", "2-3", "old0"},
    {1, 2, 12, T, 2, 1, 3, 1, 0, 0, 0, "", "1-1", "old1"},
    {2, 2, 40, T, 3, 1, 0, 1, 0, 0, 0, "", "3-1", "old2"},
    {3, 2, 40, T, 4, 1, 0, 1, 0, 0, 0, "", "old", "old3"},
    {4, 4, 36, T, 5, 1, 4, 1, 0, 0, 0, "", "4-1", "old4"},
    {5, 8, 40, T, 6, 1, 2, 1, 0, 0, 0, "", "5-1", "old5"},
    {6, 4, 24, T, 7, 1, 0, 1, 0, 0, 0, "", "7-1", "old6"},
    {7, 8, 16, T, 8, 1, 1, 1, 0, 0, 0, "", "6-1", "old7"},
    {8, 2, 12, T, 9, 1, 0, 1, 0, 0, 0, "", "old", "old8"},
    {9, 2, 32, T, 10, 1, 0, 1, 0, 0, 0, "", "5-2", "old9"},
    {10, 2, 32, T, 11, 1, 0, 1, 0, 0, 0, "", "old", "old10"},
    {11, 2, 32, T, 12, 1, 0, 0, 0, 0, 0, "", "old", "old12"},
    {12, 2, 48, T, 13, 1, 0, 0, 0, 0, 0, "", "old", "old13"},

    {20, 0, 0, B, 0, 1, 0, 1, 0, 0, 0, "", "9-1", "cust0"},
    {21, 0, 0, B, 1, 1, 0, 1, 0, 0, 0, "", "9-2", "cust1"},
    {22, 0, 0, B, 2, 1, 0, 1, 0, 0, 0, "", "9-3", "cust2"},
    {23, 0, 0, B, 3, 1, 0, 1, 0, 0, 0, "", "9-4", "cust3"},
    {24, 0, 0, B, 4, 1, 0, 1, 0, 0, 0, "", "9-5", "cust4"},
    {25, 0, 0, B, 5, 1, 0, 1, 0, 0, 0, "", "9-6", "cust5"},
    {26, 0, 0, B, 6, 1, 0, 1, 0, 0, 0, "", "9-7", "cust6"},
    {27, 0, 0, B, 7, 1, 0, 1, 0, 0, 0, "", "9-8", "cust7"},
    {28, 0, 0, B, 8, 1, 0, 1, 0, 0, 0, "", "9-9", "cust8"},
    {29, 0, 0, B, 9, 1, 0, 1, 0, 0, 0, "", "9-10", "cust9"},
    {30, 0, 0, B, 10, 1, 0, 1, 0, 0, 0, "", "9-11", "cust10"},
    {31, 0, 0, B, 11, 1, 0, 1, 0, 0, 0, "", "9-12", "cust11"},
    {32, 0, 0, B, 12, 1, 0, 1, 0, 0, 0, "", "9-13", "cust12"},

    {40, 1.4f, 2.4f, R, 0, 1, 0, 1, 0, 0, 0, "mox$pencil_hb", "1-2", "pencil_0"},
    {41, 1.0f, 1.8f, R, 0, 1, 0, 1, 0, 0, 0, "mox$pencil_hard", "1-3", "pencil_1"},
    {42, 1.5f, 2.6f, R, 0, 1, 0, 1, 0, 0, 0, "mox$pencil_soft", "1-4", "pencil_2"},
    {43, 0.4f, 2.0f, R, 0, 1, 0, 1, 0, 0, 0, "experimental$pixel_hardink", "1-5", "pencil_3"},
    {44, 0.8f, 3.0f, R, 0, 1, 0, 1, 0, 0, 0, "classic$kabura", "2-1", "pen_0"},
    {45, 1.5f, 3.5f, R, 0, 1, 0, 1, 0, 0, 0, "classic$calligraphy", "2-2", "pen_1"},
    {46, 1.2f, 6.0f, R, 0, 1, 0, 1, 0, 0, 0, "classic$coarse_bulk_1", "3-3", "gun_0"},
    {47, 1.2f, 10.0f, R, 0, 1, 0, 1, 0, 0, 0, "experimental$speed_blot", "3-2", "gun_1"},
    {48, 4.0f, 16.0f, R, 0, 1, 4, 1, 0, 0, 0, "mox$watercolour_wash", "4-2", "water_0"},
    {49, 4.0f, 10.0f, R, 0, 1, 4, 0, 0, 0, 0, "mox$ink_wash", "4-3", "water_1"},
    {50, 1.2f, 6.0f, R, 0, 1, 0, 0, 0, 0, 0, "mox$ink_wet_line", "4-4", "water_2"},
    {51, 2.0f, 18.0f, R, 0, 1, 0, 1, 0, 0, 0, "mox$watercolour_blend", "4-5", "water_3"},
    {52, 1.6f, 8.0f, R, 0, 1, 5, 1, 0, 0, 1, "mox$oil_variation", "5-4", "brush_0"},
    {53, 2.0f, 8.0f, R, 0, 1, 0, 1, 0, 0, 0, "classic$imp_details", "5-3", "brush_1"},
    {54, 2.0f, 8.0f, R, 0, 1, 0, 0, 0, 0, 0, "mox$sumi_round", "5-5", "brush_2"},
    {55, 2.0f, 7.0f, R, 0, 1, 6, 0, 0, 0, 0, "mox$sumi_dry", "5-6", "brush_3"},
    {56, 1.2f, 2.8f, R, 0, 1, 0, 1, 0, 0, 0, "mox$crayon_wax", "6-3", "crayon_0"},
    {57, 0.5f, 1.5f, R, 0, 1, 0, 1, 0, 0, 0, "mox$crayon_fine", "6-2", "crayon_1"},
    {58, 4.0f, 12.0f, R, 0, 0.5f, 0, 1, 0, 0, 0, "classic$knife", "7-2", "mark_0"},
    {59, 1.2f, 2.5f, R, 0, 0.2f, 0, 1, 0, 0, 0, "mox$marker_fine", "7-3", "mark_1"},
    {60, 2.0f, 7.5f, R, 0, 0.2f, 0, 1, 0, 0, 0, "mox$marker_chisel", "7-4", "mark_2"},
    {61, 1.5f, 4.0f, R, 0, 1, 0, 1, 0, 0, 0, "mox$ink_brush", "8-1", "mao_0"},
    {62, 2.4f, 8.0f, R, 0, 1, 7, 1, 0, 0, 0, "experimental$subtle_pencil", "8-2", "mao_1"},
    {63, 3.5f, 10.0f, R, 0, 1, 7, 1, 0, 0, 0, "mox$ink_brush_wet", "8-3", "mao_2"},
    {64, 2.8f, 10.0f, R, 0, 1, 0, 1, 0, 0, 0, "mox$ink_brush_dry", "8-4", "mao_3"},
    {65, 2.0f, 12.0f, R, 0, 1, 0, 1, 0, 0, 0, "experimental$soft", "mp", "mao_4"},
    {66, 12.0f, 24.0f, R, 0, 1, 0, 1, 0, 0, 0, "mox$sparkle", "9-14", "special_0"},
    {67, 1.2f, 6.0f, R, 0, 1, 0, 1, 0, 0, 0, "experimental$fur", "9-15", "special_1"},
    {68, 5.0f, 18.0f, R, 0, 1, 0, 1, 0, 1, 0, "classic$long_grass", "9-16", "special_2"},
    {69, 4.0f, 20.0f, R, 0, 1, 0, 0, 0, 0, 0, "mox$charcoal_soft", "10-1", "soft_0"},
    {70, 4.0f, 10.0f, R, 0, 1, 0, 0, 0, 0, 0, "mox$charcoal_blend", "10-2", "soft_1"},
};

// The order matters: PEN_CATEGORY_ERASER is 9, the first of the three rows with an empty name, so
// a row inserted before it would shift the eraser's settings to another page. The rows start with
// size 0.5 but initialised 0, which still marks them as not yet built.
pen_category pen_categories[PEN_CATEGORY_COUNT] = {
    {0, "pencil", 0, 0, 0.5f, 0, 0}, {0, "pen", 0, 0, 0.5f, 0, 0},   {0, "gun", 0, 0, 0.5f, 0, 0},
    {0, "water", 0, 0, 0.5f, 0, 0},  {0, "brush", 0, 0, 0.5f, 0, 0}, {0, "crayon", 0, 0, 0.5f, 0, 0},
    {0, "mark", 0, 0, 0.5f, 0, 0},   {0, "mao", 0, 0, 0.5f, 0, 0},   {0, "cust", 0, 0, 0.5f, 0, 0},
    {0, "", 0, 0, 0.5f, 0, 0},       {0, "", 0, 0, 0.5f, 0, 0},      {0, "", 0, 0, 0.5f, 0, 0},
    {0, "soft", 0, 0, 0.5f, 0, 0},
};

// Searches in table order, since a key is not an array position: key 20 stands at position 13 and
// key 40 at position 26. The pointer stays valid for the whole run, as the table is never moved.
pen_table_row* pen_table_find(int32_t key) {
    for (pen_table_row& row : pen_table)
        if (row.key == key) return &row;
    return nullptr;
}

// The engine has to be tested along with the index, because the engines reuse the same numbers:
// index 1 is a tip kind in the row of key 0 and a tip set in the row of key 21. Kind 12 finds key
// 11; kind 0 finds nothing, as the kinds start at 1.
pen_table_row* pen_table_find_tip_type(int32_t tip_kind) {
    for (pen_table_row& row : pen_table)
        if (row.engine == PEN_ENGINE_TEXTURED_TIP && row.index == tip_kind) return &row;
    return nullptr;
}

// Leaves the name alone, since it ties the row to its pen-type list and is not a user's choice.
// Calling it on a page already in use discards what that page remembered; a null category is
// ignored.
void pen_category_set_defaults(pen_category* category) {
    if (!category) return;
    category->initialised = 1;
    category->size = 0.5f;
    category->chosen = 0;
    category->texture = 0;
    // Cleared on every row, though only the eraser row uses the two toggles, so callers need not
    // treat that row apart.
    category->eraser_line = 0;
    category->eraser_alt_tip = 0;
}
