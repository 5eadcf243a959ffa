#pragma once
#include "panels/draw/bezier_points.h"
#include "panels/draw/draw_page.h"

// The bezier editor of the draw tool: clicks add anchors (each new segment starts straight),
// a double click or the end button ends the curve, a click on an anchor selects it and its two
// handles can then be dragged to bend the segment that ends there; a double click or OK
// strokes the curve with the current pen, the clear button drops it.
class mox_paint_draw_enum12 : public mox_paint_draw_page {
public:
    static constexpr POINT clear_at{410, 42};
    static constexpr POINT ok_at{354, 42};
    static constexpr POINT end_at{295, 42};

    using mox_paint_draw_page::mox_paint_draw_page;
    ~mox_paint_draw_enum12() override;

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_lbutton_dblclk(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    // Strokes the curve (two points or more), then empties the editor.
    void commit(HWND hwnd);
    void set_mode(HWND hwnd, int mode);

    bezier_points curve;

private:
    // The buttons by their place in the row.
    enum { clear_slot, ok_slot, end_slot };

    void clear() override;
    void button_released(HWND hwnd, int index) override;
    void update_buttons(HWND hwnd) override;
    void invalidate_outline(HWND hwnd) const;
};
