#pragma once
#include "framework/windows/app_win.h"
#include "platform/win_types.h"
#include "shell/chrome/mox_cursor.h"
#include "shell/chrome/mox_hotspot.h"
#include "shell/strip/tool_canvas.h"
#include "shell/window/mox_desktop.h"

struct dib;
struct app_gesture_result;

// The core objects start-up creates besides the panels: the desktop, the image cursor
// (mox_cursor.h), the tooltip (mox_hotspot.h), the popup buttons and the tool strip's content
// class, with the ad download's state. Parts still to come join these same classes.

class mox_menu;
class mox_info;
class mox_tool_logo;
class mox_tool_canvas;
class mox_tool_hwnd;
class mox_tool_shortcut;
class mox_tool_recent;
class mox_tool_gesture;
class mox_tool_paste;
class mox_tool_color;

// The popup buttons: they open the ad panel (PANEL_AD) from the bottom-right corner of the
// root window with a short animation once the ad list is ready, and play the closing one when
// the ad panel's own close button is released. With ads off they create nothing and every
// operation returns at once (shell/chrome/mox_popup.cpp).
class app_common_button_action;
class mox_popup {
public:
    static constexpr int corner_size = 211;
    static constexpr int in_frames = 14, out_frames = 6;
    // States.
    static constexpr int32_t idle = 0, opening = 1, shown = 3, closing = 4;

    mox_popup();
    virtual ~mox_popup();
    // Loads both animations; 0 when one is missing (start-up fails). 1 with nothing made while
    // ads are off.
    int create();
    // Moves both animations to the corner of the window's client area.
    void attach(HWND window);
    void set_window(HWND window); // remembers the window and attaches
    void start_open(HWND window);
    void close_panel(HWND window);
    // Timer 1: the ad-ready poll and the animations; 1 when something changed.
    int on_timer(UINT_PTR timer_id, HWND window);
    // With NOTIFY_FULL_REFRESH while the ad panel runs, its rotation starts again; 1 then.
    int on_notify(DWORD key);
    void corner_rect(HWND window, RECT* out) const;
    // Draws the animation of the current state onto the frame.
    void paint(HDC target, HDC window_dc, const RECT& clip);

    // The ad panel window's operations (nothing when it or its class is missing).
    void show_ad_panel();
    void hide_ad_panel();
    int ad_panel_running() const;

    int32_t live = 0; // created with ads on
    int32_t state = idle;
    int32_t corner_w = 0, corner_h = 0;
    app_common_button_action* in_button = nullptr;
    app_common_button_action* out_button = nullptr;
    HWND window = nullptr;

private:
    void release();
    void invalidate_corner(HWND window) const;
};

// The tool strip: content of PANEL_TOOL. It creates its parts (shell/strip/), routes the panel
// calls to them and takes the canvas input the root window offers it before the board.
class mox_tool : public app_win_class {
public:
    mox_tool();
    ~mox_tool() override;
    int is_enabled() override;
    int hit_content(int px, int py, app_win* window) override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win* window) override;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_move(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) override;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) override;
    int get_extra_rect(RECT* out, app_win* window) override;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;
    // Menu command 25: places the copy buffer as a floating paste (tool mode 3); 0 when nothing
    // could be started (the mode stays normal).
    int start_paste();
    // The floating paste's buttons as a hint source (the tooltip's row 2).
    int paste_hint(int px, int py, int* hint_x, int* hint_y, char* text, int* flags);
    // Notification receiver; 1 when something must be repainted.
    int on_notify(HWND window, DWORD key, DWORD value);
    // The canvas input the root window offers it, each 1 when taken.
    int on_canvas_down(HWND window, int px, int py);
    int on_canvas_move(HWND window, int px, int py);
    int on_canvas_up(HWND window, int px, int py);
    int on_wheel(HWND window, int delta);
    int on_key(HWND window, int key);
    void stop_colour_pick(HWND window);
    int on_gesture(const struct app_gesture_result& gesture, HWND window);
    // The floating paste drawn into the back buffer, and the active canvas view tool's overlay
    // on the frame.
    void screen_paint(dib* back_buffer, const RECT& clip);
    void paint_view_tool(HDC memory_dc, HDC paint_dc, const RECT& clip);
    int create(app_win* window, app_win_body* body) override;

    // In the colour picker's mode and outside it: Alt held with a pen page open starts it,
    // releasing Alt ends it.
    void start_colour_pick();

    int32_t created = 0;
    mox_tool_logo* logo = nullptr;
    mox_menu* menu = nullptr;
    mox_info* info = nullptr;
    mox_tool_canvas* canvas = nullptr;
    mox_tool_hwnd* hwnd = nullptr;
    mox_tool_shortcut* shortcut = nullptr;
    mox_tool_recent* recent = nullptr;
    mox_tool_gesture* gesture = nullptr;
    mox_tool_paste* paste = nullptr;
    mox_tool_color* colour = nullptr;
    // The canvas pointer: 0 none, 1 moving the selection, 3 panning the view.
    int32_t drag_mode = 0;
    // Selection drag: the box's current top-left and the press minus it, in document pixels.
    int32_t sel_left = -1, sel_top = -1, grab_dx = -1, grab_dy = -1;
    // Pan with Space held: the grabbed document point follows the pointer.
    view_drag pan;
    // The last pointer position the strip's panel saw.
    POINT last_pointer{-1, -1};

private:
    void reset_drag();
    void release_parts();
    int menu_key(HWND window, int key);
};

// The ad download: a thread exists only while ads are enabled and an ad server is configured.
int start_ad_thread();
// 1 while the download thread exists and has not reported done.
int ad_thread_running();
// Waits for a running download thread at most timeout_ms; 1 when it ended. When it has not,
// the thread no longer touches the download state or the quit event (shutdown frees them).
int ad_thread_wait(DWORD timeout_ms);
// The same wait without letting go of the thread (for the developer tools); 1 when it ended.
int ad_thread_settle(DWORD timeout_ms);
void ad_cleanup();

// 1 when a default printer exists.
int printer_probe();
