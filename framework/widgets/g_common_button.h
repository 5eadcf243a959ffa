#pragma once
#include "framework/widgets/app_common.h"

class dib_smart_trace;

// Buttons shared by the panels and the tool strip: the hover and click rules every skinned
// button follows, and three button kinds built on app_common_button.
//
// Hover: a resting button (state 0) under the pointer starts pressing in (state 1, frame 1),
// tick() animates it on to state 2; leaving it sends it back (state 3, animating to 0). A
// click selects it (state 4, frame count - 2).

// 1 when the button's state changed (repaint it). Nothing while the pointer is confined to the
// window, a panel body holds it or a menu popup is open.
int common_button_track(int x, int y, app_common_button* button);
// 1 when the button became selected: it is loaded, hit at the point and in states 0 to 3.
int common_button_click(int x, int y, app_common_button* button);

// A group button of a board tab: it rests on an arc about a point of the board body and glides
// along that arc when its tab page changes (in when the page opens, out when it closes).
class g_common_button_function : public app_common_button_move {
public:
    static constexpr int32_t mode_hover = 0;    // frame animation on hover
    static constexpr int32_t mode_arriving = 1; // gliding in along its path
    static constexpr int32_t mode_leaving = 2;  // gliding out along its path
    static constexpr int32_t mode_parked = 3;   // arrived out of sight: not drawn, inert

    g_common_button_function();
    ~g_common_button_function() override;

    // A new path from the resting angle (base_angle): with arrive it ends there, otherwise it
    // starts there; with reverse it runs towards decreasing angles. The button is centred on
    // the path's first point. The caller then sets mode_arriving or mode_leaving.
    void build_path(int arrive, int reverse);
    // The shared click and hover rules, only while the button rests (mode_hover).
    int click(int px, int py);
    int track_hover(int px, int py);
    // One tick of the owner's timer: the hover animation, or one point along the path (the
    // old and new rectangles are invalidated in the window). 1 when something moved.
    int step(HWND window);

    int32_t mode = mode_hover;
    int32_t base_angle = 0; // degrees
    int32_t centre_x = 0;   // arc centre, in the owner body's coordinates
    int32_t centre_y = 263;
    int32_t radius = 163;
    int32_t sweep = 80;     // degrees covered by one glide
    int32_t step_angle = 2; // degrees between path points
    int32_t point_index = 0;
    dib_smart_trace* path = nullptr;

private:
    void drop_path();
    void invalidate(HWND window) const;
};

// An item button of a function group; its frames may carry the item's name.
class g_common_button_enum : public app_common_button_move {
public:
    // Only for a strip loaded as a plain bitmap: the text of the key in the language section
    // "board" is written into every frame, in (2, 42)-(68, 60) of the frame, in 0x404040,
    // wrapped to that rectangle. Nothing when the key has no text.
    void draw_labels(const char* key, HFONT font);
};

// A button of the recent-tools strip, made from one thumbnail: normal, highlighted (an outline
// in the accent colour) and disabled (grey).
class g_common_button_recent : public app_common_button_move {
public:
    static constexpr COLORREF outline_colour = 0x0C62D2;

    // Loads the picture (no language folder) and makes the three frames at (x, y); the button
    // owns the strip. 0 when the picture is missing.
    int build(const char* picture_name, int at_x, int at_y);
};
