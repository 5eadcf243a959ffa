#pragma once
#include "panels/family/panel_rows.h"

// The library tab's three groups (backgrounds, characters, animations) offer up to eleven stock
// sub-libraries (0..10) and the user's own (11). Which exist is found once at start-up; rows of
// missing folders stay hidden.

constexpr int LIB_GROUP_BACK = 0, LIB_GROUP_ROLE = 1, LIB_GROUP_ANIM = 2;
constexpr int LIB_GROUP_COUNT = 3;
constexpr int LIB_ITEMS = 12;
constexpr int LIB_OWN_ITEM = 11;

// The group's 12 item rows (state -1 hidden, 1 shown with its caption).
fun_item* lib_group_items(int group);
// The folder name of a sub-library ("back3", "roleme", ...) into out; "" for bad arguments.
void lib_folder_name(int group, int item, char* out, int size);

// Remembers the first visible entry of each sub-library's page for the whole run.
struct lib_page_memory_entry {
    int32_t set;
    int32_t first_visible;
};
lib_page_memory_entry* lib_page_memory(int group, int item);

// Which numbered library folders exist; run at the end of loading the parameters.
void scan_back_library();
void scan_role_library();
void scan_anim_library();
