#pragma once
#include "framework/widgets/app_common.h"
#include "platform/win_types.h"

class app_win;
class app_win_body;
class mox_board_desc;

// A roller of a leaf: a thumb sliding along a straight track between two points of the body,
// with a label. The plain roller holds 0..255.
class mox_enum_delta {
public:
    static constexpr COLORREF label_colour = 0x404040;

    mox_enum_delta();
    virtual ~mox_enum_delta();
    mox_enum_delta(const mox_enum_delta&) = delete;
    mox_enum_delta& operator=(const mox_enum_delta&) = delete;

    // 256 positions at the value; 0 when the thumb picture is missing.
    int create(int x1, int y1, int x2, int y2, int value, app_win_body* body);
    // 0..255 (the roll's first visible index).
    int value() const;
    // The label from the key of the language section "enum", in the body rectangle.
    void set_label(const char* key, int left, int top, int right, int bottom);
    // Over the thumb: the hint "enum_delta" with value x 100 / 255, shown as it is (style 10).
    int tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const;
    // Thumb grab or track jump: 1 when taken.
    int on_mouse_down(HWND hwnd, int x, int y);
    // A drag: 1 when the thumb moved.
    int on_mouse_move(HWND hwnd, int x, int y);
    // The end of a thumb drag: 1 when one ended.
    int on_mouse_up(app_win_body* body);
    void paint(HDC target, HDC reference, const RECT& clip, app_win* window) const;
    void release();

    int32_t built = 0;
    app_common_roll* roll = nullptr;
    mox_board_desc* label = nullptr;

protected:
    int make(int x1, int y1, int x2, int y2, int total, int position, app_win_body* body);
    void invalidate_track(HWND hwnd) const;
};
