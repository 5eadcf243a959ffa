/*
 * Holds a panel label's text and rectangle and draws it through GDI. Loading by key reads the
 * configured text and passes it on to the plain setter, which makes the label drawable. Drawing
 * takes its text from the caller, so the override counts only if the caller passes the result of
 * visible_text.
 */
#include "panels/widgets/mox_board_desc.h"

#include "framework/app_ui.h"
#include "framework/windows/app_win.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/utf8_text.h"
#include "program/records/env_record.h"

#include <cstring>

mox_board_desc::mox_board_desc() = default;
mox_board_desc::~mox_board_desc() = default;

void mox_board_desc::set_text(const char* new_text, int left, int top, int right, int bottom) {
    shown = 0;
    rect = RECT{left, top, right, bottom};
    // The override goes too, or visible_text would keep returning the old one in place of the new
    // text.
    text[0] = override_text[0] = 0;
    utf8_copy_bounded(text, new_text, sizeof text);
    shown = 1;
}

void mox_board_desc::load_text(const char* key, int left, int top, int right, int bottom) {
    char value[text_size];
    config_text(sizeof value, value, "enum", key ? key : "");
    set_text(value, left, top, right, bottom);
}

void mox_board_desc::placed_rect(RECT* out, app_win* window) const {
    if (!out) return;
    *out = rect;
    if (window) window->offset_to_body(out);
}

void mox_board_desc::draw(const RECT* clip, HDC dc, const char* shown_text, HFONT font, COLORREF colour, int centred,
                          app_win* window) const {
    if (!shown || !shown_text || !dc) return;
    RECT r;
    placed_rect(&r, window);
    // Edges that merely touch do not overlap: a label ending at 50 is skipped for a clip starting
    // at 50.
    if (clip && (r.right <= clip->left || clip->right <= r.left || r.bottom <= clip->top || clip->bottom <= r.top))
        return;
    if (centred) {
        draw_text_centered(&r, shown_text, dc, font, colour);
        return;
    }
    // Font, colour and background mode are put back afterwards, since the caller goes on using dc;
    // a null font keeps the one already selected.
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    COLORREF old_colour = SetTextColor(dc, colour);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, shown_text, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    if (old_font) SelectObject(dc, old_font);
}
