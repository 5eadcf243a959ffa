#pragma once
#include "panels/draw/draw_page.h"

// The polygon page of the draw tool: each click on the canvas adds a point, a double click (or
// the OK button) closes the outline and strokes it with the current pen; the clear button drops
// the points. Ctrl with the arrows moves the whole outline.
class mox_paint_draw_enum2 : public mox_paint_draw_page {
public:
    static constexpr int max_points = 2000;
    static constexpr int max_clicked = 1998;
    static constexpr POINT clear_at{410, 42};
    static constexpr POINT ok_at{295, 42};

    using mox_paint_draw_page::mox_paint_draw_page;
    ~mox_paint_draw_enum2() override;

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_lbutton_dblclk(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    // Strokes the outline when it has more than one point (closing it first), then starts over.
    void commit(HWND hwnd);
    // The bounding box of the points grown by half a handle and 2 pixels; empty without points.
    RECT outline_rect() const;

    int32_t state = 0; // 0 no polygon, 1 collecting points
    int32_t handle_width = 8, handle_height = 8;
    int32_t count = 0;
    POINT points[max_points] = {};

private:
    // The buttons by their place in the row.
    enum { clear_slot, ok_slot };

    void clear() override;
    void button_released(HWND hwnd, int index) override;
    void add_point(int x, int y);
    void update_buttons(HWND hwnd) override;
    void invalidate_outline(HWND hwnd) const;
};
