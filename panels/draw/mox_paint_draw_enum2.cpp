#include "panels/draw/mox_paint_draw_enum2.h"

#include "document/dib_preview.h"
#include "document/mox_file.h"
#include "image/drawing/dib_draw.h"
#include "panels/draw/draw_common.h"
#include "panels/family/panel_helpers.h"
#include "macro/macro_recorder.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "shell/startup/app_environment.h"
#include "shell/startup/app_parameters.h"

#include <algorithm>
#include <new>

namespace {

constexpr COLORREF handle_colour = 0x0000FF;
constexpr const char* button_hints[2] = {"paint_draw_but0", "paint_draw_but1"};

} // namespace

mox_paint_draw_enum2::~mox_paint_draw_enum2() { clear(); }

void mox_paint_draw_enum2::clear() {
    if (common) {
        common->save();
        delete common;
        common = nullptr;
    }
    delete clear_button;
    delete ok_button;
    clear_button = ok_button = nullptr;
    built = state = count = 0;
    handle_width = g_env.handle_width > 0 ? g_env.handle_width : 8;
    handle_height = g_env.handle_height > 0 ? g_env.handle_height : 8;
}

void mox_paint_draw_enum2::reset_defaults(app_win_body* body) {
    clear();
    draw_settings_set_defaults();
    build(body);
}

int mox_paint_draw_enum2::build(app_win_body* body) {
    clear();
    if (!background || !background->load("draw")) return 0;
    set_status("paint_draw_polygon");
    common = new (std::nothrow) mox_paint_draw_common(this);
    if (!common || !common->build(body)) return 0;
    clear_button = new (std::nothrow) app_common_button_simple(body);
    ok_button = new (std::nothrow) app_common_button_simple(body);
    if (!clear_button || !ok_button) return 0;
    if (!clear_button->load("Rsame\\bclear.jpg", "Rsame\\bcleara.bmp", 0, clear_at.x, clear_at.y, 3) ||
        !ok_button->load("Rsame\\bok.jpg", "Rsame\\boka.bmp", 0, ok_at.x, ok_at.y, 3))
        return 0;
    built = 1;
    update_buttons(nullptr);
    leaf_ctrl_arrows = 1;
    leaf_lock_window_size = 1;
    return 1;
}

void mox_paint_draw_enum2::update_buttons(HWND hwnd) {
    if (!built) return;
    // Enabled while a polygon is being collected.
    int changed = tool_button_enable(clear_button, state == 1);
    changed |= tool_button_enable(ok_button, state == 1);
    if (changed && hwnd) {
        if (app_win* w = tool_leaf_window()) w->body->invalidate();
    }
}

RECT mox_paint_draw_enum2::outline_rect() const {
    if (count <= 0) return RECT{0, 0, 0, 0};
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    const LONG gx = handle_width / 2 + 2, gy = handle_height / 2 + 2;
    return RECT{r.left - gx, r.top - gy, r.right + gx, r.bottom + gy};
}

void mox_paint_draw_enum2::invalidate_outline(HWND hwnd) const {
    const RECT r = outline_rect();
    if (hwnd && !IsRectEmpty(&r)) InvalidateRect(hwnd, &r, FALSE);
}

void mox_paint_draw_enum2::add_point(int x, int y) {
    if (count >= max_clicked) return;
    points[count++] = POINT{x, y};
}

int mox_paint_draw_enum2::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    if (state == 0) {
        if (!tool_press_accepted(x, y, 0)) return 0;
        invalidate_outline(hwnd);
        count = 0;
        add_point(x, y);
        state = 1;
        update_buttons(hwnd);
    } else {
        add_point(x, y);
    }
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum2::canvas_lbutton_dblclk(HWND hwnd, int x, int y) {
    if (!built || state != 1 || !tool_press_accepted(x, y, 0)) return 0;
    commit(hwnd);
    tool_invalidate_all(hwnd);
    return 1;
}

