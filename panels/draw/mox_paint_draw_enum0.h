#pragma once
#include "panels/draw/draw_page.h"
#include "panels/draw/draw_shape.h"

// The drag shapes of the draw tool (items 0-6: line, rectangle, ellipse, triangle, star,
// hexagon, rounded rectangle): a drag on the canvas shows the shape as a rubber band and the
// release strokes it with the current pen onto the current layer. Ctrl keeps a line straight
// and makes squares and circles.
class mox_paint_draw_enum0 : public mox_paint_draw_page {
public:
    using mox_paint_draw_page::mox_paint_draw_page;
    ~mox_paint_draw_enum0() override;

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_key_up(HWND hwnd, int key) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    // The shape of the drag in progress (count 0 when idle).
    draw_shape current_shape() const;
    // The rubber band's area on the screen (empty when idle).
    RECT shape_rect() const;

    int32_t dragging = 0;
    int32_t constrain = 0;
    POINT press_point{-1, -1};
    POINT pointer{-1, -1};

private:
    void clear() override;
    int shape() const { return item_index; }
    void invalidate_shape(HWND hwnd) const;
    void record(const draw_shape& s) const;
};
