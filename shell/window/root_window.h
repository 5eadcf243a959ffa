#pragma once
#include "platform/win_types.h"

// The root window's input routing and its frame. Each routing step runs only while no modal
// dialog is open and reports 1 when something changed that needs an immediate UpdateWindow.
// The receivers are offered an event in a fixed order (tooltip, image cursor, panel window
// manager, macro panel, tool strip, board); a receiver that takes it ends the walk.

struct app_gesture_result;

int route_lbutton_down(HWND window, int x, int y);
int route_mouse_move(HWND window, int x, int y);
int route_lbutton_up(HWND window, int x, int y);
int route_lbutton_dblclk(HWND window, int x, int y);
int route_rbutton_down(HWND window, int x, int y);
int route_rbutton_up(HWND window, int x, int y);
int route_wheel(HWND window, int delta);
int route_key_down(HWND window, int key);
int route_key_up(HWND window, int key);
int route_char(HWND window, int key);
int route_gesture(const app_gesture_result& gesture, HWND window);
// Every receiver filters the timer ids it cares about.
void route_timer(HWND window, UINT_PTR timer_id);

// A modal box is about to open: a left press the receivers still hold gets its release at the
// last point they were given. A box that the press itself opens has it once the receivers are
// done with the press, when the button was let go in the box.
void end_held_press(HWND window);
// No modal box is left: every key the receivers were told went down and that is up now gets its
// key-up, as it was let go while the box had the keyboard.
void release_keys_let_go(HWND window);

// Composes the frame over the update rectangle into the desktop's back buffer and copies it to
// the paint context in one BitBlt. Nothing reaches the screen while the desktop is not live and
// attached.
void compose_frame(HWND window, HDC paint_dc, const RECT& update);
