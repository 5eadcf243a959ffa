#pragma once
#include "panels/family/mox_enum_class.h"

// The colour picker page: no window of its own. A press on the document, and every move while
// the button is held, takes the colour of the picture under the pointer as the foreground
// colour, or with Ctrl held as the background colour.
class mox_paint_pen_color : public mox_enum_class {
public:
    mox_paint_pen_color(int item, mox_fun_class* group);
    ~mox_paint_pen_color() override;

    int cursor_row() override { return item_index + 4; }
    int shows_window() override { return 0; }
    int build(app_win_body* body) override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int canvas_key_up(HWND hwnd, int key) override;

    // Takes the colour under a point (client coordinates); false when the point lies off the
    // picture.
    bool sample(int x, int y);

    int32_t built = 0;
    int32_t pressing = 0;
    int32_t ctrl_held = 0;
};
