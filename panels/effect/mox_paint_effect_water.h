#pragma once
#include "panels/effect/effect_page.h"

// Item 2: a drop falling into water at a click ripples the area round it.
class mox_paint_effect_water : public mox_paint_effect_page {
public:
    static constexpr RECT radius_track{250, 50, 391, 50};
    static constexpr RECT radius_label{103, 44, 171, 58};

    mox_paint_effect_water(int item, mox_fun_class* group) : mox_paint_effect_page(item, group) {}
    ~mox_paint_effect_water() override { clear(); }

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;

    int radius() const;

protected:
    void save_settings() override;
    int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const override;
};
