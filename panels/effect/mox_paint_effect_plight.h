#pragma once
#include "panels/effect/effect_page.h"

// Item 4: a point light at a click: a glow and rays in the foreground colour, the opacity
// giving the rays' strength.
class mox_paint_effect_plight : public mox_paint_effect_page {
public:
    static constexpr RECT radius_track{247, 32, 387, 32};
    static constexpr RECT intensity_track{247, 67, 387, 67};
    static constexpr RECT radius_label{98, 27, 168, 41};
    static constexpr RECT intensity_label{98, 62, 168, 75};

    mox_paint_effect_plight(int item, mox_fun_class* group) : mox_paint_effect_page(item, group) {}
    ~mox_paint_effect_plight() override { clear(); }

    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;

    int radius() const;
    float intensity() const;

protected:
    void save_settings() override;
    int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const override;
};
