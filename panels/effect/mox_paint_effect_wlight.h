#pragma once
#include "panels/effect/effect_page.h"

// Item 5: a wide light dragged out from a point: it shines from the press in the direction of
// the drag, spread over the chosen angle.
class mox_paint_effect_wlight : public mox_paint_effect_page {
public:
    static constexpr RECT radius_track{246, 25, 387, 25};
    static constexpr RECT intensity_track{246, 49, 387, 49};
    static constexpr RECT spread_track{247, 73, 387, 73};
    static constexpr RECT radius_label{100, 20, 167, 33};
    static constexpr RECT intensity_label{100, 44, 167, 57};
    static constexpr RECT spread_label{100, 68, 167, 81};

    mox_paint_effect_wlight(int item, mox_fun_class* group) : mox_paint_effect_page(item, group) {}
    ~mox_paint_effect_wlight() override { clear(); }

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    int radius() const;
    float intensity() const;
    float spread() const;
    // The drag's line grown by 1 pixel.
    RECT line_rect() const;

    int32_t dragging = 0;
    POINT start{-1, -1};
    POINT end{-1, -1};

protected:
    void save_settings() override;
    void reset_state() override;
    int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const override;
};
