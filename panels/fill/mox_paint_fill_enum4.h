#pragma once
#include "panels/fill/fill_page.h"

class mox_enum_delta;
class mox_enum_displaycolor;

// Items 2 and 3: a gradient from the foreground to the background colour, or a fade of the
// foreground colour, over the flood region of the pressed point, dragged out on the canvas.
class mox_paint_fill_enum4 : public mox_paint_fill_page {
public:
    static constexpr RECT roller_track{348, 52, 438, 52};
    static constexpr RECT roller_label{214, 44, 282, 59};

    mox_paint_fill_enum4(int item, mox_fun_class* group) : mox_paint_fill_page(item, group) {}
    ~mox_paint_fill_enum4() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_enum_displaycolor* fore = nullptr;
    mox_enum_displaycolor* second = nullptr;
    mox_enum_delta* roller = nullptr;

    int tolerance() const override;

private:
    void clear();
};
