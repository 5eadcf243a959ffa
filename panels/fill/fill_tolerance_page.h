#pragma once
#include "panels/fill/fill_page.h"

class mox_enum_delta;

// A flood fill page (items 1-3): the tolerance roller beside the page's own widgets, which
// take the panel's events first and are painted before it. The roller gives the fill its
// tolerance and leaves its value in fill_settings when the page closes.
class mox_paint_fill_tolerance_page : public mox_paint_fill_page {
public:
    using mox_paint_fill_page::mox_paint_fill_page;

    int tolerance() const override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_enum_delta* roller = nullptr;

protected:
    // Places the made roller on its track at the remembered tolerance (kept within 0..255) and
    // labels it: 0 when it cannot be made.
    int place_roller(app_win_body* body, const RECT& track, const RECT& label);
    // Remembers the roller's value when the page is built, then deletes the roller.
    void drop_roller();
};
