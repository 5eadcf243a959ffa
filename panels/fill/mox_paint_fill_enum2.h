#pragma once
#include "panels/fill/fill_page.h"

class mox_enum_displaycolor;

// Items 4 and 5: a linear or radial gradient from the foreground to the background colour over
// the selection, dragged out on the canvas. The page shows both colours.
class mox_paint_fill_enum2 : public mox_paint_fill_page {
public:
    mox_paint_fill_enum2(int item, mox_fun_class* group) : mox_paint_fill_page(item, group) {}
    ~mox_paint_fill_enum2() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_enum_displaycolor* fore = nullptr;
    mox_enum_displaycolor* second = nullptr;

protected:
    // The second swatch: the background colour here, the opacity on the fade pages.
    virtual void make_second_swatch();

private:
    void clear();
};
