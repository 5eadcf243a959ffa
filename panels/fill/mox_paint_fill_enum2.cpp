/*
 * Shows two colour swatches for the gradient items and repaints them on notifications. The page
 * keeps nothing in fill_settings, so going back to the defaults is just a rebuild. A subclass
 * changes the second swatch through make_second_swatch, which build calls once both swatches
 * exist.
 */
#include "panels/fill/mox_paint_fill_enum2.h"

#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_displaycolor.h"

#include <new>

mox_paint_fill_enum2::~mox_paint_fill_enum2() { clear(); }

void mox_paint_fill_enum2::clear() {
    delete fore;
    delete second;
    fore = second = nullptr;
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum2::reset_defaults(app_win_body* body) {
    clear();
    build(body);
}

void mox_paint_fill_enum2::make_second_swatch() { second->create_back(166, 20, 80, 60); }

int mox_paint_fill_enum2::build(app_win_body*) {
    clear();
    if (!background || !background->load("fill2")) return 0;
    fore = new (std::nothrow) mox_enum_displaycolor;
    second = new (std::nothrow) mox_enum_displaycolor;
    // If only one swatch could be allocated, the next clear deletes it.
    if (!fore || !second) return 0;
    fore->create_fore(46, 20, 80, 60);
    make_second_swatch();
    built = 1;
    return 1;
}

int mox_paint_fill_enum2::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built) return 0;
    app_win* window = tool_leaf_window();
    const int a = fore->on_notify(window, hwnd, key);
    // Both calls are made before the results are joined; a direct || would skip the second swatch
    // whenever the first one reacted.
    const int b = second->on_notify(window, hwnd, key);
    return a || b ? 1 : 0;
}

void mox_paint_fill_enum2::panel_paint(HDC target, HDC, const RECT& clip, app_win* window) {
    if (!built) return;
    fore->paint(clip, target, window);
    second->paint(clip, target, window);
}
