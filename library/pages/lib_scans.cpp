// The start-up scans of the library folders and the rows they fill.
#include "library/pages/lib_scans.h"

#include "platform/system/win_file.h"
#include "platform/text_format.h"
#include "program/records/env_record.h"

#include <cstdio>
#include <cstring>

namespace {

// Indexed by the LIB_GROUP constants, so the order must stay back, role, anim; the same words
// build the folder names under Glib and the picture paths under Rlib.
constexpr const char* group_names[LIB_GROUP_COUNT] = {"back", "role", "anim"};
constexpr const char* caption_stems[LIB_GROUP_COUNT] = {"LIB_BACK_BUT", "LIB_ROLE_BUT", "LIB_ANIM_BUT"};

fun_item g_items[LIB_GROUP_COUNT][LIB_ITEMS];
bool g_rows_ready[LIB_GROUP_COUNT] = {};
lib_page_memory_entry g_memory[LIB_GROUP_COUNT][LIB_ITEMS];

// Every row hidden on page 0, with its caption key and the group's shared button picture.
void reset_rows(int group) {
    for (int item = 0; item < LIB_ITEMS; ++item) {
        fun_item& row = g_items[group][item];
        // Clearing the whole row first lets a repeated scan start clean, without positions left
        // from the previous one.
        row = fun_item{};
        row.state = -1;
        row.frames = 7;
        if (item == LIB_OWN_ITEM) {
            std::snprintf(row.caption_key, sizeof row.caption_key, "%sME", caption_stems[group]);
            std::snprintf(row.image, sizeof row.image, "Rlib\\%s\\butme.jpg", group_names[group]);
        } else {
            std::snprintf(row.caption_key, sizeof row.caption_key, "%s%d", caption_stems[group], item);
            std::snprintf(row.image, sizeof row.image, "Rlib\\%s\\but.jpg", group_names[group]);
        }
    }
    // Set here so that lib_group_items does not reset the rows again and lose what a scan found.
    g_rows_ready[group] = true;
}

bool folder_exists(int group, int item) {
    char name[64], short_name[80];
    lib_folder_name(group, item, name, sizeof name);
    std::snprintf(short_name, sizeof short_name, "Glib\\%s", name);
    // A plain file with the folder's name does not count: for item 3 of the first group,
    // Glib\back3 must carry the directory attribute.
    const DWORD attributes = GetFileAttributesA(resource_path(short_name, 0));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The n-th folder found (from 0) is shown on group page n div 4, at (8, 50 + 64 (n mod 4)).
void scan(int group) {
    reset_rows(group);
    // Counts existing folders only, so missing ones leave no gap. With items 0, 2, 5, 7 and 9
    // present, item 7 is found as number 3 (page 0, y 242) and item 9 as number 4 (page 1, y 50).
    int found = 0;
    for (int item = 0; item < LIB_ITEMS; ++item) {
        if (!folder_exists(group, item)) continue;
        fun_item& row = g_items[group][item];
        row.state = 1;
        row.page = found / 4;
        row.x = 8;
        row.y = 50 + 64 * (found % 4);
        ++found;
    }
}

} // namespace

// Returns the static rows themselves, not a copy, so a later scan changes them in place under
// whoever holds the pointer.
fun_item* lib_group_items(int group) {
    if (group < 0 || group >= LIB_GROUP_COUNT) return nullptr;
    // Before any scan every row is hidden.
    if (!g_rows_ready[group]) reset_rows(group);
    return g_items[group];
}

void lib_folder_name(int group, int item, char* out, int size) {
    if (!out || size <= 0) return;
    // Emptied before the range check, so a bad group or item yields "", which
    // mox_lib_anim_op::init_stock tests for.
    out[0] = 0;
    if (group < 0 || group >= LIB_GROUP_COUNT || item < 0 || item >= LIB_ITEMS) return;
    if (item == LIB_OWN_ITEM)
        std::snprintf(out, size_t(size), "%sme", group_names[group]);
    else
        std::snprintf(out, size_t(size), "%s%d", group_names[group], item);
}

lib_page_memory_entry* lib_page_memory(int group, int item) {
    if (group < 0 || group >= LIB_GROUP_COUNT || item < 0 || item >= LIB_ITEMS) return nullptr;
    // The table is static and starts zeroed, so set reads 0 until a caller writes the entry.
    return &g_memory[group][item];
}

void scan_back_library() { scan(LIB_GROUP_BACK); }
void scan_role_library() { scan(LIB_GROUP_ROLE); }
void scan_anim_library() { scan(LIB_GROUP_ANIM); }
