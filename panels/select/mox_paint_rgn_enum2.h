#pragma once
#include "panels/select/mox_paint_rgn_page.h"

class mox_enum_delta;

// The magic wand page: a press on the document selects the connected area of similar colour
// under it on the current layer (within the roller's tolerance) and merges it with the
// selection by the combine mode; a press inside the selection drops it.
class mox_paint_rgn_enum2 : public mox_paint_rgn_page {
public:
    mox_paint_rgn_enum2(int item, mox_fun_class* group) : mox_paint_rgn_page(item, group) {}
    ~mox_paint_rgn_enum2() override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // The roller's value, 0..255 (0 without a roller).
    int tolerance() const;

    mox_enum_delta* tolerance_roller = nullptr;

protected:
    const char* background_name() const override { return "rgn2"; }
    void status_key(char* out, size_t size) const override;
    int build_page(app_win_body* body) override;
    void teardown_page() override;
    void remember() override;
};
