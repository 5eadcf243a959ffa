#pragma once
#include "panels/select/mox_paint_rgn_page.h"
#include "panels/select/selection_shapes.h"

// The page of the drawn selection shapes: a drag from a press on the document draws the shape
// of the page's item (rectangle, ellipse, triangle, star, hexagon, rounded rectangle or free
// lasso) with an inverted preview; the release turns it into a document region merged with the
// selection by the combine mode. Ctrl makes the rectangle a square and the ellipse a circle.
class mox_paint_rgn_enum0 : public mox_paint_rgn_page {
public:
    // The lasso keeps this many pointer positions.
    static constexpr int lasso_limit = 1999;

    mox_paint_rgn_enum0(int item, mox_fun_class* group) : mox_paint_rgn_page(item, group) {}
    ~mox_paint_rgn_enum0() override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_key_up(HWND hwnd, int key) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    // The shape from the press to the latest position (exists 0 when there is none).
    void current_shape(selection_shape* out) const;

    int32_t dragging = 0;
    int32_t constrain = 0;
    int32_t point_count = 0;
    POINT points[selection_shape::most_points] = {};
    POINT start{-1, -1};
    POINT current{-1, -1};

protected:
    const char* background_name() const override { return "rgn0"; }
    void status_key(char* out, size_t size) const override;
    void teardown_page() override;

private:
    void invalidate_preview(HWND hwnd) const;
    // Scratch for the shape of the moment (it is too large for the stack).
    mutable selection_shape shape_;
    void reset_drag();
};
