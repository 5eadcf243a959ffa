// The tool strip: its parts (the main menu and the info bar; the logo, view tools, buttons,
// recent tools, paste and colour picker join as they are built, and until then the modes that
// belong to them take nothing) and the canvas input the root window hands it before the board
// sees it. In the normal tool mode it moves the selection with the constrain key held, pans the
// view with Space held, zooms on the wheel about the document's centre, moves the selection or
// scrolls the view with the arrow keys, fills the selection on Alt+Del and turns the view on
// F13/F14; every other key goes to the menu.
#include "shell/core_objects.h"

#include "image/regions/rgn_record.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "shell/app_core.h"
#include "shell/app_environment.h"
#include "shell/app_parameters.h"
#include "shell/app_services.h"
#include "shell/mox_info.h"
#include "shell/mox_menu.h"
#include "shell/notify_queue.h"
#include "shell/services_panels.h"
#include "document/mox_file.h"

#include <new>

namespace {

constexpr int arrow_step = 2;      // window pixels an arrow key moves the selection
constexpr int rotation_step = 15;  // degrees F13 and F14 turn the view
constexpr int VK_F13_KEY = 0x7C;
constexpr int VK_F14_KEY = 0x7D;

bool held(int key) { return GetKeyState(key) < 0; }

// The key that constrains a press to the selection: Shift while the open leaf panel uses Ctrl
// for itself.
int constrain_key() { return g_params.board_selection.uses_ctrl ? VK_SHIFT : VK_CONTROL; }

mox_file* shown_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() && doc->view && doc->view->usable() ? doc : nullptr;
}

void repaint(HWND window) {
    if (window) InvalidateRect(window, nullptr, FALSE);
}

// Alt+Del: the selection (the whole layer without one) filled with the foreground colour as
// one undo step.
int fill_with_foreground(mox_file* doc, HWND window) {
    doc->push_undo(UNDO_CURRENT_LAYER);
    doc->fill_selection(g_params.fore_colour.colour, g_params.opacity);
    repaint(window);
    return 1;
}

int turn_view(mox_file* doc, HWND window, int degrees) {
    doc->view->set_rotation(doc->view->rotation() + degrees);
    repaint(window);
    return 1;
}

// The Alt commands of the canvas: Del fills, F14 and F13 turn the view; 1 when the key was one.
int alt_command(mox_file* doc, HWND window, int key) {
    if (key == VK_DELETE) return fill_with_foreground(doc, window);
    if (key == VK_F14_KEY) return turn_view(doc, window, rotation_step);
    if (key == VK_F13_KEY) return turn_view(doc, window, -rotation_step);
    return 0;
}

// In the colour picker, Alt+] and Alt+[ make the layer above or below current, wrapping round.
int step_layer(mox_file* doc, int key) {
    int step = 0;
    if (key == 0xDD || key == 0x5D) step = 1;
    if (key == 0xDB || key == 0x5B) step = -1;
    mox_layer* panel = get_layer_panel();
    if (!step || !panel || !panel->created) return 0;
    return panel->select_layer(int(doc->data->current_index()) + step);
}

// Arrow keys with a selection: 2 window pixels turned into a document offset, so that zoom
// and rotation apply.
int nudge_selection(mox_file* doc, HWND window, int key) {
    LONG sx = 0, sy = 0;
    switch (key) {
    case VK_LEFT: sx = -arrow_step; break;
    case VK_UP: sy = -arrow_step; break;
    case VK_RIGHT: sx = arrow_step; break;
    default: sy = arrow_step; break;
    }
    const LONG dx = doc->screen_to_doc_x(sx, sy) - doc->screen_to_doc_x(0, 0);
    const LONG dy = doc->screen_to_doc_y(sx, sy) - doc->screen_to_doc_y(0, 0);
    const rgn* selection = doc->selection();
    doc->invalidate_selection(window);
    doc->move_selection(selection->x + dx, selection->y + dy);
    doc->validate_selection();
    doc->invalidate_selection(window);
    return 1;
}

bool is_arrow(int key) { return key >= VK_LEFT && key <= VK_DOWN; }

} // namespace

mox_tool::mox_tool() { reset_drag(); }
mox_tool::~mox_tool() {
    release_parts();
    reset_drag();
    created = 0;
}

