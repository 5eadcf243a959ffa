#pragma once
#include "platform/win_types.h"

// The parameter record: what the program learns about the machine at start, the user's
// current colours and opacity with the recently used colours, the desktop background choice,
// the recent documents and a few remembered dialog values. The background choice, the recent
// documents, the two colours with their recent lists and the opacity are kept in the settings
// store under the product key as "Para_" values, loaded at start-up and saved at shutdown by the
// shell (shell/startup/parameter_store.h); a stored value that does not read back whole keeps the
// start value.

// A foreground or background colour: four integers of the colour picker, then the COLORREF
// the tools paint with.
struct colour_record {
    int32_t picker[4];
    COLORREF colour;
};

// Flags kept by the panels, then the board's remembered tab, item and sub-item.
struct board_selection_record {
    int32_t uses_ctrl;
    int32_t lock_layout;
    int32_t pen_page;
    int32_t tab;
    int32_t item;
    int32_t sub_item;
};

constexpr int RECENT_DOCUMENTS = 5;
constexpr int RECENT_PATH_SIZE = 640;   // an entry: the path, then its menu label
constexpr int RECENT_PATH_LENGTH = 512; // the path's part of an entry
constexpr int RECENT_COLOURS = 3;
constexpr int BACKGROUND_USER = 10;

struct app_parameters {
    int32_t first_run;
    int32_t internet_connected;
    int32_t printer_present;
    int32_t scanner_present;
    int32_t audio_input_present;
    int32_t multi_touch;
    int32_t reserved;
    int32_t show_hints;
    int32_t ads_enabled;
    char last_address[512];
    char mail_address[512];
    char mail_subject[512];
    char mail_text[512];
    int32_t movie_speed;
    int32_t gif_loop;
    int32_t background_index; // 0-9 stock pictures, 10 the user's picture
    int32_t recent_count;
    char recent_paths[RECENT_DOCUMENTS][RECENT_PATH_SIZE];
    colour_record fore_colour;
    colour_record back_colour;
    int32_t fore_recent_count;
    colour_record fore_recent[RECENT_COLOURS];
    int32_t back_recent_count;
    colour_record back_recent[RECENT_COLOURS];
    float opacity;
    board_selection_record board_selection;
};

extern app_parameters g_params;

// Copy all five integers when any differs.
void set_fore_colour(const colour_record* colour);
void set_back_colour(const colour_record* colour);
// Put the current colour at the head of its recent list of 3, unless its COLORREF is there.
void remember_fore_colour();
void remember_back_colour();
// Stores value / 255 when it differs from the current opacity by more than 0.01; 1 when stored.
int set_current_opacity(int value);
