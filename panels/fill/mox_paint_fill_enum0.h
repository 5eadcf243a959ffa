#pragma once
#include "panels/fill/fill_page.h"

class mox_enum_tex;

// Item 0: fills the selection (or the whole layer) with the foreground colour or the chosen
// texture at a click.
class mox_paint_fill_enum0 : public mox_paint_fill_page {
public:
    mox_paint_fill_enum0(int item, mox_fun_class* group) : mox_paint_fill_page(item, group) {}
    ~mox_paint_fill_enum0() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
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
