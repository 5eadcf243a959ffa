/*
 * Runs the two flood gradient items with one class: two swatches beside a tolerance roller, with
 * the item's mode choosing what the second swatch shows. build allocates all three widgets before
 * it places any, and sets built last, so the handlers need to test only that flag.
 */
#include "panels/fill/mox_paint_fill_enum4.h"

#include "framework/windows/app_win.h"
#include "paint/effects/fill.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_delta.h"
#include "panels/widgets/mox_enum_displaycolor.h"

#include <new>

mox_paint_fill_enum4::~mox_paint_fill_enum4() { clear(); }

void mox_paint_fill_enum4::clear() {
    // Comes before built is reset, since the roller's value is saved only from a built page.
    drop_roller();
    delete fore;
    delete second;
    fore = second = nullptr;
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum4::reset_defaults(app_win_body* body) {
    clear();
    // This record is shared with the other fill pages, so the remembered texture goes back to 0 as
    // well.
    fill_settings = fill_settings_record{1, 0, 0};
    build(body);
}

int mox_paint_fill_enum4::build(app_win_body* body) {
    clear();
    if (!fill_settings.initialised) fill_settings = fill_settings_record{1, 0, 0};
    if (!background || !background->load("fill3")) return 0;
    fore = new (std::nothrow) mox_enum_displaycolor;
    second = new (std::nothrow) mox_enum_displaycolor;
    roller = new (std::nothrow) mox_enum_delta;
    if (!fore || !second || !roller) return 0;
    fore->create_fore(50, 29, 56, 42);
    // The flood gradient ends in the background colour; the other mode fades out, so it shows the
    // opacity instead.
    if (mode() == FILL_FLOOD_GRADIENT)
        second->create_back(140, 29, 56, 42);
    else
        second->create_alpha(140, 29, 56, 42);
    if (!place_roller(body, roller_track, roller_label)) return 0;
    built = 1;
    return 1;
}

int mox_paint_fill_enum4::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!built) return 0;
    app_win* window = tool_leaf_window();
    const int a = fore->on_notify(window, hwnd, key);
    // Called even when the first swatch has reacted, so that both stay up to date.
    const int b = second->on_notify(window, hwnd, key);
    return a || b ? 1 : 0;
}

void mox_paint_fill_enum4::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    fore->paint(clip, target, window);
    second->paint(clip, target, window);
    mox_paint_fill_tolerance_page::panel_paint(target, reference, clip, window);
}
