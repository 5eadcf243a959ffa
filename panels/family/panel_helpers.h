#pragma once
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "platform/win_types.h"

// Small rules the panels share.

// The board rule of the board, its groups and leaves: the application runs and the tool mode
// is normal or a library operation.
int board_rule();
// The panel window of an id when it exists with a body, else null.
app_win* panel_window(int id);
// Whether two rectangles overlap (right and bottom edges excluded).
bool rects_meet(const RECT& a, const RECT& b);
// Invalidates a button's rectangle in the window (nothing without a window).
void invalidate_button(HWND hwnd, const app_common_button& button);
// One step of a button's hover animation, invalidating it when its frame changed; 1 then.
int animate_button(app_common_button& button, HWND hwnd);
// Whether a notification says the current layer changed under an open panel: another layer
// chosen, or its pixels changed by someone else (a stroke, an undo; the value 0).
bool layer_changed_under_panel(DWORD key, DWORD value);
// The hint anchor of a rectangle: its horizontal centre, 2 pixels below its bottom.
void hint_below(const RECT& r, int* hint_x, int* hint_y);
// Copies a hint text (a key, or a text shown as it is) into the 512-byte hint buffer.
void set_hint_text(char* out, const char* text);
struct dib;
// Draws a 24-bit picture with its top-left corner at (x, y) of the DC, only inside the clip.
void draw_dib_clipped(HDC dc, const dib* picture, int x, int y, const RECT& clip);
// The inverse of a colour (each of red, green and blue replaced by 255 minus it).
COLORREF inverse_colour(COLORREF colour);
// The font labels use.
HFONT label_font();
