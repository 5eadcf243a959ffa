#pragma once
#include "panels/draw/bezier_points.h"
#include "panels/family/mox_enum_class.h"

class app_common_button_simple;
class mox_paint_draw_common;

// The bezier editor of the draw tool: clicks add anchors (each new segment starts straight),
// a double click or the end button ends the curve, a click on an anchor selects it and its two
// handles can then be dragged to bend the segment that ends there; a double click or OK
// strokes the curve with the current pen, the clear button drops it.
class mox_paint_draw_enum12 : public mox_enum_class {
public:
    static constexpr POINT clear_at{410, 42};
    static constexpr POINT ok_at{354, 42};
    static constexpr POINT end_at{295, 42};

    mox_paint_draw_enum12(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_draw_enum12() override;

    int cursor_row() override { return 0; }
    int current_pen(int* key, float* size) override;
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_lbutton_dblclk(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // Strokes the curve (two points or more), then empties the editor.
    void commit(HWND hwnd);
    void set_mode(HWND hwnd, int mode);

    int32_t built = 0;
    mox_paint_draw_common* common = nullptr;
    app_common_button_simple* clear_button = nullptr;
    app_common_button_simple* ok_button = nullptr;
    app_common_button_simple* end_button = nullptr;
    bezier_points curve;

private:
    void clear();
    void update_buttons(HWND hwnd);
    void invalidate_outline(HWND hwnd) const;
};