void mox_paint_draw_enum2::commit(HWND hwnd) {
    mox_file* doc = tool_document();
    // One point (clicked once or several times over) is no outline: the layer stays as it was,
    // no undo step is pushed and nothing is recorded.
    bool outline = false;
    for (int i = 1; i < count && !outline; ++i) outline = points[i].x != points[0].x || points[i].y != points[0].y;
    if (built && doc && outline) {
        if ((points[count - 1].x != points[0].x || points[count - 1].y != points[0].y) && count < max_clicked)
            points[count++] = points[0];
        common->select_pen();
        doc->push_undo(UNDO_CURRENT_LAYER);
        draw_polyline_in_view(count, common->line_width(), doc->view, doc->current_layer_bitmap(), common->engine,
                              points, g_params.fore_colour.colour, common->texture(), g_params.opacity,
                              doc->selection());
        int32_t flat[2 * max_points];
        for (int i = 0; i < count; ++i) {
            flat[2 * i] = points[i].x;
            flat[2 * i + 1] = points[i].y;
        }
        macro_record_draw(get_macro_data(), MACRO_DRAW_POLYLINE, flat, count, common->pen_key(),
                          common->line_width(), common->texture_index());
        tool_layer_changed();
    }
    count = 0;
    state = 0;
    update_buttons(hwnd);
}

int mox_paint_draw_enum2::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    if (common->key(hwnd, key)) return 1;
    if (!is_key_down(VK_CONTROL)) return 0;
    int dx = 0, dy = 0;
    const int step = g_env.nudge_step;
    switch (key) {
    case VK_LEFT: dx = -step; break;
    case VK_RIGHT: dx = step; break;
    case VK_UP: dy = -step; break;
    case VK_DOWN: dy = step; break;
    default: return 0;
    }
    invalidate_outline(hwnd);
    for (int i = 0; i < count; ++i) points[i] = POINT{points[i].x + dx, points[i].y + dy};
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum2::on_notify(HWND hwnd, DWORD key, DWORD) { return built ? common->notify(hwnd, key) : 0; }

void mox_paint_draw_enum2::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || state != 1 || count < 1 || !back_buffer) return;
    if (count > 1) dib_draw_polyline(back_buffer, points, count, 0x000000, 1.0f, false, false);
    for (int i = 0; i < count; ++i) {
        const LONG left = points[i].x - handle_width / 2, top = points[i].y - handle_height / 2;
        dib_fill_rect(back_buffer, handle_colour, left, top, left + handle_width, top + handle_height);
    }
}

int mox_paint_draw_enum2::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                        app_win* window) {
    if (!built) return 0;
    if (common->hint(x, y, hint_x, hint_y, text, style, window)) return 1;
    app_common_button* const buttons[2] = {clear_button, ok_button};
    return tool_buttons_hint(buttons, button_hints, 2, x, y, hint_x, hint_y, text, style);
}

int mox_paint_draw_enum2::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    if (common->press(hwnd, x, y, window)) return 1;
    app_common_button* const buttons[2] = {clear_button, ok_button};
    return tool_buttons_press(buttons, 2, hwnd, x, y);
}

int mox_paint_draw_enum2::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? common->drag(hwnd, x, y) : 0;
}

int mox_paint_draw_enum2::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    if (common->release(hwnd, window)) return 1;
    if (clear_button->state == BUTTON_PRESSING) {
        clear_button->set_normal();
        count = 0;
        state = 0;
        update_buttons(hwnd);
    } else if (ok_button->state == BUTTON_PRESSING) {
        ok_button->set_normal();
        commit(hwnd);
    } else {
        return 0;
    }
    tool_invalidate_all(hwnd);
    return 1;
}

void mox_paint_draw_enum2::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    common->paint(target, reference, clip, window);
    clear_button->draw(reference, clip, target, clear_button->frame);
    ok_button->draw(reference, clip, target, ok_button->frame);
}

int mox_paint_draw_enum2::current_pen(int* key, float* size) { return built ? common->current_pen(key, size) : 0; }
