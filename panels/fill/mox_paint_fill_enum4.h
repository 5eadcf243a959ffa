#pragma once
#include "panels/fill/fill_tolerance_page.h"

class mox_enum_displaycolor;

// Items 2 and 3: a gradient from the foreground to the background colour, or a fade of the
// foreground colour, over the flood region of the pressed point, dragged out on the canvas.
class mox_paint_fill_enum4 : public mox_paint_fill_tolerance_page {
public:
    static constexpr RECT roller_track{348, 52, 438, 52};
    static constexpr RECT roller_label{214, 44, 282, 59};

    using mox_paint_fill_tolerance_page::mox_paint_fill_tolerance_page;
    ~mox_paint_fill_enum4() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    // The two swatches, then the roller.
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_enum_displaycolor* fore = nullptr;
    mox_enum_displaycolor* second = nullptr;

private:
    void clear();
};
