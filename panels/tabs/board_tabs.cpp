// The three tabs of the board: their group rows, the selections they remember for the whole
// run, and their activation.
#include "panels/tabs/board_tabs.h"

#include "document/mox_file.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/tool_page.h"
#include "program/services.h"

namespace {

// Every tab row has 6 frames and no language folder; the buttons rest on the board's arc.
#define TAB_ROW(page, key, image, mask, position)                                                                      \
    { page, key, nullptr, 0, image, mask, position, 6 }

list_item g_paint_rows[mox_paint::rows] = {
    TAB_ROW(0, "PAINT_BUT0", "Rpaint\\but0.jpg", "Rpaint\\but0a.bmp", 29),
    TAB_ROW(0, "PAINT_BUT1", "Rpaint\\but1.jpg", "Rpaint\\but1a.bmp", 47),
    TAB_ROW(0, "PAINT_BUT2", "Rpaint\\but2.jpg", "Rpaint\\but2a.bmp", 64),
    TAB_ROW(0, "PAINT_BUT3", "Rpaint\\but3.jpg", "Rpaint\\but3a.bmp", 81),
    TAB_ROW(1, "PAINT_BUT4", "Rpaint\\but4.jpg", "Rpaint\\but4a.bmp", 29),
    TAB_ROW(1, "PAINT_BUT5", "Rpaint\\but5.jpg", "Rpaint\\but5a.bmp", 47),
    TAB_ROW(1, "PAINT_BUT6", "Rpaint\\but6.jpg", "Rpaint\\but6a.bmp", 64),
    TAB_ROW(1, "PAINT_BUT7", "Rpaint\\but7.jpg", "Rpaint\\but7a.bmp", 81),
};

list_item g_dark_rows[mox_dark::rows] = {
    TAB_ROW(0, "DARK_BUT0", "Rdark\\but0.jpg", "Rdark\\but0a.bmp", 29),
    TAB_ROW(0, "DARK_BUT1", "Rdark\\but1.jpg", "Rdark\\but1a.bmp", 47),
    TAB_ROW(0, "DARK_BUT2", "Rdark\\but2.jpg", "Rdark\\but2a.bmp", 64),
    TAB_ROW(0, "DARK_BUT3", "Rdark\\but3.jpg", "Rdark\\but3a.bmp", 81),
};

list_item g_lib_rows[mox_lib::rows] = {
    TAB_ROW(0, "LIB_BUT0", "Rlib\\but0.jpg", "Rlib\\but0a.bmp", 29),
    TAB_ROW(0, "LIB_BUT1", "Rlib\\but1.jpg", "Rlib\\but1a.bmp", 47),
    TAB_ROW(0, "LIB_BUT2", "Rlib\\but2.jpg", "Rlib\\but2a.bmp", 64),
};

#undef TAB_ROW

// The groups' remembered items: the pen group opens its first pen and the text group its only
// item; the shade group its only item; every other group opens nothing until chosen.
remembered_selection g_paint_groups[mox_paint::rows] = {{0, 0},  {-1, 0}, {-1, 0}, {-1, 0},
                                                        {-1, 0}, {0, 0},  {-1, 0}, {-1, 0}};
remembered_selection g_dark_groups[mox_dark::rows] = {{-1, 0}, {-1, 0}, {-1, 0}, {0, 0}};
remembered_selection g_lib_groups[mox_lib::rows] = {{-1, 0}, {-1, 0}, {-1, 0}};

// The factories the program installed, by tab.
constexpr int tab_count = 3;
board_group_factory g_group_factories[tab_count] = {};

mox_fun_class* make_group(int tab, int row, int rows, mox_list_class* list) {
    const board_group_factory factory = tab >= 0 && tab < tab_count ? g_group_factories[tab] : nullptr;
    return factory && row >= 0 && row < rows ? factory(row, list) : nullptr;
}

// Stores the item to open next in a group's row; returns the group clamped to the rows.
int remember_group_item(remembered_selection* table, int rows, int group, int item) {
    if (group < 0) group = 0;
    if (group > rows - 1) group = rows - 1;
    table[group] = item == -1 ? remembered_selection{-1, 0} : remembered_selection{item, -1};
    return group;
}

} // namespace

// ---- paint ----

mox_paint::mox_paint(mox_board* board) : mox_list_class(board, 0) {}
mox_paint::~mox_paint() { activated = 0; }
remembered_selection* mox_paint::group_selections() { return g_paint_groups; }
list_item* mox_paint::item_table() { return g_paint_rows; }
int mox_paint::activate(int, app_win_body*) {
    activated = 1;
    return 1;
}
mox_fun_class* mox_paint::create_panel(int group) {
    return activated ? make_group(tab_id, group, rows, this) : nullptr;
}
int mox_paint::set_group_selection(int group, int item) {
    return remember_group_item(g_paint_groups, rows, group, item);
}

// ---- dark ----

mox_dark::mox_dark(mox_board* board) : mox_list_class(board, 1) {}
mox_dark::~mox_dark() { activated = 0; }
remembered_selection* mox_dark::group_selections() { return g_dark_groups; }
list_item* mox_dark::item_table() { return g_dark_rows; }
int mox_dark::activate(int, app_win_body*) {
    activated = 1;
    return 1;
}
mox_fun_class* mox_dark::create_panel(int group) { return activated ? make_group(tab_id, group, rows, this) : nullptr; }
int mox_dark::set_group_selection(int group, int item) { return remember_group_item(g_dark_groups, rows, group, item); }

// ---- lib ----

mox_lib::mox_lib(mox_board* board) : mox_list_class(board, 2) {}
mox_lib::~mox_lib() { release(); }
void mox_lib::release() {
    // The placed animations are shown only while the library tab is open.
    mox_file* doc = tool_document();
    if (doc && doc->show_animations) {
        doc->show_animations = 0;
        doc->animations_running = 0;
        invalidate_document();
    }
    activated = 0;
}
remembered_selection* mox_lib::group_selections() { return g_lib_groups; }
list_item* mox_lib::item_table() { return g_lib_rows; }
int mox_lib::activate(int, app_win_body*) {
    release();
    activated = 1;
    mox_file* doc = tool_document();
    if (doc) {
        const LONG was_shown = doc->show_animations;
        doc->show_animations = 1;
        doc->animations_running = 0;
        if (!was_shown) invalidate_document();
    }
    return 1;
}
mox_fun_class* mox_lib::create_panel(int group) { return activated ? make_group(tab_id, group, rows, this) : nullptr; }
int mox_lib::set_group_selection(int group, int item) { return remember_group_item(g_lib_groups, rows, group, item); }

void set_board_group_factory(int tab, board_group_factory factory) {
    if (tab >= 0 && tab < tab_count) g_group_factories[tab] = factory;
}

int set_board_group_selection(int tab, int group, int item) {
    switch (tab) {
    case 0: return mox_paint::set_group_selection(group, item);
    case 1: return mox_dark::set_group_selection(group, item);
    case 2: return mox_lib::set_group_selection(group, item);
    default: return 0;
    }
}
