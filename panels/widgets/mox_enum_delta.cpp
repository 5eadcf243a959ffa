/*
 * Wraps a roll control and an optional label into a value slider. Creation builds the roll, mouse
 * calls pass through to it and request repaints, and the value is read back from the roll's
 * position, with no copy kept here. Calls made before a successful creation, or after release,
 * report 0 or draw nothing.
 */
#include "panels/widgets/mox_enum_delta.h"

#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"

#include <new>

mox_enum_delta::mox_enum_delta() = default;
mox_enum_delta::~mox_enum_delta() { release(); }

void mox_enum_delta::release() {
    delete roll;
    roll = nullptr;
    delete label;
    label = nullptr;
    built = 0;
}

int mox_enum_delta::make(int x1, int y1, int x2, int y2, int total, int position, app_win_body* body) {
    // This drops the label as well as the roll, so a label has to be set after creation, not
    // before.
    release();
    roll = new (std::nothrow) app_common_roll;
    if (!roll) return 0;
    roll->init_with_owner(body);
    if (!roll->load("Rsame\\roll.jpg", "Rsame\\rolla.bmp", x1, y1, x2, y2, 1)) {
        release();
        return 0;
    }
    roll->set_total(total);
    roll->set_position(0);
    roll->set_position(position);
    built = 1;
    return 1;
}

int mox_enum_delta::create(int x1, int y1, int x2, int y2, int value, app_win_body* body) {
    return make(x1, y1, x2, y2, 256, value, body);
}

int mox_enum_delta::value() const { return built && roll ? roll->get_first() : 0; }

void mox_enum_delta::set_label(const char* key, int left, int top, int right, int bottom) {
    delete label;
    label = new (std::nothrow) mox_board_desc;
    if (label) label->load_text(key, left, top, right, bottom);
}

int mox_enum_delta::tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!built || !roll) return 0;
    RECT thumb;
    roll->get_thumb_rect(&thumb);
    // The right and bottom edges lie outside the thumb, as usual for a RECT.
    if (x < thumb.left || x >= thumb.right || y < thumb.top || y >= thumb.bottom) return 0;
    char pattern[HINT_TEXT_SIZE];
    config_text(sizeof pattern, pattern, "hotspot", "enum_delta");
    char shown[HINT_TEXT_SIZE];
    // Integer division rounds down: value 128 gives 12800 / 255 = 50, and only 255 gives 100.
    text_format(shown, sizeof shown, pattern, {value() * 100 / 255});
    set_hint_text(text, shown);
    hint_below(thumb, hint_x, hint_y);
    if (style) *style = 10;
    return 1;
}

void mox_enum_delta::invalidate_track(HWND hwnd) const {
    if (!hwnd || !roll) return;
    RECT r;
    roll->get_track_rect(&r);
    // FALSE skips erasing the background, which would flicker during a drag.
    InvalidateRect(hwnd, &r, FALSE);
}

int mox_enum_delta::on_mouse_down(HWND hwnd, int x, int y) {
    if (!built || !roll || !roll->press(x, y)) return 0;
    invalidate_track(hwnd);
    return 1;
}

int mox_enum_delta::on_mouse_move(HWND hwnd, int x, int y) {
    if (!built || !roll || !roll->drag(x, y)) return 0;
    invalidate_track(hwnd);
    return 1;
}

int mox_enum_delta::on_mouse_up(app_win_body* body) {
    // A release counts only if a drag was under way and the roll has more positions than one page,
    // so other mouse-ups stay free for other controls.
    if (!built || !roll || !roll->dragging || roll->total <= roll->page) return 0;
    roll->end_drag();
    // The whole body is repainted here, not just the track as during the drag.
    if (body) body->invalidate();
    return 1;
}

void mox_enum_delta::paint(HDC target, HDC reference, const RECT& clip, app_win* window) const {
    if (!built || !roll) return;
    roll->draw(reference, clip, target);
    if (label) label->draw(&clip, target, label->visible_text(), label_font(), label_colour, 1, window);
}
