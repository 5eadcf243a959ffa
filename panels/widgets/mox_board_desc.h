#pragma once
#include "platform/win_types.h"

class app_win;

// A text label of a panel: a rectangle in its owner body's coordinates, a text of at most 127
// characters and an override text drawn instead when it is not empty (a language text with a
// value filled in, for example).
class mox_board_desc {
public:
    static constexpr int text_size = 128;

    mox_board_desc();
    virtual ~mox_board_desc();
    mox_board_desc(const mox_board_desc&) = delete;
    mox_board_desc& operator=(const mox_board_desc&) = delete;

    // Sets the rectangle and the text (cut to 127 bytes, whole characters) and shows it.
    void set_text(const char* new_text, int left, int top, int right, int bottom);
    // The text of a key of the language section "enum".
    void load_text(const char* key, int left, int top, int right, int bottom);
    // Draws a text in the rectangle (moved onto the window's body when a window is given),
    // word-wrapped or, with centred, centred both ways; nothing unless shown, nothing outside
    // the clip rectangle.
    void draw(const RECT* clip, HDC dc, const char* shown_text, HFONT font, COLORREF colour, int centred,
              app_win* window) const;
    // The text to draw: the override when set, else the text.
    const char* visible_text() const { return override_text[0] ? override_text : text; }
    // The rectangle as drawn (moved onto the window's body when given).
    void placed_rect(RECT* out, app_win* window) const;

    int32_t shown = 0;
    RECT rect{0, 0, 0, 0};
    char text[text_size] = {};
    char override_text[text_size] = {};
};
