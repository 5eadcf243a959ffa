#include "panels/fill/mox_paint_fill_enum4.h"

#include "framework/app_win.h"
#include "paint/effects/fill.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_delta.h"
#include "panels/widgets/mox_enum_displaycolor.h"

#include <algorithm>
#include <new>

mox_paint_fill_enum4::~mox_paint_fill_enum4() { clear(); }

void mox_paint_fill_enum4::clear() {
    if (built && roller) fill_settings.tolerance = roller->value();
    delete fore;
    delete second;
    delete roller;
    fore = second = nullptr;
    roller = nullptr;
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum4::reset_defaults(app_win_body* body) {
    clear();
    fill_settings = fill_settings_record{1, 0, 0};
    build(body);
}

int mox_paint_fill_enum4::build(app_win_body* body) {
    clear();
    if (!fill_settings.initialised) fill_settings = fill_settings_record{1, 0, 0};
    const int remembered = std::clamp(int(fill_settings.tolerance), 0, 255);
    if (!background || !background->load("fill3")) return 0;
    fore = new (std::nothrow) mox_enum_displaycolor;
    second = new (std::nothrow) mox_enum_displaycolor;
    roller = new (std::nothrow) mox_enum_delta;
    if (!fore || !second || !roller) return 0;
    fore->create_fore(50, 29, 56, 42);
    if (mode() == FILL_FLOOD_GRADIENT)
        second->create_back(140, 29, 56, 42);
    else
        second->create_alpha(140, 29, 56, 42);
    if (!roller->create(roller_track.left, roller_track.top, roller_track.right, roller_track.bottom, remembered, body))
        return 0;
    roller->set_label("paint_fill_delta", roller_label.left, roller_label.top, roller_label.right, roller_label.bottom);
    built = 1;
    return 1;
}

int mox_paint_fill_enum4::tolerance() const { return roller ? roller->value() : 0; }

int mox_paint_fill_enum4::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built) return 0;
    app_win* window = tool_leaf_window();
    const int a = fore->on_notify(window, hwnd, key);
    const int b = second->on_notify(window, hwnd, key);
    return a || b ? 1 : 0;
}

int mox_paint_fill_enum4::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    return built ? roller->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_paint_fill_enum4::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    return built ? roller->on_mouse_down(hwnd, x, y) : 0;
}

int mox_paint_fill_enum4::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? roller->on_mouse_move(hwnd, x, y) : 0;
}

int mox_paint_fill_enum4::panel_mouse_up(HWND, int, int, app_win* window) {
    return built ? roller->on_mouse_up(window ? window->body : nullptr) : 0;
}

void mox_paint_fill_enum4::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    fore->paint(clip, target, window);
    second->paint(clip, target, window);
    roller->paint(target, reference, clip, window);
}
