/*
 * Gives a fill page a roller for the tolerance and carries its value between pages through
 * fill_settings. The derived page allocates the roller, calls place_roller and then sets built;
 * the event handlers rely on that order and test only built. On closing, drop_roller has to come
 * before built is reset.
 */
#include "panels/fill/fill_tolerance_page.h"

#include "framework/windows/app_win.h"
#include "panels/widgets/mox_enum_delta.h"

#include <algorithm>

int mox_paint_fill_tolerance_page::tolerance() const { return roller ? roller->value() : 0; }

int mox_paint_fill_tolerance_page::place_roller(app_win_body* body, const RECT& track, const RECT& label) {
    // A remembered 300 would open the roller at 255, and -4 at 0.
    const int remembered = std::clamp(int(fill_settings.tolerance), 0, 255);
    // The roller must already be allocated, as it is used here without a null check.
    if (!roller->create(track.left, track.top, track.right, track.bottom, remembered, body)) return 0;
    roller->set_label("paint_fill_delta", label.left, label.top, label.right, label.bottom);
    return 1;
}

void mox_paint_fill_tolerance_page::drop_roller() {
    // A roller that was allocated but never placed is deleted without its value being read.
    if (built && roller) fill_settings.tolerance = roller->value();
    delete roller;
    roller = nullptr;
}

int mox_paint_fill_tolerance_page::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                                 app_win*) {
    return built ? roller->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_paint_fill_tolerance_page::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    return built ? roller->on_mouse_down(hwnd, x, y) : 0;
}

int mox_paint_fill_tolerance_page::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? roller->on_mouse_move(hwnd, x, y) : 0;
}

int mox_paint_fill_tolerance_page::panel_mouse_up(HWND, int, int, app_win* window) {
    // Without a window the roller gets a null body.
    return built ? roller->on_mouse_up(window ? window->body : nullptr) : 0;
}

void mox_paint_fill_tolerance_page::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (built) roller->paint(target, reference, clip, window);
}
