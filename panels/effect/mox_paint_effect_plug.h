/*
 * Declares a page driven by a press, moves and a release, with the drag's state held between the
 * calls.
 */
#pragma once
#include "panels/effect/effect_page.h"

// Item 0: pushes the layer's pixels along a drag, in a band of the radius, at the rate.
class mox_paint_effect_plug : public mox_paint_effect_page {
public:
    static constexpr RECT radius_track{250, 32, 391, 32};
    static constexpr RECT rate_track{250, 67, 391, 67};
    static constexpr RECT radius_label{103, 25, 171, 39};
    static constexpr RECT rate_label{102, 61, 171, 74};

    mox_paint_effect_plug(int item, mox_fun_class* group) : mox_paint_effect_page(item, group) {}
    // clear() is called here because in the base destructor its virtual calls would no longer
    // reach this class's save_settings() and reset_state().
    ~mox_paint_effect_plug() override { clear(); }

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;

    int radius() const;
    float rate() const;

    int32_t dragging = 0;
    // In view coordinates, and meaningful only while dragging is set.
    POINT last{-1, -1};

protected:
    void save_settings() override;
    void reset_state() override;
    int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const override;
};
