/*
 * Handles two buttons as one unit: press offers the point to both, and release later tells the
 * panel which one to act on. Both buttons are owned here, and either pointer may be null, which
 * the release, reset and paint methods check for each button separately.
 */
#include "panels/widgets/ok_cancel_buttons.h"

#include "framework/widgets/app_common.h"
#include "panels/family/tool_page.h"

#include <new>

namespace {
constexpr const char* hint_keys[2] = {"enum_but_ok", "enum_but_cancel"};
}

int ok_cancel_buttons::create(app_win_body* body) {
    free();
    ok = new (std::nothrow) app_common_button_simple(body);
    cancel = new (std::nothrow) app_common_button_simple(body);
    // Loading is reached only when both allocations worked; after a failure, whatever was made
    // stays until free.
    return ok && cancel && ok->load("Rsame\\bok.jpg", "Rsame\\boka.bmp", 0, ok_at.x, ok_at.y, 3) &&
           cancel->load("Rsame\\bcancel.jpg", "Rsame\\bcancela.bmp", 0, cancel_at.x, cancel_at.y, 3);
}

void ok_cancel_buttons::free() {
    delete ok;
    delete cancel;
    ok = cancel = nullptr;
}

int ok_cancel_buttons::hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    app_common_button* const buttons[2] = {ok, cancel};
    return tool_buttons_hint(buttons, hint_keys, 2, x, y, hint_x, hint_y, text, style);
}

int ok_cancel_buttons::press(HWND hwnd, int x, int y) {
    app_common_button* const buttons[2] = {ok, cancel};
    return tool_buttons_press(buttons, 2, hwnd, x, y);
}

ok_cancel_buttons::released_button ok_cancel_buttons::release() {
    if (ok && ok->state == BUTTON_PRESSING) {
        // Put back at rest before returning, so the same press is not reported twice.
        ok->set_normal();
        return ok_released;
    }
    if (cancel && cancel->state == BUTTON_PRESSING) {
        cancel->set_normal();
        return cancel_released;
    }
    return none;
}

void ok_cancel_buttons::set_normal() {
    if (ok) ok->set_normal();
    if (cancel) cancel->set_normal();
}

void ok_cancel_buttons::paint(HDC target, HDC reference, const RECT& clip) const {
    if (ok) ok->draw(reference, clip, target, ok->frame);
    if (cancel) cancel->draw(reference, clip, target, cancel->frame);
}
