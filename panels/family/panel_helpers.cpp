/*
 * Holds the small checks and drawing steps the panels have in common, keeping no state between
 * calls. The board rule and the window lookup read g_core afresh each time. A button's animation
 * runs from animate_button through invalidate_button, so the tick only marks the area and the
 * drawing waits for the window's next paint.
 */
#include "panels/family/panel_helpers.h"

#include "image/dib_core.h"
#include "image/dib_gdi.h"
#include "platform/utf8_text.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"

int board_rule() {
    return g_core.running && (g_core.tool_mode == TOOL_MODE_NORMAL || g_core.tool_mode == TOOL_MODE_LIBRARY_OP) ? 1 : 0;
}

app_win* panel_window(int id) {
    if (!g_core.win_manager) return nullptr;
    app_win* w = g_core.win_manager->find(id);
    return w && w->body ? w : nullptr;
}

bool rects_meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void invalidate_button(HWND hwnd, const app_common_button& button) {
    if (!hwnd || !button.live) return;
    RECT r;
    button.get_rect(&r);
    InvalidateRect(hwnd, &r, FALSE);
}

int animate_button(app_common_button& button, HWND hwnd) {
    if (!button.tick()) return 0;
    invalidate_button(hwnd, button);
    return 1;
}

bool layer_changed_under_panel(DWORD key, DWORD value) {
    return key == NOTIFY_LAYERS || (key == NOTIFY_LAYER_PIXELS && value == 0);
}

void hint_below(const RECT& r, int* hint_x, int* hint_y) {
    if (hint_x) *hint_x = (r.left + r.right) / 2;
    if (hint_y) *hint_y = r.bottom + 2;
}

void set_hint_text(char* out, const char* text) {
    if (out) utf8_copy_bounded(out, text ? text : "", HINT_TEXT_SIZE);
}

void draw_dib_clipped(HDC dc, const dib* picture, int x, int y, const RECT& clip) {
    if (!dc || !picture) return;
    const int w = dib_width(picture), h = dib_height(picture);
    // Source and target sizes are equal, so nothing is scaled. A 100 pixel wide picture at x = 10
    // with a clip from x = 30 is drawn at 30, starting from its own column 20.
    RECT whole{x, y, x + w, y + h}, part;
    if (!IntersectRect(&part, &whole, &clip)) return;
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    dib_draw_part(picture, dc, part.left, part.top, pw, ph, part.left - x, part.top - y, pw, ph);
}

// The mask clears the top byte that ~ would set: 0x0000FF gives 0xFFFF00.
COLORREF inverse_colour(COLORREF colour) { return ~colour & 0xFFFFFF; }

HFONT label_font() { return get_font_by_role("normal"); }
