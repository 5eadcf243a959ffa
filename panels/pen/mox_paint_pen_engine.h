#pragma once
#include "panels/pen/pen_page.h"

class mox_pen_type;
class mox_enum_tex;

// A brush page of the pen group (one per pen category): the pen-type picker with the
// category's pens, the texture chooser and the size slider. A press on the document starts a
// stroke of the chosen pen (the pen's eraser end erases with it), moves paint it with the
// tablet's pressure or a simulated one, and the release ends it; each stroke is one undo step
// and is recorded into a running macro. The choices are kept in the category's row.
class mox_paint_pen_engine : public mox_paint_pen_page {
public:
    using mox_paint_pen_page::mox_paint_pen_page;
    ~mox_paint_pen_engine() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    const mox_enum_tex* texture_chooser() const override { return chooser; }

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;

    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    mox_pen_type* picker = nullptr;
    mox_enum_tex* chooser = nullptr;

private:
    int stroke_pen() const override;
    void record_stroke(int sub_kind, int x, int y, float pressure, int has_pressure, int index,
                       int count) const override;
    void release();
    void save();
};
