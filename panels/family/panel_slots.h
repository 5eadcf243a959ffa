#pragma once
#include "platform/win_types.h"

class app_win;

// The panel-body slots of the panel family: what a tab (mox_list_class), a group
// (mox_fun_class) and a leaf (mox_enum_class) do with the pointer, hints, ticks and painting
// over their own part of a panel, as the canvas slots (canvas_slots.h) do over the canvas. A
// page overrides the ones its widgets use; each answers 0 (or does nothing) unless overridden.
//
// A group's part is PANEL_FUN and a leaf's is PANEL_ENUM: the panel window's slots call these
// while the group or leaf is set up (a group's after its grid of item buttons had its turn). A
// tab's part is the board body: the board calls its open tab's slots from its own panel-window
// slots, after its tab buttons and the tab's column of group buttons had theirs. The pointer,
// hints and ticks come only while the panel is shown and the board rule lets the panel take
// input (the program runs in the normal or library-placement tool mode); the pointer and hints
// only while the body is open. Coordinates are client coordinates of the root window: widgets
// placed in the body's coordinates add the body's corner (app_win::offset_to_body). `window` is
// the panel window the call is for (the board's for a tab).
class panel_slots {
public:
    virtual ~panel_slots() = default;

    // The tooltip asks for a hint at a point over the panel: the box goes to (hint_x, hint_y);
    // the text (HINT_TEXT_SIZE bytes) is a key of the language section "hotspot" for a style of
    // 0 (plain) or 1 (greyed), shown as it is for 10 (plain) and 11 (greyed). 1 when a hint
    // applies.
    virtual int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window);
    // The left button went down (or came down the second time of a double click), wherever the
    // pointer is: the panels are asked from the top down, and a page tests the point against
    // its own widgets. 1 when taken: no panel below, the tool strip nor the canvas sees it.
    virtual int panel_mouse_down(HWND hwnd, int x, int y, app_win* window);
    // The pointer moved, wherever it is (every panel sees it): 1 when a repaint is needed, which
    // also keeps the move from the tool strip and the canvas.
    virtual int panel_mouse_move(HWND hwnd, int x, int y, app_win* window);
    // The left button came up, wherever the pointer is, and no panel above and no hide button
    // of this body took it: 1 when taken (no panel below sees it; the tool strip and the canvas
    // still do).
    virtual int panel_mouse_up(HWND hwnd, int x, int y, app_win* window);
    // Each tick of the 50 ms timer (TIMER_UI only), while the body is open or closed: 1 when
    // something changed.
    virtual int panel_timer(HWND hwnd, UINT_PTR timer_id, app_win* window);
    // Each paint of the panel that meets the clip rectangle, between the body's background and
    // its hide button: draws the page's widgets onto target (the memory context holding the
    // frame; window_dc is the reference for compatible contexts).
    virtual void panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window);
};
