#pragma once
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/win_types.h"

#include <string>

class mox_macro_data;

// The macro panel: the content of PANEL_MACRO. It owns the macro store and is the only place
// where recording and playback start and stop. Three text rows show the macro's name, the
// position with the panel's state and the action played last; a slider moves the position;
// seven buttons load, save, go home, go to the end, play, record and stop.
//
// Playback runs on the root window's 10 ms timer (TIMER_MACRO), one record a tick, in the tool
// mode TOOL_MODE_MACRO_PLAY so that no tool takes canvas input meanwhile; the root window
// offers every press and key to stop_on_input first, which stops it. The whole playback is one
// undo step of the current layer.
class mox_macro : public app_win_class {
public:
    static constexpr int button_count = 7;
    enum button_id { load, save, home, end, play, record, stop };
    enum panel_state { idle = 0, playing = 1, recording = 2 };
    static constexpr int status_size = 128;

    mox_macro();
    ~mox_macro() override;

    // The application runs in the normal tool mode or a macro plays.
    int is_enabled() override;
    // Builds the buttons, the slider, the store and the rows; 0 when a picture or the store is
    // missing.
    int create(app_win* window, app_win_body* body) override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win* window) override;
    // Buttons act on their press; the slider moves the position while the panel is idle.
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_move(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) override;
    // The buttons' hover animation.
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) override;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // Every press and key of the root window while a macro plays: stops it; 1 then.
    int stop_on_input(HWND window);
    // Every tick of the root window's timers: on TIMER_MACRO while playing, plays the record at
    // the position and moves on; at the end parks on the last record and stops. 1 when it did
    // something.
    int on_play_timer(UINT_PTR timer_id, HWND window);
    // The store while the panel is set up, else null.
    mox_macro_data* get_macro_data();

    // The button actions (0..6).
    void run_button(HWND window, int index);
    // The buttons' states for the panel's state and, when asked, the slider from the store.
    void update_controls(int update_slider);
    // With a window: invalidates rows 1 and 2. Without: draws the three rows.
    void draw_status(HWND window, HDC dc, const RECT* clip);

    int32_t created = 0;
    int32_t state = idle;
    char status_text[3][status_size] = {};
    app_common_roll* roll = nullptr;
    app_common_button_move buttons[button_count];
    mox_board_desc rows[3];
    mox_macro_data* store = nullptr;

private:
    void release();
    void set_state(int new_state);
    // Back to idle from playing: the tool mode normal, the document modified.
    void stop_playing();
    void invalidate_body() const;
    void report(HWND window, const char* key) const;
    app_win_body* body_ = nullptr;
};

// The macro panel for moxprobe's dump: its state (0 idle, 1 playing, 2 recording), the store's
// position, count, recording flag, name and last action, and each button's state; "null" while
// the panel is not set up.
std::string macro_panel_state_json();
