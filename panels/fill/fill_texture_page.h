#pragma once
#include "panels/fill/fill_page.h"
#include "panels/fill/fill_tolerance_page.h"

class mox_enum_tex;

// A fill page with the texture chooser (items 0 and 1): the fill takes the chosen texture (none:
// the foreground colour) and no second colour. The chooser takes the keys, the notifications and
// the panel's events first and is painted first; what it leaves goes to the page it is added to
// (Page). The choice is kept in fill_settings when the page closes.
template <class Page> class mox_paint_fill_texture_page : public Page {
public:
    using Page::Page;

    const dib* pattern() const override;
    int texture_number() const override;
    COLORREF second_colour() const override { return 0; }

    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_enum_tex* textures = nullptr;

protected:
    // Makes the chooser at the remembered texture: 0 when it cannot be made.
    int make_textures(app_win_body* body);
    // Remembers the chooser's texture when the page is built, then deletes the chooser.
    void drop_textures();
};

extern template class mox_paint_fill_texture_page<mox_paint_fill_page>;
extern template class mox_paint_fill_texture_page<mox_paint_fill_tolerance_page>;
