// Stands in for the panel family while it is not part of the build: the board has no tab
// open, the layer panel shows nothing, and every canvas event finds no taker.
#include "shell/app_core.h"
#include "shell/services_panels.h"

int32_t leaf_ctrl_arrows = 0;
int32_t leaf_alt_picks_colour = 0;
int32_t leaf_lock_window_size = 0;

// Without the panels no tool is offered, so none is unavailable and the tool table has no
// command (a command id of 0 is no command).
int toollist_item_disabled(int, int, int) { return 0; }
const tool_id_row tool_id_table[TOOL_ID_ROWS] = {};

mox_list_class::~mox_list_class() = default;
int mox_list_class::dispatch_canvas_tooltip(int, int, int*, int*, char*, int*) { return 0; }
int mox_list_class::dispatch_notify(HWND, DWORD, DWORD) { return 0; }
int mox_list_class::dispatch_canvas_lbutton_up(HWND, int, int) { return 0; }
int mox_list_class::dispatch_canvas_lbutton_dblclk(HWND, int, int) { return 0; }
int mox_list_class::dispatch_canvas_rbutton_down(HWND, int, int) { return 0; }
int mox_list_class::dispatch_canvas_rbutton_up(HWND, int, int) { return 0; }
int mox_list_class::dispatch_canvas_key_down(HWND, int) { return 0; }
int mox_list_class::dispatch_canvas_key_up(HWND, int) { return 0; }
int mox_list_class::dispatch_canvas_char(HWND, int) { return 0; }
void mox_list_class::dispatch_screen_paint(HDC, HDC, const RECT*) {}

void mox_fun_class::dispatch_screen_paint(HDC, HDC, const RECT*) {}

void mox_enum_class::request_close() {}
void mox_enum_class::release_panel() {
    leaf_ctrl_arrows = 0;
    leaf_alt_picks_colour = 0;
    leaf_lock_window_size = 0;
}

mox_board_color::~mox_board_color() = default;
int mox_board_color::on_notify(HWND, DWORD) { return 0; }

mox_board::mox_board() = default;
mox_board::~mox_board() = default;
int mox_board::is_enabled() {
    return g_core.running && (g_core.tool_mode == TOOL_MODE_NORMAL || g_core.tool_mode == TOOL_MODE_LIBRARY_OP) ? 1 : 0;
}
void mox_board::select_tab(int, int, int) {}
void mox_board::open_tab(int) {}
void mox_board::update_tab_buttons() {}
int mox_board::on_canvas_lbutton_down(HWND, int, int) { return 0; }
int mox_board::on_canvas_mouse_move(HWND, int, int) { return 0; }
int mox_board::on_canvas_timer(UINT_PTR, HWND) { return 0; }
void mox_board::on_canvas_paint(dib*, const RECT*) {}

// The stand-in layer panel counts as ready, so the menu's layer commands work on the
// document; its refresh shows nothing.
mox_layer::mox_layer() { created = 1; }
mox_layer::~mox_layer() = default;
int mox_layer::is_enabled() { return g_core.running ? 1 : 0; }
int mox_layer::on_notify(HWND, DWORD, DWORD) { return 0; }
int mox_layer::on_key(int) { return 0; }
void mox_layer::sync(int) {}
int mox_layer::select_layer(int) { return 0; }

int mox_paint::set_group_selection(int group, int) { return group < 0 ? 0 : (group > 7 ? 7 : group); }
