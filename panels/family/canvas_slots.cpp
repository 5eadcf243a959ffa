/*
 * Supplies the fallback answers of the canvas event slots, so a tool overrides only the ones it
 * needs. A 0 from a press or key slot lets the event run on to the next level, and a 0 from a move
 * asks for no repaint. The tooltip default leaves its output arguments unwritten.
 */
#include "panels/family/canvas_slots.h"

// Every level takes nothing, changes nothing and draws nothing until a subclass says otherwise.
int canvas_slots::canvas_tooltip(int, int, int*, int*, char*, int*) { return 0; }
int canvas_slots::canvas_reserved(int, int, int, int, int) { return 0; }
int canvas_slots::canvas_lbutton_down(HWND, int, int) { return 0; }
int canvas_slots::canvas_mouse_move(HWND, int, int) { return 0; }
int canvas_slots::canvas_lbutton_up(HWND, int, int) { return 0; }
int canvas_slots::canvas_lbutton_dblclk(HWND, int, int) { return 0; }
int canvas_slots::canvas_rbutton_down(HWND, int, int) { return 0; }
int canvas_slots::canvas_rbutton_up(HWND, int, int) { return 0; }
int canvas_slots::canvas_key_down(HWND, int) { return 0; }
int canvas_slots::canvas_key_up(HWND, int) { return 0; }
int canvas_slots::canvas_char(HWND, int) { return 0; }
int canvas_slots::canvas_timer(HWND, UINT_PTR) { return 0; }
int canvas_slots::on_notify(HWND, DWORD, DWORD) { return 0; }
void canvas_slots::canvas_paint(dib*, const RECT*) {}
void canvas_slots::screen_paint(HDC, HDC, const RECT*) {}
