#pragma once
#include "panels/family/mox_enum_class.h"

class app_common_button_simple;
class mox_paint_draw_common;

// The polygon page of the draw tool: each click on the canvas adds a point, a double click (or
// the OK button) closes the outline and strokes it with the current pen; the clear button drops
// the points. Ctrl with the arrows moves the whole outline.
class mox_paint_draw_enum2 : public mox_enum_class {
public:
    static constexpr int max_points = 2000;
    static constexpr int max_clicked = 1998;
    static constexpr POINT clear_at{410, 42};
    static constexpr POINT ok_at{295, 42};

    mox_paint_draw_enum2(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_draw_enum2() override;

    int cursor_row() override { return 0; }
    int current_pen(int* key, float* size) override;
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_lbutton_dblclk(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // Strokes the outline when it has more than one point (closing it first), then starts over.
    void commit(HWND hwnd);
    // The bounding box of the points grown by half a handle and 2 pixels; empty without points.
    RECT outline_rect() const;

    int32_t built = 0;
    mox_paint_draw_common* common = nullptr;
    app_common_button_simple* clear_button = nullptr;
    app_common_button_simple* ok_button = nullptr;
    int32_t state = 0; // 0 no polygon, 1 collecting points
    int32_t handle_width = 8, handle_height = 8;
    int32_t count = 0;
    POINT points[max_points] = {};

private:
    void clear();
    void add_point(int x, int y);
    void update_buttons(HWND hwnd);
    void invalidate_outline(HWND hwnd) const;
};
