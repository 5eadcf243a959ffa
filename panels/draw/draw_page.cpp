/*
 * Gives the draw pages their shared frame: the common pen controls plus a row of up to max_buttons
 * buttons. A page hands its button pictures to build_with_buttons and learns of a click through
 * button_released. Hints, presses and releases go to the common controls first and reach the
 * buttons only if those did not take them. drop_parts undoes the build and saves the pen choices
 * on the way.
 */
#include "panels/draw/draw_page.h"

#include "framework/widgets/app_common.h"
#include "macro_records/macro_recorder.h"
#include "panels/draw/draw_common.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"

#include <new>
#include <utility>
#include <vector>

namespace {

// The hint of each button by its place in the row.
constexpr const char* button_hints[mox_paint_draw_page::max_buttons] = {"paint_draw_but0", "paint_draw_but1",
                                                                        "paint_draw_but2"};

} // namespace

// Both outputs are zeroed even when the key is no arrow and the answer is false. Screen y grows
// downwards, so with a step of 1 Up gives (0, -1).
bool draw_arrow_step(int key, int* dx, int* dy) {
    const int step = g_env.nudge_step;
    *dx = *dy = 0;
    switch (key) {
    case VK_LEFT: *dx = -step; return true;
    case VK_RIGHT: *dx = step; return true;
    case VK_UP: *dy = -step; return true;
    case VK_DOWN: *dy = step; return true;
    default: return false;
    }
}

void draw_invalidate(HWND hwnd, const RECT& r) {
    // The window test matters: InvalidateRect with a null window repaints every window on the
    // screen.
    if (hwnd && !IsRectEmpty(&r)) InvalidateRect(hwnd, &r, FALSE);
}

int mox_paint_draw_page::make_common(app_win_body* body) {
    common = new (std::nothrow) mox_paint_draw_common(this);
    // A common part whose build failed stays in place until drop_parts deletes it. Its save does
    // nothing then, so the remembered settings survive.
    return common && common->build(body) ? 1 : 0;
}

int mox_paint_draw_page::build_with_buttons(app_win_body* body, const char* status, const button_look* looks,
                                            int count) {
    // Anything built earlier is cleared first. count must not exceed max_buttons, since the event
    // methods copy the row into arrays of that size, and looks needs count entries.
    clear();
    if (!background || !background->load("draw")) return 0;
    set_status(status);
    if (!make_common(body)) return 0;
    // All the buttons are made before any is loaded.
    button_count = count;
    for (int i = 0; i < count; ++i) buttons[i] = new (std::nothrow) app_common_button_simple(body);
    for (int i = 0; i < count; ++i)
        if (!buttons[i]) return 0;
    for (int i = 0; i < count; ++i)
        if (!buttons[i]->load(looks[i].picture, looks[i].mask, 0, looks[i].at.x, looks[i].at.y, 3)) return 0;
    // enable_buttons does nothing until built is set, so this has to come before update_buttons
    // for the first enabled states to take effect.
    built = 1;
    update_buttons(nullptr);
    // Ctrl with the arrows moves the points, and the layout stays while they are collected.
    g_params.board_selection.uses_ctrl = 1;
    g_params.board_selection.lock_layout = 1;
    return 1;
}

void mox_paint_draw_page::drop_parts() {
    if (common) {
        // The choices are read from the live widgets, so they must be saved before the part is
        // deleted.
        common->save();
        delete common;
        common = nullptr;
    }
    // Walks the whole array rather than button_count, so a row that was only partly made is freed
    // as well. Each slot is set to null before its button is deleted.
    for (app_common_button_simple*& b : buttons) delete std::exchange(b, nullptr);
    button_count = 0;
    built = 0;
}

// enabled needs one entry for each button in the row. The |= sets all of them even after the first
// change, and the body is repainted once at the end, only if something changed and a window was
// given.
void mox_paint_draw_page::enable_buttons(HWND hwnd, const bool* enabled) {
    if (!built) return;
    int changed = 0;
    for (int i = 0; i < button_count; ++i) changed |= tool_button_enable(buttons[i], enabled[i]);
    if (changed && hwnd) {
        if (app_win* w = tool_leaf_window()) w->body->invalidate();
    }
}

void mox_paint_draw_page::record_points(int sub_kind, const POINT* points, int count, int width) const {
    // A negative count is treated as 0, because its conversion to size_t would ask for a huge
    // buffer.
    std::vector<int32_t> flat(2 * size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        flat[2 * i] = points[i].x;
        flat[2 * i + 1] = points[i].y;
    }
    // The points (1, 2) and (3, 4) are passed as 1, 2, 3, 4 with a count of 2: count is in points,
    // not numbers. common is used unchecked, so the page must be built.
    macro_record_draw(get_macro_data(), sub_kind, flat.data(), count, common->pen_key(), width, common->texture_index());
}

void mox_paint_draw_page::reset_defaults(app_win_body* body) {
    clear();
    // The defaults go in after clear and before build: build reads draw_settings, and a later
    // drop_parts would write the old choices over them.
    draw_settings_set_defaults();
    build(body);
}

int mox_paint_draw_page::current_pen(int* key, float* size) { return built ? common->current_pen(key, size) : 0; }

int mox_paint_draw_page::on_notify(HWND hwnd, DWORD key, DWORD) { return built ? common->notify(hwnd, key) : 0; }

int mox_paint_draw_page::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) {
    if (!built) return 0;
    if (common->hint(x, y, hint_x, hint_y, text, style, window)) return 1;
    if (button_count == 0) return 0;
    // Copied one by one because an array of pointers to the derived button cannot be passed as an
    // array of pointers to its base.
    app_common_button* row[max_buttons] = {};
    for (int i = 0; i < button_count; ++i) row[i] = buttons[i];
    return tool_buttons_hint(row, button_hints, button_count, x, y, hint_x, hint_y, text, style);
}

int mox_paint_draw_page::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    // A 1 from press can also mean that the page closed during the click, so return without
    // touching any member.
    if (common->press(hwnd, x, y, window)) return 1;
    if (button_count == 0) return 0;
    app_common_button* row[max_buttons] = {};
    for (int i = 0; i < button_count; ++i) row[i] = buttons[i];
    return tool_buttons_press(row, button_count, hwnd, x, y);
}

int mox_paint_draw_page::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? common->drag(hwnd, x, y) : 0;
}

int mox_paint_draw_page::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    if (common->release(hwnd, window)) return 1;
    for (int i = 0; i < button_count; ++i) {
        // Finds the button by its pressing state; the pointer position at release is not looked
        // at.
        if (buttons[i]->state != BUTTON_PRESSING) continue;
        // Reset before the callback, so that a state set by button_released, such as disabled, is
        // not overwritten.
        buttons[i]->set_normal();
        button_released(hwnd, i);
        tool_invalidate_all(hwnd);
        return 1;
    }
    return 0;
}

void mox_paint_draw_page::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    common->paint(target, reference, clip, window);
    // Drawn after the common controls, so the buttons lie on top where the two overlap.
    for (int i = 0; i < button_count; ++i) buttons[i]->draw(reference, clip, target, buttons[i]->frame);
}
