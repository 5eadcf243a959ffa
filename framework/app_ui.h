#pragma once
#include "platform/win_types.h"

// Helpers over windows, text and devices: text extents and simple text drawing, the key
// state, full-screen detection, and anchored coordinates for bodies, dialogs and pages.

// Extent of the text in the font (the DC's own when null), measured on the DC or, without
// one, on a borrowed screen DC. The DC's font is restored afterwards.
int32_t ui_text_width(const char* text, HFONT font, HDC dc);
int32_t ui_text_height(const char* text, HFONT font, HDC dc);
// The text as it fits a width in the font (the DC's own when null), into out of size bytes:
// whole when it fits, else cut between whole characters and ended with an ellipsis, or the
// ellipsis alone when nothing more fits.
void ui_fit_text(const char* text, HFONT font, HDC dc, int32_t width, char* out, size_t size);

// Draws the text in 0x404040 inside the rectangle, one line per line break: centred when a
// line is narrower than the rectangle, else from its left edge. The DC's font, text colour
// and background mode are restored.
void draw_text_in_rect(HDC dc, const char* text, const RECT* rect, HFONT font);
// Draws the text horizontally centred in the colour, vertically centred in the rectangle
// (moved down by half the difference of the heights, one text height tall).
void draw_text_centered(const RECT* rect, const char* text, HDC dc, HFONT font, COLORREF colour);

// 1 while the key is down.
int is_key_down(int virtual_key);
// Ctrl and Alt held together are AltGr, which types characters: a Ctrl shortcut matches only
// while Alt is up (1 while Ctrl is down and Alt is not), and an Alt action (a menu's access
// key, the canvas's Alt commands) happens only while Ctrl is up.
int ctrl_shortcut_held();
int alt_action_held();
// 1 when the window's client area has the screen's size; 0 without a window.
int is_full_screen(HWND window);

// A coordinate relative to a reference rectangle (a window's client area, or the screen
// when no window is given): mode 0 absolute, 1 from the right or bottom edge, 2 from the centre.
struct app_anchor {
    int32_t mode;
    int32_t offset;
};
int32_t anchor_x(const app_anchor& anchor, HWND window);
int32_t anchor_y(const app_anchor& anchor, HWND window);
void anchor_point(const app_anchor& ax, const app_anchor& ay, HWND window, int32_t* x, int32_t* y);
// The two corners resolved, then ordered so that left <= right and top <= bottom.
void anchor_rect(const app_anchor anchors[4], HWND window, RECT* out);
