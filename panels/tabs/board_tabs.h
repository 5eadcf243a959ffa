#pragma once
#include "panels/family/mox_list_class.h"

// The board's three tabs. Each gives its group rows, its remembered selections and its group
// factory; a row whose group is not part of the program yet opens nothing.

// Tab 0: the painting tools (pens, fill, selection, transform, draw, text, stamps, effects).
class mox_paint : public mox_list_class {
public:
    static constexpr int rows = 8;

    explicit mox_paint(mox_board* board);
    ~mox_paint() override;
    int item_count() override { return rows; }
    remembered_selection* group_selections() override;
    list_item* item_table() override;
    int activate(int remembered_group, app_win_body* body) override;
    mox_fun_class* create_panel(int group) override;

    // Which leaf a group opens next (item -1: none, on page 0); returns the group clamped to
    // 0..7.
    static int set_group_selection(int group, int item);
};

// Tab 1: the adjustments (adjust, filter, style, shade).
class mox_dark : public mox_list_class {
public:
    static constexpr int rows = 4;

    explicit mox_dark(mox_board* board);
    ~mox_dark() override;
    int item_count() override { return rows; }
    remembered_selection* group_selections() override;
    list_item* item_table() override;
    int activate(int remembered_group, app_win_body* body) override;
    mox_fun_class* create_panel(int group) override;

    static int set_group_selection(int group, int item);
};

// Tab 2: the stock libraries (backgrounds, characters, animations).
class mox_lib : public mox_list_class {
public:
    static constexpr int rows = 3;

    explicit mox_lib(mox_board* board);
    ~mox_lib() override;
    int item_count() override { return rows; }
    remembered_selection* group_selections() override;
    list_item* item_table() override;
    int activate(int remembered_group, app_win_body* body) override;
    mox_fun_class* create_panel(int group) override;

    static int set_group_selection(int group, int item);
    // Hides the document's placed animations (shown only while this tab is open).
    void release();
};

// The set_group_selection of tab 0, 1 or 2.
int set_board_group_selection(int tab, int group, int item);

// What makes the groups of a tab, by row: a new group of the row owned by the tab, or null while
// that group is not part of the program. The groups of the adjustment and library tabs live
// above the panels, so the program installs one factory a tab at start (the shell's
// board_groups.cpp, where a group joins its tab with one line); a tab without one opens nothing.
using board_group_factory = mox_fun_class* (*)(int row, mox_list_class* tab);
// tab 0 paint, 1 dark, 2 lib; null takes the tab's factory away.
void set_board_group_factory(int tab, board_group_factory factory);
