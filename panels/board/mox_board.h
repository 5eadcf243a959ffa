#pragma once
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/win_types.h"

struct dib;
struct dib_strip;
class mox_list_class;
class mox_board;
class mox_board_desc;

// The board: the content of PANEL_BOARD in the bottom-left corner. Three tab buttons switch
// between the paint, dark (adjustments) and lib (stock library) tabs; the open tab shows its
// column of group buttons on the board body. Four fixed parts of its own: the colour swatches
// with the swap button and the painting-opacity roller, two special buttons (sound recording,
// a picture for the desktop), the hint line naming the open tool or the hovered button, and a
// cover image. The board is also the entry of the canvas event chain.

// The colour part: foreground and background swatches, the swap button and the opacity roll.
class mox_board_color {
public:
    explicit mox_board_color(mox_board* owner);
    virtual ~mox_board_color();
    mox_board_color(const mox_board_color&) = delete;
    mox_board_color& operator=(const mox_board_color&) = delete;

    int create(app_win_body* body);
    // The base picture with area 0 filled with the foreground and area 1 with the background.
    void compose();
    int on_mouse_down(HWND hwnd, int x, int y);
    int on_mouse_move(HWND hwnd, int x, int y);
    int on_mouse_up(HWND hwnd, int x, int y);
    // NOTIFY_FORE_COLOUR and NOTIFY_BACK_COLOUR: 1 when the swatches were reloaded.
    int on_notify(HWND hwnd, DWORD key);
    int hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style);
    void paint(HDC target, HDC reference, const RECT& clip);
    // 1 when the point lies on area n (0 foreground, 1 background) of the swatches.
    int swatch_hit(int x, int y, int area) const;
    void invalidate(HWND hwnd) const;

    int32_t built = 0;
    mox_board* board = nullptr;
    COLORREF foreground = 0;
    COLORREF background = 0xFFFFFF;
    dib* base = nullptr;
    dib_strip* areas = nullptr;
    RECT swatch_rect{0, 0, 0, 0};
    dib* swatch = nullptr;
    app_common_button_simple swap;
    app_common_roll roll;
    mox_board_desc* label = nullptr;
    RECT part_rect{130, 157, 267, 260};

private:
    int pick(HWND hwnd, int which);
    void apply_opacity();
    RECT placed(const RECT& r) const;
    app_win_body* body_ = nullptr;
};

// The special part: the sound-recording button and the desktop-picture button.
class mox_board_special {
public:
    explicit mox_board_special(mox_board* owner);
    virtual ~mox_board_special();
    mox_board_special(const mox_board_special&) = delete;
    mox_board_special& operator=(const mox_board_special&) = delete;

    int create(app_win_body* body);
    // Button 0 usable only with a sound input device; button 1 always.
    void update_buttons();
    int on_mouse_down(HWND hwnd, int x, int y);
    int on_mouse_move(HWND hwnd, int x, int y);
    int on_mouse_up(HWND hwnd, int x, int y);
    int on_timer(HWND hwnd);
    int hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style);
    void paint(HDC target, HDC reference, const RECT& clip);

    int32_t built = 0;
    mox_board* board = nullptr;
    app_common_button_move buttons[2];
    RECT part_rect{3, 11, 55, 65};

private:
    app_win_body* body_ = nullptr;
};

// The hint line: the open leaf's name, or the hovered button's while the pointer is on one.
class mox_board_display {
public:
    static constexpr COLORREF current_colour = 0xDADADA;
    static constexpr COLORREF other_colour = 0xC0C0C0;

    explicit mox_board_display(mox_board* owner);
    virtual ~mox_board_display();
    mox_board_display(const mox_board_display&) = delete;
    mox_board_display& operator=(const mox_board_display&) = delete;

    int create(app_win_body* body);
    // Names are caption keys of the language section "board"; each returns 1 when the shown
    // name changed (null or "" clears).
    int set_current(const char* name);
    int set_hover(const char* name);
    void paint(HDC target, HDC reference, const RECT& clip);
    // The language text shown now ("" for none).
    const char* shown_text() const;

    int32_t built = 0;
    mox_board* board = nullptr;
    char current_name[128] = {};
    char hover_name[128] = {};
    RECT rect{1, 234, 60, 263};
    mox_board_desc* label = nullptr;
    COLORREF colour = current_colour;

private:
    void update_text();
    app_win_body* body_ = nullptr;
};

class mox_board : public app_win_class {
public:
    static constexpr int tab_count = 3;

    mox_board();
    ~mox_board() override;

    // The board rule: the application runs and the tool mode is normal or a library operation.
    int is_enabled() override;
    int create(app_win* window, app_win_body* body) override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win* window) override;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_move(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) override;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) override;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // Opens a tab (0 paint, 1 dark, 2 lib; a negative one only closes) without touching the
    // remembered selections.
    void open_tab(int tab);
    // Opens a tab (clamped to 0..2) with a group (-1 none) and its item to show.
    void select_tab(int tab, int group, int item);
    void update_tab_buttons();
    // The tab's background picture ("Rwin\board\back<tab>.jpg") swapped into the body.
    void set_background(int tab);

    // Entries of the canvas chain: only while the board is created, a tab is open, the
    // application runs and the tool mode is normal or a library operation.
    int on_canvas_lbutton_down(HWND window, int x, int y);
    int on_canvas_mouse_move(HWND window, int x, int y);
    int on_canvas_timer(UINT_PTR timer_id, HWND window);
    // The canvas paint pass over the document in the back buffer (update rectangle in view
    // coordinates); not gated by the tool mode.
    void on_canvas_paint(dib* back_buffer, const RECT* update);

    // A part noted that the pointer is on one of its buttons during this move.
    void note_hover() { hover_seen = 1; }
    app_win_body* body() const { return body_; }

    int32_t created = 0;
    app_common_button_move tab_buttons[tab_count];
    mox_board_color* color = nullptr;
    mox_board_special* special = nullptr;
    mox_board_display* display = nullptr;
    int32_t hover_seen = 0;
    app_common_canvas* cover = nullptr;
    int32_t current_tab = -1;
    mox_list_class* list = nullptr;

private:
    void release();
    int chain_open() const;
    app_win_body* body_ = nullptr;
};

// A new tab object of the board for tab 0, 1 or 2 (null for another).
mox_list_class* new_board_tab(mox_board* board, int tab);
