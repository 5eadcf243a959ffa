#include "panels/draw/mox_paint_draw_enum12.h"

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

#include <new>

namespace {

constexpr COLORREF black = 0x000000;
constexpr COLORREF red = 0x0000FF;
constexpr COLORREF blue = 0xFF0000;
constexpr COLORREF green = 0x00FF00;
constexpr COLORREF magenta = 0xFF00FF;

constexpr const char* button_hints[3] = {"paint_draw_but0", "paint_draw_but1", "paint_draw_but2"};

void fill_square(dib* target, const bezier_points& b, POINT p, COLORREF colour) {
    const LONG left = p.x - b.handle_width / 2, top = p.y - b.handle_height / 2;
    dib_fill_rect(target, colour, left, top, left + b.handle_width, top + b.handle_height);
}

} // namespace

mox_paint_draw_enum12::~mox_paint_draw_enum12() { clear(); }

void mox_paint_draw_enum12::clear() {
    if (common) {
        common->save();
        delete common;
        common = nullptr;
    }
    delete clear_button;
    delete ok_button;
    delete end_button;
    clear_button = ok_button = end_button = nullptr;
    built = 0;
    curve.count = 0;
    curve.mode = BEZIER_EMPTY;
    curve.current = -1;
    curve.side = 0;
    curve.handle_width = g_env.handle_width > 0 ? g_env.handle_width : 8;
    curve.handle_height = g_env.handle_height > 0 ? g_env.handle_height : 8;
}

void mox_paint_draw_enum12::reset_defaults(app_win_body* body) {
    clear();
    draw_settings_set_defaults();
    build(body);
}

int mox_paint_draw_enum12::build(app_win_body* body) {
    clear();
    if (!draw_settings.initialised) draw_settings_set_defaults();
    if (!background || !background->load("draw")) return 0;
    set_status("paint_draw_bezier");
    common = new (std::nothrow) mox_paint_draw_common(this);
    if (!common || !common->build(body)) return 0;
    clear_button = new (std::nothrow) app_common_button_simple(body);
    ok_button = new (std::nothrow) app_common_button_simple(body);
    end_button = new (std::nothrow) app_common_button_simple(body);
    if (!clear_button || !ok_button || !end_button) return 0;
    if (!clear_button->load("Rsame\\bclear.jpg", "Rsame\\bcleara.bmp", 0, clear_at.x, clear_at.y, 3) ||
        !ok_button->load("Rsame\\bok.jpg", "Rsame\\boka.bmp", 0, ok_at.x, ok_at.y, 3) ||
        !end_button->load("Rsame\\bend.jpg", "Rsame\\benda.bmp", 0, end_at.x, end_at.y, 3))
        return 0;
    built = 1;
    update_buttons(nullptr);
    leaf_ctrl_arrows = 1;
    leaf_lock_window_size = 1;
    return 1;
}

void mox_paint_draw_enum12::update_buttons(HWND hwnd) {
    if (!built) return;
    int changed = tool_button_enable(clear_button, curve.mode != BEZIER_EMPTY);
    changed |= tool_button_enable(ok_button, curve.mode != BEZIER_EMPTY);
    changed |= tool_button_enable(end_button, curve.mode == BEZIER_ADDING);
    if (changed && hwnd) {
        if (app_win* w = tool_leaf_window()) w->body->invalidate();
    }
}

void mox_paint_draw_enum12::set_mode(HWND hwnd, int mode) {
    curve.mode = mode;
    update_buttons(hwnd);
}

void mox_paint_draw_enum12::invalidate_outline(HWND hwnd) const {
    const RECT r = bezier_outline_rect(&curve, built);
    if (hwnd && !IsRectEmpty(&r)) InvalidateRect(hwnd, &r, FALSE);
}

int mox_paint_draw_enum12::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    switch (curve.mode) {
    case BEZIER_EMPTY:
        if (!tool_press_accepted(x, y, 0)) return 0;
        invalidate_outline(hwnd);
        bezier_clear_points(&curve, built);
        bezier_add_point(&curve, built, x, y);
        set_mode(hwnd, BEZIER_ADDING);
        break;
    case BEZIER_ADDING:
        invalidate_outline(hwnd);
        bezier_add_point(&curve, built, x, y);
        break;
    case BEZIER_EDITING: {
        bool hit = false;
        for (int k = 1; k <= (curve.count - 1) / 3; ++k) {
            if (!bezier_hit_point(&curve, built, 3 * k, x, y)) continue;
            invalidate_outline(hwnd);
            set_mode(hwnd, BEZIER_SELECTED);
            curve.current = k;
            curve.side = 0;
            hit = true;
        }
        if (!hit) return 0;
        break;
    }
    case BEZIER_SELECTED:
        invalidate_outline(hwnd);
        if (bezier_handle_hit(&curve, built, 0, x, y)) {
            curve.side = 0;
            set_mode(hwnd, BEZIER_DRAGGING);
        } else if (bezier_handle_hit(&curve, built, 1, x, y)) {
            curve.side = 1;
            set_mode(hwnd, BEZIER_DRAGGING);
        } else {
            set_mode(hwnd, BEZIER_EDITING);
        }
        break;
    default: return 0;
    }
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || curve.mode != BEZIER_DRAGGING) return 0;
    const int b = curve.current;
    if (b < 1 || 3 * b >= curve.count) return 0;
    invalidate_outline(hwnd);
    const POINT anchor = curve.points[3 * b], previous = curve.points[3 * (b - 1)];
    if (curve.side == 0) {
        x = 2 * anchor.x - x;
        y = 2 * anchor.y - y;
    }
    curve.points[3 * b - 1] = POINT{x, y};
    curve.points[3 * b - 2] = POINT{(previous.x + x) / 2, (previous.y + y) / 2};
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!built || curve.mode != BEZIER_DRAGGING) return 0;
    invalidate_outline(hwnd);
    set_mode(hwnd, BEZIER_EDITING);
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_lbutton_dblclk(HWND hwnd, int x, int y) {
    if (!built) return 0;
    switch (curve.mode) {
    case BEZIER_ADDING:
        if (!tool_press_accepted(x, y, 0)) return 0;
        invalidate_outline(hwnd);
        set_mode(hwnd, BEZIER_EDITING);
        break;
    case BEZIER_EDITING:
        invalidate_outline(hwnd);
        commit(hwnd);
        tool_invalidate_all(hwnd);
        break;
    case BEZIER_SELECTED:
        invalidate_outline(hwnd);
        set_mode(hwnd, BEZIER_EDITING);
        break;
    default: return 0;
    }
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    if (common->key(hwnd, key)) return 1;
    if (curve.mode > BEZIER_SELECTED || !is_key_down(VK_CONTROL)) return 0;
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
    auto nudge = [&](int i) {
        if (i >= 0 && i < curve.count) curve.points[i] = POINT{curve.points[i].x + dx, curve.points[i].y + dy};
    };
    const int b = curve.current;
    if (curve.mode == BEZIER_SELECTED && b >= 1) {
        for (int i : {3 * b, 3 * b - 2, 3 * b - 1}) nudge(i);
    } else {
        for (int i = 0; i < curve.count; ++i) nudge(i);
    }
    invalidate_outline(hwnd);
    return 1;
}

