#pragma once
#include "platform/win_types.h"

class app_win_body;
class g_common_button_recent;

// The recent-tools strip: icons of the three tool pages used last, most recent first; a press
// reopens that page on the board. The list lives only while the program runs.
class mox_tool_recent {
public:
    static constexpr int slots = 3;
    struct entry {
        int32_t kind;  // 0 painting-tool tab, 1 adjustment tab, 2 library tab
        int32_t group; // item of the tab
        int32_t item;  // item of the group
        g_common_button_recent* button;
        char caption_key[128]; // a key of the language section "board"
    };

    mox_tool_recent();
    virtual ~mox_tool_recent();
    mox_tool_recent(const mox_tool_recent&) = delete;
    mox_tool_recent& operator=(const mox_tool_recent&) = delete;

    int create(app_win_body* owner_body);
    // A tool page was used: a known entry moves to the front, a new one enters there and the
    // oldest of three drops out.
    void add(int kind, int group, int item, const char* caption_key);
    // Each entry's button greyed while its board item is unavailable, else at rest.
    void refresh();
    // The hint over an entry: its caption's text (flags 10, 11 while greyed).
    int hint_hit_test(int x, int y, char* text, int* hint_x, int* hint_y, int* flags);
    int on_press(HWND window, int x, int y);
    int on_release(HWND window);
    // The strip's rectangle in window coordinates.
    void get_rect(RECT* out) const;
    void paint(HDC reference, const RECT& clip, HDC target) const;

    // The short name of an entry's icon (out holds 64 bytes).
    static void icon_name(int kind, int group, int item, char* out);

    int32_t created = 0;
    app_win_body* owner = nullptr;
    int32_t count = 0;
    entry entries[slots] = {};

private:
    void place_buttons();
    void clear();
};
