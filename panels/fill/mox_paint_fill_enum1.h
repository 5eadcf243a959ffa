#pragma once
#include "panels/fill/fill_tolerance_page.h"

class mox_enum_tex;

// Item 1: a flood fill at a click, with the foreground colour or the chosen texture, over the
// connected pixels within the colour tolerance of the clicked one.
class mox_paint_fill_enum1 : public mox_paint_fill_tolerance_page {
public:
    static constexpr RECT roller_track{293, 50, 433, 50};
    static constexpr RECT roller_label{163, 44, 232, 59};

    using mox_paint_fill_tolerance_page::mox_paint_fill_tolerance_page;
    ~mox_paint_fill_enum1() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    // The texture chooser first, then the roller.
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_enum_tex* textures = nullptr;

    const dib* pattern() const override;
    int texture_number() const override;
    COLORREF second_colour() const override { return 0; }

private:
    void clear();
};
