#pragma once
#include "platform/win_types.h"

class app_win;
class mox_board_desc;

// A swatch of a leaf showing the current foreground colour, background colour or painting
// opacity (the foreground over a checkerboard), with its name written over it in the
// swatch's inverse colour.
class mox_enum_displaycolor {
public:
    static constexpr int kind_fore = 0;
    static constexpr int kind_back = 1;
    static constexpr int kind_alpha = 2;

    mox_enum_displaycolor();
    virtual ~mox_enum_displaycolor();
    mox_enum_displaycolor(const mox_enum_displaycolor&) = delete;
    mox_enum_displaycolor& operator=(const mox_enum_displaycolor&) = delete;

    void create_fore(int x, int y, int width, int height);
    void create_back(int x, int y, int width, int height);
    void create_alpha(int x, int y, int width, int height);
    // Repaints on the keys its kind shows: 1 then.
    int on_notify(app_win* window, HWND hwnd, DWORD key);
    void paint(const RECT& clip, HDC target, app_win* window) const;
    // The swatch in root-window coordinates.
    void placed_rect(RECT* out, app_win* window) const;

    int32_t built = 0;
    int32_t kind = kind_fore;
    int32_t x = 0, y = 0, width = 0, height = 0;
    mox_board_desc* label = nullptr;

private:
    void make(int which, int at_x, int at_y, int w, int h, const char* key);
};