void mox_tool::reset_drag() {
    drag_mode = 0;
    sel_left = sel_top = grab_dx = grab_dy = -1;
    press_x = press_y = last_x = last_y = 0;
    scroll_x = scroll_y = press_doc_x = press_doc_y = 0;
}

int mox_tool::create(app_win*, app_win_body*) {
    release_parts();
    menu = new (std::nothrow) mox_menu;
    if (!menu) return 0;
    menu->load_skin();
    menu->load_icons();
    menu->build();
    menu->built = 1;
    info = new (std::nothrow) mox_info;
    if (!info || !info->create()) {
        release_parts();
        return 0;
    }
    created = 1;
    return 1;
}

void mox_tool::release_parts() {
    delete info;
    info = nullptr;
    delete menu;
    menu = nullptr;
}

int mox_tool::hit_content(int px, int py, app_win*) {
    if (!created) return 0;
    return menu && menu->hit_test(px, py) ? 1 : 0;
}

// The strip's own buttons give its hints; none of them is on the strip yet.
int mox_tool::hint_hit_test(int, int, int*, int*, char*, int*, app_win*) { return 0; }

int mox_tool::on_mouse_down(HWND hwnd, int px, int py, app_win*) {
    if (!created || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    return menu && menu->on_mouse_down(hwnd, px, py) ? 1 : 0;
}

int mox_tool::on_mouse_move(HWND hwnd, int px, int py, app_win*) {
    if (!created || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    if (!menu) return 0;
    if (!menu->tracking && !g_env.cursor_clipped) return menu->on_mouse_move(hwnd, px, py);
    // A menu opened by a click or a key stays open wherever the pointer goes; the pointer still
    // highlights its rows.
    return menu->tracking ? menu->on_tracked_move(hwnd, px, py) : 0;
}

int mox_tool::on_mouse_up(HWND hwnd, int, int, app_win*) {
    if (!created || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    if (menu && !menu->tracking) return menu->close(hwnd);
    return 0;
}

int mox_tool::on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) {
    if (!created || timer_id != TIMER_UI || !g_core.running || g_env.cursor_clipped || g_env.panel_pressed ||
        g_env.menu_open)
        return 0;
    if (!window || !window->body || window->body->state != BODY_STATE_OPEN) return 0;
    return info && info->on_timer(hwnd) ? 1 : 0;
}

int mox_tool::get_extra_rect(RECT* out, app_win*) {
    if (!out) return 0;
    *out = RECT{0, 0, 0, 0};
    if (!created) return 0;
    if (menu) menu->get_open_rect(out);
    return 1;
}

void mox_tool::paint(HDC target, HDC window_dc, const RECT& clip, app_win*) {
    if (!created) return;
    if (info) info->paint(&clip, target, window_dc);
    if (menu) menu->draw(target, clip, window_dc);
}

int mox_tool::start_paste() {
    // The floating paste joins with its own part; until then nothing can be placed and the
    // mode stays normal.
    set_tool_mode(TOOL_MODE_NORMAL);
    return 0;
}

int mox_tool::paste_hint(int, int, int*, int*, char*, int*) { return 0; }

int mox_tool::is_enabled() {
    if (!g_core.running) return 0;
    const int mode = g_core.tool_mode;
    return mode == TOOL_MODE_NORMAL || mode == TOOL_MODE_VIEW || mode == TOOL_MODE_PASTE ||
                   mode == TOOL_MODE_PICK_COLOUR
               ? 1
               : 0;
}

int mox_tool::on_notify(HWND window, DWORD key, DWORD) {
    if (!created) return 0;
    return info && info->on_notify(window, key) ? 1 : 0;
}

int mox_tool::on_canvas_down(HWND window, int px, int py) {
    if (!created || !is_enabled()) return 0;
    reset_drag();
    if (g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    mox_file* doc = shown_document();
    if (!doc) return 0;
    if (rgn* selection = doc->selection(); selection && held(constrain_key())) {
        const LONG x = doc->screen_to_doc_x(px, py), y = doc->screen_to_doc_y(px, py);
        if (rgn_get_cell(selection, x, y, nullptr)) {
            drag_mode = 1;
            sel_left = selection->x;
            sel_top = selection->y;
            grab_dx = x - sel_left;
            grab_dy = y - sel_top;
            return 1;
        }
    }
    if (point_on_document(px, py, 1) && held(VK_SPACE)) {
        drag_mode = 3;
        press_x = last_x = px;
        press_y = last_y = py;
        scroll_x = doc->view->scroll_x;
        scroll_y = doc->view->scroll_y;
        press_doc_x = doc->screen_to_doc_x(px, py);
        press_doc_y = doc->screen_to_doc_y(px, py);
        repaint(window);
        return 1;
    }
    return 0;
}

int mox_tool::on_canvas_move(HWND window, int px, int py) {
    if (!created || !is_enabled() || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    mox_file* doc = shown_document();
    if (!doc) return 0;
    if (drag_mode == 1) {
        if (!doc->selection() || !doc->view->hit_test(px, py)) return 0;
        const LONG x = doc->screen_to_doc_x(px, py) - grab_dx, y = doc->screen_to_doc_y(px, py) - grab_dy;
        if (x == sel_left && y == sel_top) return 0;
        doc->invalidate_selection(window);
        sel_left = x;
        sel_top = y;
        doc->move_selection(x, y);
        doc->invalidate_selection(window);
        return 1;
    }
    if (drag_mode == 3) {
        if (px == last_x && py == last_y) return 0;
        last_x = px;
        last_y = py;
        // The document follows the pointer from where it was at the press.
        LONG dx = px - press_x, dy = py - press_y;
        const int scrolled = doc->view->scroll_by(scroll_x, scroll_y, &dx, &dy);
        // Keep the grabbed document point under the pointer: where a margin stopped the view,
        // the cursor goes back onto the point.
        const LONG gx = doc->doc_to_screen_x(press_doc_x, press_doc_y);
        const LONG gy = doc->doc_to_screen_y(press_doc_x, press_doc_y);
        if (gx != px || gy != py) set_cursor_position(gx, gy);
        if (scrolled) repaint(window);
        return 1;
    }
    return 0;
}

int mox_tool::on_canvas_up(HWND window, int, int) {
    if (!created || !is_enabled() || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    if (drag_mode == 1) {
        if (mox_file* doc = shown_document()) {
            doc->invalidate_selection(window);
            doc->validate_selection();
            doc->invalidate_selection(window);
        }
        reset_drag();
        return 1;
    }
    if (drag_mode == 3) {
        reset_drag();
        return 1;
    }
    return 0;
}

int mox_tool::on_wheel(HWND window, int delta) {
    if (!created || !is_enabled() || g_env.cursor_clipped || g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    mox_file* doc = shown_document();
    if (!doc) return 0;
    // The document's centre stays where it is on the screen.
    const LONG cx = doc->width() / 2, cy = doc->height() / 2;
    doc->view->zoom_step_at(doc->doc_to_screen_x(cx, cy), doc->doc_to_screen_y(cx, cy), delta > 0);
    repaint(window);
    return 1;
}

int mox_tool::menu_key(HWND window, int key) { return menu && menu->on_key(window, key) ? 1 : 0; }

int mox_tool::on_key(HWND window, int key) {
    if (!created || !is_enabled()) return 0;
    if (g_core.tool_mode != TOOL_MODE_NORMAL && g_core.tool_mode != TOOL_MODE_PICK_COLOUR) return 0;
    mox_file* doc = shown_document();
    const bool alt = held(VK_MENU);
    if (g_core.tool_mode == TOOL_MODE_PICK_COLOUR)
        return doc && alt && (step_layer(doc, key) || alt_command(doc, window, key)) ? 1 : 0;
    // While a popup is open its keys (Escape, arrows, Enter) are the menu's; while a button is
    // held on the canvas every key is.
    if ((menu && menu->open_id) || g_env.cursor_clipped) return menu_key(window, key);
    if (doc && doc->selection() && is_arrow(key) && !(g_params.board_selection.uses_ctrl && held(VK_CONTROL)))
        return nudge_selection(doc, window, key);
    if (doc && alt && alt_command(doc, window, key)) return 1;
    if (doc && is_arrow(key) && held(VK_SPACE) && doc->view->scroll_key(key)) {
        if (g_core.running) notify_post(NOTIFY_VIEW, 0);
        repaint(window);
        return 1;
    }
    // Every other key is the menu's: its shortcuts and Alt access keys work wherever the
    // pointer is.
    return menu_key(window, key);
}

void mox_tool::stop_colour_pick(HWND) {}
int mox_tool::on_gesture(const app_gesture_result&, HWND) { return 0; }
void mox_tool::screen_paint(dib*, const RECT&) {}
void mox_tool::paint_view_tool(HDC, HDC, const RECT&) {}
