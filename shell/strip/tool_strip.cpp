// The tool strip: it creates its parts (the logo, the main menu, the info bar, the view tools,
// the window and undo buttons, the recent tools, the gesture handler), routes the panel calls
// to them in a fixed order, and takes the canvas input the root window hands it before the
// board sees it. In the normal tool mode it moves the selection with the constrain key held,
// pans the view with Space held, zooms on the wheel about the document's centre, moves the
// selection or scrolls the view with the arrow keys, fills the selection on Alt+Del, turns the
// view on F13/F14 and starts the colour picker on Alt over a pen page; every other key goes to
// the menu. The view tools, the floating paste and the colour picker take the input of their
// own tool modes.
#include "document/mox_file.h"
#include "framework/app_ui.h"
#include "framework/system/app_touch.h"
#include "image/regions/rgn_record.h"
#include "panels/pen/mox_paint_pen.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"
#include "shell/chrome/mox_info.h"
#include "shell/core/core_objects.h"
#include "shell/core/core_startup.h"
#include "shell/menu/mox_menu.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/startup/parameter_store.h"
#include "shell/strip/tool_buttons.h"
#include "shell/strip/tool_canvas.h"
#include "shell/strip/tool_paste.h"
#include "shell/strip/tool_recent.h"

#include <new>

namespace {

constexpr int arrow_step = 2;     // window pixels an arrow key moves the selection
constexpr int rotation_step = 15; // degrees F13 and F14 turn the view
constexpr int VK_F13_KEY = 0x7C;
constexpr int VK_F14_KEY = 0x7D;

bool held(int key) { return GetKeyState(key) < 0; }

// The key that constrains a press to the selection: Shift while the open leaf panel uses Ctrl
// for itself.
int constrain_key() { return g_params.board_selection.uses_ctrl ? VK_SHIFT : VK_CONTROL; }

mox_file* shown_document() { return view_document(); }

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
constexpr int VK_CLOSE_BRACKET = 0xDD;
constexpr int VK_OPEN_BRACKET = 0xDB;
int step_layer(mox_file* doc, int key) {
    int step = 0;
    if (key == VK_CLOSE_BRACKET) step = 1;
    if (key == VK_OPEN_BRACKET) step = -1;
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

// Whether the board's open leaf is one of the pen group's pages (the flag the pages keep, or
// the open group itself).
bool pen_page_open() {
    if (g_params.board_selection.pen_page) return true;
    const mox_board* board = get_board_panel();
    const mox_fun_class* group = board && board->active && board->list ? board->list->open_group : nullptr;
    return group && group->open_leaf && dynamic_cast<const mox_paint_pen*>(group) != nullptr;
}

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
    pan = view_drag{};
}

int mox_tool::create(app_win*, app_win_body* body) {
    release_parts();
    created = 0;
    // Each part in turn; one that cannot be built leaves the strip uncreated.
    bool ok = (logo = new (std::nothrow) mox_tool_logo) && logo->create(body);
    if (ok && (ok = (menu = new (std::nothrow) mox_menu) != nullptr)) {
        menu->load_skin();
        menu->load_icons();
        menu->build();
        menu->built = 1;
    }
    ok = ok && (info = new (std::nothrow) mox_info) && info->create();
    ok = ok && (canvas = new (std::nothrow) mox_tool_canvas) && canvas->create(this, body);
    ok = ok && (hwnd = new (std::nothrow) mox_tool_hwnd) && hwnd->create(body);
    ok = ok && (shortcut = new (std::nothrow) mox_tool_shortcut) && shortcut->create(body);
    ok = ok && (recent = new (std::nothrow) mox_tool_recent) && recent->create(body);
    ok = ok && (gesture = new (std::nothrow) mox_tool_gesture(this));
    if (!ok) {
        release_parts();
        return 0;
    }
    created = 1;
    return 1;
}

void mox_tool::release_parts() {
    delete colour;
    colour = nullptr;
    delete paste;
    paste = nullptr;
    delete gesture;
    gesture = nullptr;
    delete recent;
    recent = nullptr;
    delete shortcut;
    shortcut = nullptr;
    delete hwnd;
    hwnd = nullptr;
    delete canvas;
    canvas = nullptr;
    delete info;
    info = nullptr;
    delete menu;
    menu = nullptr;
    delete logo;
    logo = nullptr;
}

int mox_tool::hit_content(int px, int py, app_win*) {
    if (!created) return 0;
    if (menu && menu->hit_test(px, py)) return 1;
    return canvas && canvas->tool && canvas->tool->hit_test(px, py) ? 1 : 0;
}

int mox_tool::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win*) {
    if (!created) return 0;
    int flags = 0;
    if (logo->hint_hit_test(px, py, key, hint_x, hint_y) || canvas->hint_hit_test(px, py, hint_x, hint_y, key, &flags) ||
        hwnd->hint_hit_test(px, py, key, hint_x, hint_y, &flags) ||
        shortcut->hint_hit_test(px, py, key, hint_x, hint_y, &flags) ||
        recent->hint_hit_test(px, py, key, hint_x, hint_y, &flags)) {
        if (greyed) *greyed = flags;
        return 1;
    }
    return 0;
}

