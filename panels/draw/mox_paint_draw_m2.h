#pragma once
#include "panels/family/mox_enum_class.h"

class m2_data;
class mox_paint_draw_common;

// The recognised-stroke page of the draw tool: a freehand stroke is painted with the current
// pen while the pointer moves; at the release it is taken back and replaced by the line,
// rectangle, ellipse, circle or arc that shape recognition finds in it (or by the straightened
// polyline), in one undo step.
class mox_paint_draw_m2 : public mox_enum_class {
public:
    mox_paint_draw_m2(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_draw_m2() override;

    int cursor_row() override { return 0; }
    int current_pen(int* key, float* size) override;
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // Recognises the collected stroke and draws what was found; 0 when nothing was.
    int recognise_and_draw();

    int32_t built = 0;
    mox_paint_draw_common* common = nullptr;
    int32_t stroke_active = 0;
    int32_t painted = 0;
    m2_data* stroke = nullptr;

private:
    void clear();
};
