#pragma once
#include "framework/app_win.h"
#include "shell/mox_desktop.h"
#include "platform/win_types.h"

struct dib;
struct app_gesture_result;

// The core objects start-up creates besides the panels: the desktop, the image cursor, the
// tooltip, the popup buttons and the tool strip's content class, with the ad download's
// state. Each is created empty here, with what start-up, shutdown and the notification drain
// need of it; drawing, input and their own behaviour join these same classes.

// The image cursor.
class mox_cursor {
public:
    mox_cursor();
    virtual ~mox_cursor();
    int create();
    // Invalidates the rectangle of the image cursor that is shown; 1 when it did.
    int invalidate_current(HWND window);
    // 1 when the cursor is shown on the free canvas (no panel covers it).
    int is_on_free_area();
    // The shown cursor follows the pointer (1 when it must be repainted), is blended into the
    // back buffer (on the free canvas) or onto the frame (when a panel covers part of it).
    int on_mouse_move(HWND window, int px, int py);
    void paint_to_buffer(dib* back_buffer, const RECT& clip);
    void paint(HDC target, const RECT& clip);

    int32_t live = 0;
    int32_t current = -1; // -1 none, 0 the board cursor, 1 the tool cursor
};

// The delayed tooltip.
class mox_hotspot {
public:
    mox_hotspot();
    virtual ~mox_hotspot();
    int init();
    // Hides the hint that is shown; 1 when one was.
    int hide();
    // The pointer moved over the panel or dialog with the id (-1 for the canvas); 1 when the
    // hint must be repainted.
    int on_mouse_move(int id, int px, int py, HWND window);
    // Draws the hint of the panel or dialog with the id onto the target DC inside the clip.
    void paint(HDC window_dc, HDC target, int id, int pass, const RECT* clip);
    // Timer 1, also while the root window is inactive: the hint's delay; 1 when it changed.
    int on_timer(HWND window);

    int32_t live = 0;
    int32_t shown = 0;
};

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

// The tool strip: content of PANEL_TOOL.
class mox_tool : public app_win_class {
public:
    mox_tool();
    ~mox_tool() override;
    int is_enabled() override;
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