int mox_tool::on_mouse_down(HWND window, int px, int py, app_win*) {
    if (!created) return 0;
    if (g_core.tool_mode == TOOL_MODE_VIEW) return canvas->on_strip_press(window, px, py);
    if (g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    return logo->on_press(px, py) || menu->on_mouse_down(window, px, py) || canvas->on_strip_press(window, px, py) ||
                   hwnd->on_press(window, px, py) || shortcut->on_press(window, px, py) ||
                   recent->on_press(window, px, py)
               ? 1
               : 0;
}

int mox_tool::on_mouse_move(HWND window, int px, int py, app_win*) {
    if (!created) return 0;
    if (g_core.tool_mode == TOOL_MODE_VIEW) return canvas->on_strip_move(window, px, py);
    if (g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    int changed = canvas->on_strip_move(window, px, py);
    // A move to where the pointer already was (the cursor put back in place when an image
    // cursor changes) is no hover: it leaves a menu opened by keys as it is.
    const bool moved = px != last_pointer.x || py != last_pointer.y;
    last_pointer = POINT{px, py};
    if (!moved && menu->tracking) return changed;
    if (!menu->tracking && !g_env.cursor_clipped) {
        if (menu->on_mouse_move(window, px, py)) changed = 1;
    } else if (menu->tracking && menu->on_tracked_move(window, px, py)) {
        // A menu opened by a click or a key stays open wherever the pointer goes; the pointer
        // still highlights its rows.
        changed = 1;
    }
    return changed;
}

int mox_tool::on_mouse_up(HWND window, int px, int py, app_win*) {
    if (!created) return 0;
    if (g_core.tool_mode == TOOL_MODE_VIEW) return canvas->on_strip_release(window, px, py);
    if (g_core.tool_mode != TOOL_MODE_NORMAL) return 0;
    if (!menu->tracking && menu->close(window)) return 1;
    return canvas->on_strip_release(window, px, py) || hwnd->on_release(window) || shortcut->on_release(window) ||
                   recent->on_release(window)
               ? 1
               : 0;
}

int mox_tool::on_timer(HWND window, UINT_PTR timer_id, app_win* panel) {
    if (!created || timer_id != TIMER_UI || !g_core.running || g_env.cursor_clipped || g_env.panel_pressed ||
        g_env.menu_open)
        return 0;
    if (!panel || !panel->body || panel->body->state != BODY_STATE_OPEN) return 0;
    int changed = logo->on_timer(window);
    if (canvas->on_timer(window)) changed = 1;
    if (info->on_timer(window)) changed = 1;
    return changed;
}

int mox_tool::get_extra_rect(RECT* out, app_win*) {
    if (!out) return 0;
    *out = RECT{0, 0, 0, 0};
    if (!created) return 0;
    menu->get_open_rect(out);
    RECT dial;
    if (canvas->tool && canvas->tool->get_extra_rect(&dial)) {
        if (IsRectEmpty(out))
            *out = dial;
        else
            UnionRect(out, out, &dial);
    }
    return 1;
}

void mox_tool::paint(HDC target, HDC window_dc, const RECT& clip, app_win*) {
    if (!created) return;
    logo->paint(window_dc, clip, target);
    info->paint(&clip, target, window_dc);
    canvas->paint(window_dc, clip, target);
    hwnd->paint(window_dc, clip, target);
    shortcut->paint(window_dc, clip, target);
    recent->paint(window_dc, clip, target);
    // Last, so that open popups lie above everything else of the strip.
    menu->draw(target, clip, window_dc);
}

int mox_tool::start_paste() {
    delete paste;
    paste = nullptr;
    set_tool_mode(TOOL_MODE_NORMAL);
    if (!created) return 0;
    paste = new (std::nothrow) mox_tool_paste;
    if (!paste || !paste->start()) {
        delete paste;
        paste = nullptr;
        return 0;
    }
    set_tool_mode(TOOL_MODE_PASTE);
    return 1;
}

int mox_tool::paste_hint(int px, int py, int* hint_x, int* hint_y, char* text, int* flags) {
    if (!created || !paste) return 0;
    if (flags) *flags = 0;
    return paste->hint_hit_test(px, py, text, hint_x, hint_y);
}

void mox_tool::start_colour_pick() {
    delete colour;
    colour = nullptr;
    set_tool_mode(TOOL_MODE_NORMAL);
    colour = new (std::nothrow) mox_tool_color;
    if (!colour) return;
    if (g_core.cursor && g_core.cursor->live) g_core.cursor->select_color_tool(g_env.main_hwnd);
    colour->active = 1;
    set_tool_mode(TOOL_MODE_PICK_COLOUR);
}

void mox_tool::stop_colour_pick(HWND) {
    delete colour;
    colour = nullptr;
    set_tool_mode(TOOL_MODE_NORMAL);
}

int mox_tool::on_gesture(const app_gesture_result& g, HWND window) {
    if (!created || !is_enabled() || drag_mode != 0 || !gesture) return 0;
    return gesture->on_gesture(g, window);
}

void mox_tool::screen_paint(dib* back_buffer, const RECT& clip) {
    if (!created || g_core.tool_mode != TOOL_MODE_PASTE || !paste || !shown_document()) return;
    paste->paint(back_buffer, clip);
}

void mox_tool::paint_view_tool(HDC, HDC, const RECT&) {}

int mox_tool::is_enabled() {
    if (!g_core.running) return 0;
    const int mode = g_core.tool_mode;
    return mode == TOOL_MODE_NORMAL || mode == TOOL_MODE_VIEW || mode == TOOL_MODE_PASTE || mode == TOOL_MODE_PICK_COLOUR
               ? 1
               : 0;
}

int mox_tool::on_notify(HWND window, DWORD key, DWORD value) {
    if (!created) return 0;
    int changed = 0;
    if (key & NOTIFY_PASTE_END) {
        delete paste;
        paste = nullptr;
        set_tool_mode(TOOL_MODE_NORMAL);
        repaint(window);
        changed = 1;
    }
    if (info->on_notify(window, key)) changed = 1;
    if (canvas->on_notify(window, key, value)) changed = 1;
    if (shortcut->on_notify(window, key)) changed = 1;
    if (key & NOTIFY_LAYERS) {
        recent->refresh();
        RECT r;
        recent->get_rect(&r);
        if (window) InvalidateRect(window, &r, FALSE);
        changed = 1;
    }
    return changed;
}

int mox_tool::on_canvas_down(HWND window, int px, int py) {
    if (!created || !is_enabled()) return 0;
    reset_drag();
    switch (g_core.tool_mode) {
    case TOOL_MODE_VIEW: return canvas->on_canvas_press(window, px, py);
    case TOOL_MODE_PASTE: return paste ? paste->on_press(window, px, py) : 0;
    case TOOL_MODE_PICK_COLOUR: return colour && colour->active ? colour->on_press(px, py) : 0;
    case TOOL_MODE_NORMAL: break;
    default: return 0;
    }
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
        pan.begin(doc, px, py);
        repaint(window);
        return 1;
    }
    return 0;
}

int mox_tool::on_canvas_move(HWND window, int px, int py) {
    if (!created || !is_enabled()) return 0;
    switch (g_core.tool_mode) {
    case TOOL_MODE_VIEW: return canvas->on_canvas_move(window, px, py);
    case TOOL_MODE_PASTE: return paste ? paste->on_move(window, px, py) : 0;
    case TOOL_MODE_PICK_COLOUR:
        // The picker lives while Alt is held.
        if (held(VK_MENU)) return colour ? colour->on_move(px, py) : 0;
        stop_colour_pick(window);
        return 1;
    case TOOL_MODE_NORMAL: break;
    default: return 0;
    }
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
        if (px == pan.last_x && py == pan.last_y) return 0;
        pan.follow(doc, window, px, py);
        return 1;
    }
    return 0;
}

