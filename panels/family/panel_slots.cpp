#include "panels/family/panel_slots.h"

// Every level takes nothing, changes nothing and draws nothing on its panel until a subclass
// says otherwise.
int panel_slots::panel_tooltip(int, int, int*, int*, char*, int*, app_win*) { return 0; }
int panel_slots::panel_mouse_down(HWND, int, int, app_win*) { return 0; }
int panel_slots::panel_mouse_move(HWND, int, int, app_win*) { return 0; }
int panel_slots::panel_mouse_up(HWND, int, int, app_win*) { return 0; }
int panel_slots::panel_timer(HWND, UINT_PTR, app_win*) { return 0; }
void panel_slots::panel_paint(HDC, HDC, const RECT&, app_win*) {}
