#pragma once
#include "panels/family/mox_enum_class.h"

#include <cstdint>

class app_common_button_simple;
class mox_paint_draw_common;

// What every draw page is: a leaf with the common part (pen type, texture, size) and, on the
// polygon and bezier pages, a row of its own buttons (clear, OK, end). The panel's events go to
// the common part first, then to the buttons; a release over a pressed button is the page's.
class mox_paint_draw_page : public mox_enum_class {
public:
    // One of the page's buttons: its picture, its mask and its corner on the panel.
    struct button_look {
        const char* picture;
        const char* mask;
        POINT at;
    };
    static constexpr int max_buttons = 3;

    using mox_enum_class::mox_enum_class;

    int cursor_row() override { return 0; }
    int current_pen(int* key, float* size) override;
    // Empties the page, puts the remembered choices back to their defaults and builds again.
    void reset_defaults(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    int32_t built = 0;
    mox_paint_draw_common* common = nullptr;

protected:
    // Drops what the page holds (drop_parts and the page's own state); built goes to 0.
    virtual void clear() = 0;
    // The page's button at index (in the order made) was pressed and released: the page acts.
    virtual void button_released(HWND /*hwnd*/, int /*index*/) {}
    // Shows the buttons enabled as the page's state allows (through enable_buttons).
    virtual void update_buttons(HWND /*hwnd*/) {}

    // Makes the common part (1) or leaves the page unbuilt (0).
    int make_common(app_win_body* body);
    // Builds a page with buttons: empties it, loads the background, shows the status text, makes
    // the common part and the buttons; then the page is built, its buttons show its state, and
    // Ctrl with the arrows and the window-size button are the page's. 0 when a part fails.
    int build_with_buttons(app_win_body* body, const char* status, const button_look* looks, int count);
    // Saves the common part's choices into the remembered settings, then drops it and the
    // buttons.
    void drop_parts();
    // Shows each button enabled or not (enabled[i] for button i); when a look changed and a
    // canvas window is given, the leaf window is repainted.
    void enable_buttons(HWND hwnd, const bool* enabled);
    // Records a drawn outline for the macro recorder with the common part's pen and texture.
    void record_points(int sub_kind, const POINT* points, int count, int width) const;

    app_common_button_simple* buttons[max_buttons] = {};
    int32_t button_count = 0;
};

// The step Ctrl with an arrow key moves an outline by; false for any other key.
bool draw_arrow_step(int key, int* dx, int* dy);
// Invalidates a screen rectangle of the canvas window unless it is empty or there is no window.
void draw_invalidate(HWND hwnd, const RECT& r);