int mox_tool::on_canvas_up(HWND window, int px, int py) {
    if (!created || !is_enabled()) return 0;
    switch (g_core.tool_mode) {
    case TOOL_MODE_VIEW: return canvas->on_canvas_release(window, px, py);
    case TOOL_MODE_PASTE: return paste && paste->running ? paste->on_release(window) : 0;
    case TOOL_MODE_PICK_COLOUR:
        if (colour) colour->picking = 0;
        return 0;
    case TOOL_MODE_NORMAL: break;
    default: return 0;
    }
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
    mox_file* doc = shown_document();
    // Alt with Ctrl is AltGr, which only types.
    const bool alt = alt_action_held() != 0;
    switch (g_core.tool_mode) {
    case TOOL_MODE_VIEW: return canvas->on_key(window, key);
    case TOOL_MODE_PASTE: return paste ? paste->on_key(key, window) : 0;
    case TOOL_MODE_PICK_COLOUR:
        if (doc && alt && (step_layer(doc, key) || alt_command(doc, window, key))) return 1;
        // Alt held for the picker is also the key of the menu's access letters: a letter with
        // it ends the picker and reaches the menu.
        if (key < 'A' || key > 'Z') return 0;
        stop_colour_pick(window);
        return menu_key(window, key);
    case TOOL_MODE_NORMAL: break;
    default: return 0;
    }
    // While a popup is open its keys (Escape, arrows, Enter) are the menu's; while a button is
    // held on the canvas every key is.
    if (menu->open_id || g_env.cursor_clipped) return menu_key(window, key);
    if (doc && doc->selection() && is_arrow(key) && !(g_params.board_selection.uses_ctrl && held(VK_CONTROL)))
        return nudge_selection(doc, window, key);
    if (doc && alt && alt_command(doc, window, key)) return 1;
    if (key == VK_MENU && alt && pen_page_open()) {
        start_colour_pick();
        return 1;
    }
    if (doc && is_arrow(key) && held(VK_SPACE) && doc->view->scroll_key(key)) {
        if (g_core.running) notify_post(NOTIFY_VIEW, 0);
        repaint(window);
        return 1;
    }
    // Every other key is the menu's: its shortcuts and Alt access keys work wherever the
    // pointer is.
    return menu_key(window, key);
}
