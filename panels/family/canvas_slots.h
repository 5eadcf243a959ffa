#pragma once
#include "platform/win_types.h"

struct dib;

// The canvas event slots of the panel family: a tab (mox_list_class), a group (mox_fun_class)
// and a leaf (mox_enum_class) each have them, and a tool overrides the ones it uses; each
// answers 0 (or does nothing) unless overridden.
//
// The root window passes every canvas event to the board's open tab, whose dispatch_* members
// run it down the chain tab, group, leaf. Presses, releases, double clicks, right-button
// events, keys, characters and hints stop at the first level whose slot reports them taken;
// moves, timer ticks, notifications and the two paint passes reach every level. Nothing but
// notifications and the paint passes comes while a modal box is open, while the program is
// not running or outside the normal and library-placement tool modes. Mouse coordinates are
// client coordinates of the root window (equal to canvas-area coordinates); a tool maps them
// to the document with mox_file::screen_to_doc_x/_y.
class canvas_slots {
public:
    virtual ~canvas_slots() = default;

    // The tooltip asks for a hint at the canvas point the pointer rests on: the box goes to
    // (hint_x, hint_y); the text (512 bytes) is a key of the language section "hotspot" for a
    // style below 10, shown as it is from 10 on (greyed when the style modulo 10 is 1). 1 when
    // a hint applies.
    virtual int canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style);
    // Never called; it keeps its place among the slots.
    virtual int canvas_reserved(int a, int b, int c, int d, int e);
    // The left button went down over the canvas and no panel, the macro panel or the tool
    // strip took it: 1 when taken (the levels below never see it).
    virtual int canvas_lbutton_down(HWND window, int x, int y);
    // The pointer moved over the canvas and no panel or the tool strip took it (every level
    // sees it): 1 when a repaint is needed.
    virtual int canvas_mouse_move(HWND window, int x, int y);
    // The left button came up, after the panels and the tool strip had the release: 1 when
    // taken.
    virtual int canvas_lbutton_up(HWND window, int x, int y);
    // The second press of a double click, before it is routed as a press: 1 when taken. A
    // double click no level takes comes down the chain again as canvas_lbutton_down.
    virtual int canvas_lbutton_dblclk(HWND window, int x, int y);
    // The right button went down (after the root showed or hid the panels) and came up: 1
    // when taken.
    virtual int canvas_rbutton_down(HWND window, int x, int y);
    virtual int canvas_rbutton_up(HWND window, int x, int y);
    // A key went down (virtual-key code) and neither the macro panel, the tool strip nor the
    // layer panel took it; while a leaf takes typing, keys without Ctrl or Alt come here first.
    // 1 when taken.
    virtual int canvas_key_down(HWND window, int virtual_key);
    // A key came up (virtual-key code): 1 when taken.
    virtual int canvas_key_up(HWND window, int virtual_key);
    // A character was typed (one byte of its UTF-8 text): 1 when taken.
    virtual int canvas_char(HWND window, int character);
    // Each tick of the 50 ms timer (id 1 only): 1 when something changed.
    virtual int canvas_timer(HWND window, UINT_PTR timer_id);
    // A notification drained from the queue (one NOTIFY_* key and its value), in every tool
    // mode: 1 when a repaint is needed.
    virtual int on_notify(HWND window, DWORD key, DWORD value);
    // Each frame with a document open, after the view was drawn: draws over the document in
    // the back buffer (update rectangle in canvas-area coordinates).
    virtual void canvas_paint(dib* back_buffer, const RECT* update);
    // Each frame, after the panels' bodies: draws onto the frame (memory context holding the
    // frame, the window's context as reference).
    virtual void screen_paint(HDC memory, HDC window_dc, const RECT* update);
};
