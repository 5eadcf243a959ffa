#pragma once
// Private to the platform layer: the window table and the picture of each top-level window.
#include "platform/win_types.h"
#include "platform/window/win_message.h"

#include <cstdint>
#include <string>
#include <vector>

class platform_backend;

struct platform_class {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windows = 0; // live windows of the class
};

// A top-level window's client picture: 0x00RRGGBB, top row first, stride = width.
struct platform_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    void resize(int w, int h);
};

// What the handles HDROP, HCURSOR and HICON point to: the dropped files, a stock cursor, and an
// icon that carries nothing.
struct platform_drop {
    std::vector<std::string> paths;
    POINT point{0, 0}; // client coordinates of the receiving window
};

struct platform_cursor {
    int stock_id;
};

struct platform_icon {
    int unused;
};

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM); // also in win_dialog.h

struct platform_window {
    uint64_t serial = 0;
    platform_class* window_class = nullptr;
    WNDPROC procedure = nullptr;
    HWND parent = nullptr; // children only
    HWND owner = nullptr;  // top-level windows only
    std::vector<HWND> children;
    DWORD style = 0;
    DWORD ex_style = 0;
    int id = 0;
    RECT rect{}; // window rectangle: screen (top-level) or parent client (child) coordinates
    std::string text;
    LONG_PTR user_data = 0;
    HINSTANCE instance = nullptr;
    bool destroying = false;
    bool iconic = false;
    bool disabled = false; // by EnableWindow
    int modal_holds = 0;   // modal loops running over this window
    bool invalid = false;
    uint64_t invalid_generation = 0;
    RECT invalid_rect{}; // client coordinates
    bool erase = false;
    bool accepts_files = false;
    // Dialogs.
    bool is_dialog = false;
    DLGPROC dialog_procedure = nullptr;
    LONG_PTR dialog_result_slot = 0; // DWLP_MSGRESULT
    LONG_PTR dialog_user = 0;        // DWLP_USER
    bool dialog_ended = false;
    INT_PTR dialog_result = 0;
    HWND dialog_focus = nullptr; // focus to restore when the dialog is activated again
    platform_picture picture;    // top-level windows only
    // Layer-private extra state of built-in classes (the edit field).
    void* extra = nullptr;
    void (*extra_free)(void*) = nullptr;
};

namespace platform_internal {

// Every live window, in creation order (stable z-order: later windows are above earlier ones).
const std::vector<HWND>& windows();
bool is_live(HWND window);
HWND top_level_of(HWND window);
// Border width of a top-level window (1 with WS_BORDER, else 0).
int border_of(HWND window);
// Client rectangle in screen coordinates.
RECT client_screen_rect(HWND window);
// Offset of a window's client origin inside its top-level window's client picture.
POINT picture_offset(HWND window);
bool is_visible(HWND window); // it and every ancestor visible
bool is_enabled(HWND window);
// The window under a screen point: the top-most visible top-level window, then its deepest
// visible child under the point.
HWND window_from_point(POINT screen);

// An input message and the key it moves, applied to GetKeyState when it is taken.
struct queued_input {
    MSG msg;
    int vk = 0; // 0: none
    bool vk_down = false;
};

// The queue side of input: queue it (a waiting move to the same window is replaced), and what
// taking it from the queue does (key state, click activation, WM_SETCURSOR).
void queue_input(const queued_input& item);
void input_taken(const queued_input& taken);
POINT pointer_position();
void discard_drop(HDROP drop);
void forget_input(HWND window);
void reset_input();
void wake();

// The queue side of windows.
void forget_window(HWND window); // drop its messages, timers, capture, focus
void note_invalid(HWND window);  // wakes the loop
uint64_t next_serial();
// Sends WM_PAINT to a window now when it has an invalid area.
void paint_now(HWND window);
// The picture of a top-level window changed in rect (client coordinates): show it.
void picture_changed(HWND top, const RECT& rect);
// After a window painted rect (client coordinates), its visible children under it paint again.
void invalidate_children_under(HWND window, const RECT& rect);

// The dialog side: whether IsDialogMessage wants this message (Tab, Enter, Escape).
BOOL dialog_translate(MSG* msg);
// Runs answers queued for the next modal dialog.
void dialog_loop_started(HWND dialog);

// The application gained or lost the user's focus; activating a window while it is inactive
// makes it active again (WM_ACTIVATEAPP to every top-level window).
void set_app_active(bool active);
// A click activates the top-level window it lands in.
void click_activate(HWND window);
// Generation counter of a window's invalid area (grows with each invalidation).
uint64_t invalid_generation(HWND window);

// The first live top-level window of a class in this process.
HWND find_local_window(const char* class_name);
// Hand-over: a new or departing window may be the one that listens; another copy's window.
void hand_over_window_created(HWND window);
void hand_over_window_destroyed(HWND window);
HWND find_remote_window(const char* class_name);
// The window that listens for other copies (the one "-close" reaches); null when none does.
HWND hand_over_window();
// Stops a hand-over listener whose window went away (outside any delivery of its messages).
void finish_listening();
// Another copy's window (from FindWindowA), and sending it a message.
bool is_remote(HWND window);
LRESULT send_remote(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The next queued headless answer for a modal dialog, for a file dialog.
bool take_dialog_answer(int* id);
bool take_file_answer(std::string* path, int* filter_index);
// Runs the idle driver; false when none is set.
bool call_idle_driver();
bool has_idle_driver();
// The next queued headless answer for a print dialog, and the record of a printed document.
bool take_print_answer(std::string* path, int* copies);
void record_print_job(const struct platform_print_record& job);
void set_backend(platform_backend* backend);
// Makes the built-in classes ("edit") and the touch and tablet providers ("User32.DLL",
// "WINTAB32.DLL") available; the
// backends' start functions call it, so
// that users of the window table alone (m_setup) do not carry the edit field.
void install_builtin_classes();

// WM_GESTURE reaching DefWindowProcA: closes the gesture handle it carries.
void gesture_default(LPARAM handle);

// Registers the built-in classes ("edit") once.
void register_builtin_classes();

// A caret rectangle in screen coordinates, sent to the backend for the input method.
void caret_changed();

} // namespace platform_internal

namespace platform_internal {
// Set by install_builtin_classes.
void set_builtin_classes(void (*registrar)());
} // namespace platform_internal
