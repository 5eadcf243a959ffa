#pragma once
#include "panels/draw/draw_page.h"

class m2_data;

// The recognised-stroke page of the draw tool: a freehand stroke is painted with the current
// pen while the pointer moves; at the release it is taken back and replaced by the line,
// rectangle, ellipse, circle or arc that shape recognition finds in it (or by the straightened
// polyline), in one undo step.
class mox_paint_draw_m2 : public mox_paint_draw_page {
public:
    using mox_paint_draw_page::mox_paint_draw_page;
    ~mox_paint_draw_m2() override;

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;

    // Recognises the collected stroke and draws what was found; 0 when nothing was.
    int recognise_and_draw();

    int32_t stroke_active = 0;
    int32_t painted = 0;
    m2_data* stroke = nullptr;

private:
    void clear() override;
};
