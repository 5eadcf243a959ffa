#pragma once
#include "platform/win_types.h"

class app_common_button_simple;
class app_win_body;

// The OK and Cancel buttons of a panel that shows an effect before it is kept, at the same
// place on every such panel: pressed on a click, acted on when the pointer is released.
class ok_cancel_buttons {
public:
    static constexpr POINT ok_at{380, 30};
    static constexpr POINT cancel_at{430, 30};
    enum released_button { none, ok_released, cancel_released };

    ok_cancel_buttons() = default;
    ~ok_cancel_buttons() { free(); }
    ok_cancel_buttons(const ok_cancel_buttons&) = delete;
    ok_cancel_buttons& operator=(const ok_cancel_buttons&) = delete;

    // Both made and loaded; 0 when either could not be.
    int create(app_win_body* body);
    void free();
    // The hint of the button under the point; 1 when one is there.
    int hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    // A press on either button; 1 when one took it.
    int press(HWND hwnd, int x, int y);
    // Which button the release acts on (the one being pressed), back at rest.
    released_button release();
    // Both back at rest.
    void set_normal();
    void paint(HDC target, HDC reference, const RECT& clip) const;

    app_common_button_simple* ok = nullptr;
    app_common_button_simple* cancel = nullptr;
};