void mox_paint_draw_enum12::commit(HWND hwnd) {
    mox_file* doc = tool_document();
    if (built && doc && curve.count >= 2) {
        common->select_pen();
        doc->push_undo(UNDO_CURRENT_LAYER);
        const int width = common->line_width();
        draw_bezier_in_view(curve.points, curve.count, g_params.fore_colour.colour, width, doc->view,
                            doc->current_layer_bitmap(), common->engine, common->texture(), g_params.opacity,
                            doc->selection());
        int32_t flat[2 * BEZIER_MAX_POINTS];
        for (int i = 0; i < curve.count; ++i) {
            flat[2 * i] = curve.points[i].x;
            flat[2 * i + 1] = curve.points[i].y;
        }
        macro_record_draw(get_macro_data(), MACRO_DRAW_BEZIER, flat, curve.count, common->pen_key(), width,
                          common->texture_index());
        tool_layer_changed();
    }
    curve.count = 0;
    curve.current = -1;
    set_mode(hwnd, BEZIER_EMPTY);
}

int mox_paint_draw_enum12::on_notify(HWND hwnd, DWORD key, DWORD) { return built ? common->notify(hwnd, key) : 0; }

void mox_paint_draw_enum12::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || curve.mode == BEZIER_EMPTY || !back_buffer || curve.count < 1) return;
    if (curve.count >= 4) dib_draw_bezier(back_buffer, curve.points, curve.count, false, black, 1.0f, false, false);
    const COLORREF anchor_colour = curve.mode >= BEZIER_EDITING ? red : blue;
    for (int i = 0; i < curve.count; i += 3) fill_square(back_buffer, curve, curve.points[i], anchor_colour);
    if (curve.mode < BEZIER_SELECTED || curve.current < 1 || 3 * curve.current >= curve.count) return;
    const POINT control = bezier_handle_point(&curve, 1), mirrored = bezier_handle_point(&curve, 0);
    dib_draw_line(back_buffer, control.x, control.y, mirrored.x, mirrored.y, black, 1.0f, false);
    fill_square(back_buffer, curve, mirrored, green);
    if (curve.current == curve.count / 3) fill_square(back_buffer, curve, curve.points[3 * curve.current], magenta);
    fill_square(back_buffer, curve, control, blue);
}

int mox_paint_draw_enum12::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                         app_win* window) {
    if (!built) return 0;
    if (common->hint(x, y, hint_x, hint_y, text, style, window)) return 1;
    app_common_button* const buttons[3] = {clear_button, ok_button, end_button};
    return tool_buttons_hint(buttons, button_hints, 3, x, y, hint_x, hint_y, text, style);
}

int mox_paint_draw_enum12::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    if (common->press(hwnd, x, y, window)) return 1;
    app_common_button* const buttons[3] = {clear_button, ok_button, end_button};
    return tool_buttons_press(buttons, 3, hwnd, x, y);
}

int mox_paint_draw_enum12::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? common->drag(hwnd, x, y) : 0;
}

int mox_paint_draw_enum12::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    if (common->release(hwnd, window)) return 1;
    if (clear_button->state == BUTTON_PRESSING) {
        clear_button->set_normal();
        curve.count = 0;
        curve.current = -1;
        set_mode(hwnd, BEZIER_EMPTY);
    } else if (ok_button->state == BUTTON_PRESSING) {
        ok_button->set_normal();
        commit(hwnd);
    } else if (end_button->state == BUTTON_PRESSING) {
        end_button->set_normal();
        set_mode(hwnd, BEZIER_EDITING);
    } else {
        return 0;
    }
    update_buttons(hwnd);
    tool_invalidate_all(hwnd);
    return 1;
}

void mox_paint_draw_enum12::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    common->paint(target, reference, clip, window);
    for (app_common_button_simple* b : {clear_button, ok_button, end_button}) b->draw(reference, clip, target, b->frame);
}

int mox_paint_draw_enum12::current_pen(int* key, float* size) { return built ? common->current_pen(key, size) : 0; }
