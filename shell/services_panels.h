#pragma once
#include "framework/app_win.h"
#include "platform/win_types.h"

// What the shell needs of the panel family: the board with its tabs, groups and leaves, and
// the layer panel. The panels' library fills these declarations (adding what each class holds
// besides); until it announces the service "panels" (see shell/CMakeLists.txt),
// shell/absent_panels.cpp stands in with a board that has no tab open and a layer panel that
// shows nothing, so every call below finds nothing to do.

class mox_board;
class mox_fun_class;
class mox_enum_class;

// A tab of the board (paint, dark, lib): the head of the canvas event chain.
class mox_list_class {
public:
    virtual ~mox_list_class();

    int dispatch_notify(HWND window, DWORD key, DWORD value);
    int dispatch_canvas_lbutton_up(HWND window, int x, int y);
    int dispatch_canvas_lbutton_dblclk(HWND window, int x, int y);
    int dispatch_canvas_rbutton_down(HWND window, int x, int y);
    int dispatch_canvas_rbutton_up(HWND window, int x, int y);
    int dispatch_canvas_key_down(HWND window, int key);
    int dispatch_canvas_key_up(HWND window, int key);
    int dispatch_canvas_char(HWND window, int key);

    int32_t alive = 0;
    mox_board* board = nullptr;
    int32_t tab_id = -1;
    int32_t selected_group = -1;
    mox_fun_class* open_group = nullptr;
};

// A group of a tab: the content of PANEL_FUN.
class mox_fun_class : public app_win_class {
public:
    void dispatch_screen_paint(HDC memory, HDC paint, const RECT* update);

    int32_t created = 0;
    mox_list_class* owner_tab = nullptr;
    int32_t group_index = -1;
    int32_t selected_item = -1;
    mox_enum_class* open_leaf = nullptr;
};

// A leaf page: the content of PANEL_ENUM.
class mox_enum_class : public app_win_class {
public:
    int32_t created = 0;
    mox_fun_class* parent_group = nullptr;
    int32_t item_index = -1;
};

// The colour swatches of the board.
class mox_board_color {
public:
    virtual ~mox_board_color();
    // 1 when the swatches were reloaded (the foreground and background keys).
    int on_notify(HWND window, DWORD key);
};

// The board: content of PANEL_BOARD.
class mox_board : public app_win_class {
public:
    mox_board();
    ~mox_board() override;
    int is_enabled() override;

    void select_tab(int tab, int item, int sub_item);
    void open_tab(int tab);
    void update_tab_buttons();
    int on_canvas_lbutton_down(HWND window, int x, int y);
    int on_canvas_mouse_move(HWND window, int x, int y);
    int on_canvas_timer(UINT_PTR timer_id, HWND window);

    int32_t created = 0;
    mox_board_color* color = nullptr;
    int32_t current_tab = -1;
    mox_list_class* list = nullptr;
};

// The layer panel: content of PANEL_LAYER.
class mox_layer : public app_win_class {
public:
    mox_layer();
    ~mox_layer() override;
    int is_enabled() override;

    int on_notify(HWND window, DWORD key, DWORD value);
    int on_key(int key);
    void sync(int scroll);

    int32_t created = 0;
};

// The painting tab.
class mox_paint : public mox_list_class {
public:
    // Which leaf a group of the painting tab opens next.
    static void set_group_selection(int group, int item);
};
