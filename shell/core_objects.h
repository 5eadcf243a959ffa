#pragma once
#include "framework/app_win.h"
#include "shell/mox_cursor.h"
#include "shell/mox_desktop.h"
#include "shell/mox_hotspot.h"
#include "platform/win_types.h"

struct dib;
struct app_gesture_result;

// The core objects start-up creates besides the panels: the desktop, the image cursor
// (mox_cursor.h), the tooltip (mox_hotspot.h), the popup buttons and the tool strip's content
// class, with the ad download's state. Parts still to come join these same classes.

class mox_menu;
class mox_info;

// The two corner buttons of the ad panel.
class mox_popup {
public:
    mox_popup();
    virtual ~mox_popup();
    int create();
    // Notification receiver; 1 when something must be repainted.
    int on_notify(DWORD key);
    void set_window(HWND window);
    // Timer 1: the ad-ready poll and the attention animation; 1 when something changed.
    int on_timer(UINT_PTR timer_id, HWND window);
    // Draws the button of the current state onto the frame.
    void paint(HDC target, HDC window_dc, const RECT& clip);

    int32_t live = 0;
    int32_t state = 0;
    HWND window = nullptr;
};

// The tool strip: content of PANEL_TOOL. It owns the main menu and the info bar; its other
// parts (logo, view tools, window and undo buttons, recent tools, paste, colour picker) join
// with their own parts.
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

    int32_t created = 0;
    mox_menu* menu = nullptr;
    mox_info* info = nullptr;
    // The canvas pointer: 0 none, 1 moving the selection, 3 panning the view.
    int32_t drag_mode = 0;
    // Selection drag: the box's current top-left and the press minus it, in document pixels.
    int32_t sel_left = -1, sel_top = -1, grab_dx = -1, grab_dy = -1;
    // Pan: the press and the last pointer position in window coordinates, the view's scroll at
    // the press and the press in document coordinates.
    int32_t press_x = 0, press_y = 0, last_x = 0, last_y = 0;
    int32_t scroll_x = 0, scroll_y = 0, press_doc_x = 0, press_doc_y = 0;

private:
    void reset_drag();
    void release_parts();
    int menu_key(HWND window, int key);
};

// The ad download: a thread exists only while ads are enabled and an ad server is configured.
int start_ad_thread();
// 1 while the download thread exists and has not reported done.
int ad_thread_running();
// Waits for a running download thread at most timeout_ms; 1 when it ended.
int ad_thread_wait(DWORD timeout_ms);
void ad_cleanup();

// 1 when a default printer exists.
int printer_probe();
