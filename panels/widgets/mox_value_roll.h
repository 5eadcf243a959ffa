#pragma once
#include "panels/widgets/mox_enum_delta.h"

// A slider of a page (the effect pages, the text size): a roller of its own number of positions
// with its label, whose hint over the thumb shows the value it gives.
class mox_value_roll : public mox_enum_delta {
public:
    // At a position (kept within 0..positions - 1); 0 when the thumb picture is missing.
    int create(int x1, int y1, int x2, int y2, int positions, int position, app_win_body* body);
    // The position, 0..positions - 1 (0 when not built).
    int position() const;
    // Over the thumb: the text of "enum_val0" with a whole number, or of "enum_val1" with a number
    // of one decimal, shown as it is (style 10), anchored 2 pixels below the thumb's centre.
    int hint_whole(int x, int y, int value, int* hint_x, int* hint_y, char* text, int* style) const;
    int hint_decimal(int x, int y, float value, int* hint_x, int* hint_y, char* text, int* style) const;
    // The same with the text of any key of the section "hotspot" and a whole number.
    int hint_key(int x, int y, const char* key, int value, int* hint_x, int* hint_y, char* text, int* style) const;
    // Puts the thumb back at a position.
    void set_position(int position);

    int32_t positions = 0;

private:
    int over_thumb(int x, int y, int* hint_x, int* hint_y) const;
};
