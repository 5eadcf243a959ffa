// The root window's input routing: each event walks a fixed chain of receivers.
#include "framework/app_ui.h"
#include "framework/system/app_touch.h"
#include "framework/windows/app_win.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_library.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/window/root_window.h"

#include <bitset>

namespace {

// The board's open tab list, when the board is created, has one open, the application runs and
// the tool mode lets the board take canvas input.
mox_list_class* board_list() {
    mox_board* board = get_board_panel();
    if (!board || !board->active || !board->list || !g_core.running) return nullptr;
    if (g_core.tool_mode != TOOL_MODE_NORMAL && g_core.tool_mode != TOOL_MODE_LIBRARY_OP) return nullptr;
    return board->list;
}

mox_board* board_taking_input() {
    mox_board* board = get_board_panel();
    return board && board->active && board->list && board_list() ? board : nullptr;
}

mox_macro* live_macro() {
    mox_macro* macro = get_macro_panel();
    return macro && macro->active ? macro : nullptr;
}

mox_tool* live_tool() {
    mox_tool* tool = get_tool_panel();
    return tool && tool->active ? tool : nullptr;
}

// The tool cursor while it is the current image cursor and shown.
mox_cursor_tool* shown_tool_cursor() {
    mox_cursor* cursor = g_core.cursor;
    return cursor && cursor->live && cursor->current == 1 && cursor->tool && cursor->tool->shown ? cursor->tool
                                                                                                 : nullptr;
}

int hide_tooltip() { return g_core.hotspot && g_core.hotspot->live && g_core.hotspot->hide() ? 1 : 0; }

// Keys that type a character: space, digits, letters, the keypad's digits and signs, and the
// punctuation keys.
bool types_character(int key) {
    return key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ||
           (key >= 0x60 && key <= 0x6F) || (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

// The left press the receivers were given and not yet the release of, with the last point they
// were given; and the keys they were told went down and not yet up. A modal box takes the
// pointer and the keyboard away from them, so these are ended for them when it opens (the
// press) and when it closes (the keys), in end_held_press and release_keys_let_go.
struct held_press {
    bool held = false;
    bool in_dispatch = false; // the receivers are still handling the press itself
    bool box_during_dispatch = false;
    int x = 0, y = 0;
} g_press;
std::bitset<256> g_keys_told_down;

} // namespace

namespace {

// A left press down the chain; with second_of_double, the press came as a double click, which
// a board page that gives it a meaning of its own (closing an outline, applying a curve) takes
// as such and every other receiver takes as the press it is, so that a quick second press is
// never lost.
int route_press_to_receivers(HWND window, int x, int y, bool second_of_double) {
    int changed = hide_tooltip();
    if (g_core.cursor && g_core.cursor->live && g_core.cursor->current >= 0 && g_core.cursor->invalidate_current(window))
        changed = 1;
    if (g_core.win_manager && g_core.win_manager->on_mouse_down(window, x, y)) return 1;
    if (mox_macro* macro = live_macro(); macro && macro->stop_on_input(window)) return 1;
    if (mox_tool* tool = live_tool(); tool && tool->on_canvas_down(window, x, y)) return 1;
    mox_board* board = board_taking_input();
    if (board && second_of_double && board->list->dispatch_canvas_lbutton_dblclk(window, x, y)) return 1;
    // The page that took the double click may have closed the board's list.
    board = board_taking_input();
    if (board && board->on_canvas_lbutton_down(window, x, y)) return 1;
    return changed;
}

int route_press(HWND window, int x, int y, bool second_of_double) {
    if (g_env.modal_open) return 0;
    g_press = held_press{true, true, false, x, y};
    int changed = route_press_to_receivers(window, x, y, second_of_double);
    g_press.in_dispatch = false;
    // A box the press itself opened had the button let go in it: the receivers, which were
    // still handling the press when it opened, get the release now.
    if (g_press.held && g_press.box_during_dispatch && !is_key_down(VK_LBUTTON) &&
        route_lbutton_up(window, g_press.x, g_press.y))
        changed = 1;
    return changed;
}

} // namespace

int route_lbutton_down(HWND window, int x, int y) { return route_press(window, x, y, false); }

int route_mouse_move(HWND window, int x, int y) {
    if (g_env.modal_open) {
        show_system_cursor();
        return 0;
    }
    if (g_press.held) {
        g_press.x = x;
        g_press.y = y;
    }
    int changed = 0;
    if (g_core.hotspot && g_core.hotspot->live && g_core.hotspot->on_mouse_move(0, x, y, window)) changed = 1;
    if (g_core.cursor && g_core.cursor->live && g_core.cursor->on_mouse_move(window, x, y)) changed = 1;
    if (g_core.win_manager && g_core.win_manager->on_mouse_move(window, x, y)) return 1;
    if (mox_tool* tool = live_tool(); tool && tool->on_canvas_move(window, x, y)) return 1;
    mox_board* board = board_taking_input();
    if (board && board->on_canvas_mouse_move(window, x, y)) return 1;
    return changed;
}

int route_lbutton_up(HWND window, int x, int y) {
    if (g_env.modal_open) return 0;
    g_press = held_press{};
    int changed = 0;
    if (g_core.cursor && g_core.cursor->live && g_core.cursor->invalidate_current(window)) changed = 1;
    if (g_core.win_manager && g_core.win_manager->on_mouse_up(window, x, y)) changed = 1;
    if (mox_tool* tool = live_tool(); tool && tool->on_canvas_up(window, x, y)) changed = 1;
    if (mox_list_class* list = board_list(); list && list->dispatch_canvas_lbutton_up(window, x, y)) changed = 1;
    return changed;
}

int route_lbutton_dblclk(HWND window, int x, int y) { return route_press(window, x, y, true); }

int route_rbutton_down(HWND window, int x, int y) {
    if (g_env.modal_open) return 0;
    hide_tooltip();
    if (g_core.running) {
        g_env.panels_visible = g_env.panels_visible ? 0 : 1;
        if (g_core.win_manager) g_core.win_manager->set_all_visible(g_env.panels_visible);
    }
    InvalidateRect(window, nullptr, FALSE);
    if (mox_list_class* list = board_list()) list->dispatch_canvas_rbutton_down(window, x, y);
    return 1;
}

int route_rbutton_up(HWND window, int x, int y) {
    if (g_env.modal_open) return 0;
    mox_list_class* list = board_list();
    return list && list->dispatch_canvas_rbutton_up(window, x, y) ? 1 : 0;
}

int route_wheel(HWND window, int delta) {
    if (g_env.modal_open) return 0;
    mox_tool* tool = live_tool();
    return tool && tool->on_wheel(window, delta) ? 1 : 0;
}

int route_key_down(HWND window, int key) {
    if (g_env.modal_open) return 0;
    g_keys_told_down.set(static_cast<size_t>(key & 0xFF));
    int changed = 0;
    if (mox_cursor_tool* cursor = shown_tool_cursor(); cursor && cursor->on_ctrl_down(window)) changed = 1;
    int taken = 0;
    if (mox_macro* macro = live_macro(); macro && macro->stop_on_input(window)) taken = 1;
    // While a page takes typing, the keys typed without Ctrl or Alt (or with AltGr, which is
    // both) are the page's first, and the ones that type never reach the tool strip's
    // shortcuts: a capital V typed into a text is a letter, not a paste.
    bool board_had_it = false;
    if (!taken && leaf_takes_typing && !ctrl_shortcut_held() && !alt_action_held()) {
        mox_list_class* list = board_list();
        if (list && list->dispatch_canvas_key_down(window, key)) return 1;
        if (types_character(key)) return changed;
        board_had_it = true;
    }
    if (mox_tool* tool = live_tool(); tool && tool->on_key(window, key)) taken = 1;
    mox_layer* layer = get_layer_panel();
    if (layer && layer->active && layer->on_key(key)) taken = 1;
    if (taken) return 1;
    if (mox_list_class* list = board_list(); list && !board_had_it) list->dispatch_canvas_key_down(window, key);
    return changed;
}

int route_key_up(HWND window, int key) {
    if (g_env.modal_open) return 0;
    g_keys_told_down.reset(static_cast<size_t>(key & 0xFF));
    int changed = 0;
    if (mox_cursor_tool* cursor = shown_tool_cursor(); cursor && cursor->on_ctrl_up(window)) changed = 1;
    mox_tool* tool = live_tool();
    if (tool && tool->is_enabled() && g_core.tool_mode == TOOL_MODE_PICK_COLOUR && key == VK_MENU) {
        tool->stop_colour_pick(window);
        return 1;
    }
    mox_list_class* list = board_list();
    return list && list->dispatch_canvas_key_up(window, key) ? 1 : changed;
}

int route_char(HWND window, int key) {
    if (g_env.modal_open) return 0;
    mox_list_class* list = board_list();
    return list && list->dispatch_canvas_char(window, key) ? 1 : 0;
}

int route_gesture(const app_gesture_result& gesture, HWND window) {
    if (g_env.modal_open || !g_core.running || g_core.tool_mode != TOOL_MODE_NORMAL || g_env.cursor_clipped ||
        g_env.menu_open)
        return 0;
    mox_tool* tool = live_tool();
    return tool && tool->on_gesture(gesture, window) ? 1 : 0;
}

void route_timer(HWND window, UINT_PTR id) {
    if (g_env.modal_open) return;
    mox_macro* macro = live_macro();
    if (g_core.tool_mode == TOOL_MODE_MACRO_PLAY) {
        if (g_core.win_manager) g_core.win_manager->on_timer(window, id);
        if (macro) macro->on_play_timer(id, window);
        return;
    }
    if (g_core.win_manager) g_core.win_manager->on_timer(window, id);
    if (macro) macro->on_play_timer(id, window);
    if (id == TIMER_UI) {
        mox_board* board = get_board_panel();
        if (board && board->active && board->is_enabled()) board->on_canvas_timer(id, window);
    }
    document_timer(window, id);
    if (g_core.popup && g_core.popup->live) g_core.popup->on_timer(id, window);
}

void end_held_press(HWND window) {
    if (g_env.modal_open || !g_press.held) return;
    if (g_press.in_dispatch) {
        g_press.box_during_dispatch = true;
        return;
    }
    if (route_lbutton_up(window, g_press.x, g_press.y)) InvalidateRect(window, nullptr, FALSE);
    notify_dispatch(window);
}

void release_keys_let_go(HWND window) {
    if (g_env.modal_open) return;
    int changed = 0;
    for (int key = 0; key < 256; ++key) {
        if (g_keys_told_down.test(static_cast<size_t>(key)) && !is_key_down(key) && route_key_up(window, key))
            changed = 1;
    }
    if (notify_dispatch(window) || changed) UpdateWindow(window);
}
