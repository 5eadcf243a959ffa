#pragma once
#include "framework/windows/app_win.h"
#include "platform/win_types.h"

#include <cstdint>
#include <string>

class app_queue;
class app_common_button_simple;
class mox_ad_one;
class ad_picture_cache;

// The ad panel: content of PANEL_AD, created once the ad list is ready (dialogs/ads/). It
// rotates through the entries of the ad list, one item on show at a time, on timer 1.
class mox_ad : public app_win_class {
public:
    mox_ad();
    ~mox_ad() override;
    int is_enabled() override;
    int create(app_win* window, app_win_body* body) override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win* window) override;
    int on_mouse_down(HWND hwnd, int px, int py, app_win* window) override;
    int on_mouse_up(HWND hwnd, int px, int py, app_win* window) override;
    int on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) override;
    void paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // Shows the entry at the current index (the item before it is deleted).
    void load_current();
    // Starts again from the first entry and runs the rotation (the popup buttons open it).
    void restart();
    // The next entry becomes current; 1 when another entry did.
    int advance();
    // Deletes the item on show and clears the clocks.
    void drop_item();

    int32_t initialised = 0;
    int32_t paused = 1; // 1 until the popup buttons restart the rotation
    app_common_button_simple* exit_button = nullptr;
    app_queue* entries = nullptr; // the ad list's entries (ad_entry)
    int32_t current_index = 0;
    int32_t entry_count = 0;
    mox_ad_one* current_item = nullptr; // the item on show, or null
    uint32_t entry_start = 0;           // ticks when the entry appeared
    int32_t current_total = 0;          // how long it stays, ms
    uint32_t last_animation = 0;
    int32_t current_act = 0;              // its animation interval, ms
    ad_picture_cache* pictures = nullptr; // the pictures decoded so far

private:
    void release();
};

// The ad panel's state for the state dump: its entries, the one on show and its item.
std::string ad_panel_state_json();
