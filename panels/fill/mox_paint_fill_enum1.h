#pragma once
#include "panels/fill/fill_texture_page.h"

// Item 1: a flood fill at a click, with the foreground colour or the chosen texture, over the
// connected pixels within the colour tolerance of the clicked one. The texture chooser takes
// the panel's events before the roller.
class mox_paint_fill_enum1 : public mox_paint_fill_texture_page<mox_paint_fill_tolerance_page> {
public:
    static constexpr RECT roller_track{293, 50, 433, 50};
    static constexpr RECT roller_label{163, 44, 232, 59};

    using mox_paint_fill_texture_page::mox_paint_fill_texture_page;
    ~mox_paint_fill_enum1() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;

private:
    void clear();
};
