#pragma once
#include <cstdint>

class g_common_button_function;
class g_common_button_enum;

// The static rows tabs and groups are built from, and the selections they remember.

// One row of a tab's group table.
struct list_item {
    int32_t page;                     // list page holding the button (0-based)
    char caption_key[512];            // key of the language section "board": the group's name
    g_common_button_function* button; // made by the list page; null in the table
    int32_t localized_path;           // the image comes from the language folder
    char image[64];                   // button strip
    char mask[64];                    // its alpha mask
    int32_t position;                 // resting angle of the button on the board's arc, degrees
    int32_t frames;
};

// One row of a group's item table.
struct fun_item {
    int32_t page;                 // item page holding the button
    int32_t state;                // -1 hidden, 0 shown, 1 shown with the caption drawn on it
    char caption_key[512];        // key of the language section "board": the item's name
    g_common_button_enum* button; // made by the item page; null in the table
    int32_t localized_path;
    char image[64];
    char mask[64]; // empty: a plain strip without mask
    int32_t x;     // place of the button in the group's body
    int32_t y;
    int32_t frames;
};

// What a tab or group opens next time: the item (-1 none) and its page (-1: the page that
// holds the item).
struct remembered_selection {
    int32_t item;
    int32_t page;
};

// The tabs' remembered group and list page, one row per tab (0 paint, 1 dark, 2 lib).
constexpr int BOARD_TAB_COUNT = 3;
extern remembered_selection tab_selection_table[BOARD_TAB_COUNT];
