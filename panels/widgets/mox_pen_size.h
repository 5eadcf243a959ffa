#pragma once
#include "panels/widgets/mox_enum_delta.h"

// The size slider of the pen pages and the draw pages: a roller of 101 positions giving a size
// fraction 0..1 that the pen engine maps into the pen's own size range. '[' and ']' step it.
class mox_pen_size : public mox_enum_delta {
public:
    static constexpr int positions = 101;

    // At the fraction (position = value x 100, rounded); 0 when the thumb picture is missing.
    int create(int x1, int y1, int x2, int y2, float value, app_win_body* body);
    // 1.0 when never built, 0 without a loaded roll, else position / 100.
    float get_value() const;
    // Over the thumb: the hint "paint_pen_size" with the value x 100, shown as it is.
    int hint_at(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    // The end of a drag of a loaded roll: 1 when one ended (the track is invalidated).
    int on_mouse_up(HWND hwnd);
    // '[' (219 or 91) one step smaller, ']' (221 or 93) one larger; ignored unless built,
    // while a button is held on the canvas or while Alt is held. 1 when handled.
    int on_key(int key, HWND hwnd);

    int32_t ever_built = 0;
};
