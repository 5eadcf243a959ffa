#pragma once
#include "platform/win_types.h"

class app_common_button;
class app_win_body;

// Three small parts of the tool strip, each owned by it and driven by its panel slots. The
// positions are in the strip body's coordinates; the buttons are 3-frame strips (0 normal,
// 1 pressed, 2 disabled) with the states 0 at rest, 1 pressed, 2 disabled.

constexpr int32_t STRIP_BUTTON_REST = 0;
constexpr int32_t STRIP_BUTTON_DOWN = 1;
constexpr int32_t STRIP_BUTTON_OFF = 2;

// Sets a 3-frame button's state and the frame of the same number.
void strip_button_set(app_common_button* button, int32_t state);
// The hint point of a button: its centre and 2 below its bottom, in window coordinates.
void strip_button_hint_point(const app_common_button* button, int* x, int* y);

// The logo at the strip's left end: a press opens the maker's web address, when one is set.
class mox_tool_logo {
public:
    mox_tool_logo();
    virtual ~mox_tool_logo();
    mox_tool_logo(const mox_tool_logo&) = delete;
    mox_tool_logo& operator=(const mox_tool_logo&) = delete;

    // Loads the picture; 0 when it is missing.
    int create(app_win_body* owner_body);
    int hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y);
    // Over the logo: hands the configured http(s) address to the desktop (nothing when none
    // is configured); 1.
    int on_press(int x, int y);
    // Steps a logo of several frames every tenth tick; a one-frame logo never changes.
    int on_timer(HWND window);
    void paint(HDC reference, const RECT& clip, HDC target) const;

    int32_t created = 0;
    app_common_button* button = nullptr;
    int32_t ticks = 0;
};

// Minimise, switch between full screen and window, close.
class mox_tool_hwnd {
public:
    mox_tool_hwnd();
    virtual ~mox_tool_hwnd();
    mox_tool_hwnd(const mox_tool_hwnd&) = delete;
    mox_tool_hwnd& operator=(const mox_tool_hwnd&) = delete;

    int create(app_win_body* owner_body);
    void reset();
    int hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y, int* greyed);
    int on_press(HWND window, int x, int y);
    // Acts for the pressed button: minimise, switch (unless the open page holds the layout) or
    // a posted WM_CLOSE; 1 when a button was pressed.
    int on_release(HWND window);
    void paint(HDC reference, const RECT& clip, HDC target) const;

    int32_t created = 0;
    app_win_body* owner = nullptr;
    app_common_button* buttons[3] = {};
};

// Undo and redo, enabled by the document's undo ring.
class mox_tool_shortcut {
public:
    mox_tool_shortcut();
    virtual ~mox_tool_shortcut();
    mox_tool_shortcut(const mox_tool_shortcut&) = delete;
    mox_tool_shortcut& operator=(const mox_tool_shortcut&) = delete;

    int create(app_win_body* owner_body);
    // Each button's state from the ring; with only_changes a button already right is left
    // alone. 1 when a state was set.
    int refresh(int only_changes);
    int hint_hit_test(int x, int y, char* key, int* hint_x, int* hint_y, int* greyed);
    int on_press(HWND window, int x, int y);
    int on_release(HWND window);
    int on_notify(HWND window, DWORD flags);
    void paint(HDC reference, const RECT& clip, HDC target) const;

    int32_t created = 0;
    app_win_body* owner = nullptr;
    app_common_button* buttons[2] = {};
};
