#pragma once
#include "framework/widgets/app_common.h"
#include "platform/win_types.h"

struct dib;
class app_win;
class app_win_body;
class mox_board_desc;

// The texture chooser of the brush and draw pages: choice 0 is no texture (the square shows the
// foreground colour), then the stock textures, then the user's own. Arrows step through them,
// a press on the square drops the texture, and the choice button adds a picture of the user's
// as a new texture of their own.
class mox_enum_tex {
public:
    static constexpr int preview_size = 50;
    static constexpr int scan_limit = 1000;

    mox_enum_tex();
    virtual ~mox_enum_tex();
    mox_enum_tex(const mox_enum_tex&) = delete;
    mox_enum_tex& operator=(const mox_enum_tex&) = delete;

    // At (x, y) of the body (0 means 49 and 26) with the initial choice (limited to the
    // textures there are); 0 when a button picture is missing.
    int create(int at_x, int at_y, int initial, app_win_body* body);
    int tooltip(int px, int py, int* hint_x, int* hint_y, char* text, int* style) const;
    int on_mouse_down(app_win* window, int px, int py, HWND hwnd);
    int on_mouse_up(HWND hwnd, app_win* window);
    // '!' previous, '"' next, '#' the last choice, '$' no texture: 1 when taken. Nothing while a
    // button is held on the canvas.
    int on_char(app_win* window, HWND hwnd, int character);
    // The foreground colour shows in the square while no texture is chosen: 1 when repainted.
    int on_notify(app_win* window, HWND hwnd, DWORD key);
    void paint(const RECT& clip, HDC target, HDC reference, app_win* window) const;
    void release();

    // Stock texture n - 1 as a picture (null for n <= 0 or a missing file); for the macro
    // players.
    static dib* load_draw_texture(int n);
    // How many numbered files of a pattern exist from 0 up to the first missing one.
    static int count_textures(int user_tree);
    // Saves a picture as the user's next own texture (into the user's tree, under the first
    // free number, never over a file that exists) and chooses it; 1 when saved.
    int save_user_texture(const dib* picture);

    int32_t built = 0;
    app_common_button_move up;
    app_common_button_move down;
    app_common_button_move choice;
    int32_t stock_count = 0;
    int32_t user_count = 0;
    int32_t choice_count = 1;
    int32_t current = 0;
    int32_t x = 49, y = 26;
    RECT rect{0, 0, 0, 0};
    dib* texture = nullptr;
    dib* preview = nullptr;
    mox_board_desc* label = nullptr;

private:
    void load_current();
    void update_buttons();
    void step(int delta);
    void choose(int choice_index);
    void add_user_texture(HWND hwnd);
    void invalidate(HWND hwnd, app_win* window) const;
    void placed_rect(RECT* out, app_win* window) const;
    app_win_body* body_ = nullptr;
};
