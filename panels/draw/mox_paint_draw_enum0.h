#pragma once
#include "panels/draw/draw_shape.h"
#include "panels/family/mox_enum_class.h"

class mox_paint_draw_common;

// The drag shapes of the draw tool (items 0-6: line, rectangle, ellipse, triangle, star,
// hexagon, rounded rectangle): a drag on the canvas shows the shape as a rubber band and the
// release strokes it with the current pen onto the current layer. Ctrl keeps a line straight
// and makes squares and circles.
class mox_paint_draw_enum0 : public mox_enum_class {
public:
    mox_paint_draw_enum0(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_draw_enum0() override;

    int cursor_row() override { return 0; }
    int current_pen(int* key, float* size) override;
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_key_up(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The shape of the drag in progress (count 0 when idle).
    draw_shape current_shape() const;
    // The rubber band's area on the screen (empty when idle).
    RECT shape_rect() const;

    int32_t built = 0;
    mox_paint_draw_common* common = nullptr;
    int32_t dragging = 0;
    int32_t constrain = 0;
    POINT press_point{-1, -1};
    POINT pointer{-1, -1};

private:
    void clear();
    int shape() const { return item_index; }
    void invalidate_shape(HWND hwnd) const;
    void record(const draw_shape& s) const;
};
