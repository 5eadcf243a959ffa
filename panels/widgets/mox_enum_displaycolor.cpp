/*
 * Shows a colour setting as a labelled swatch. The three create calls differ only in kind and
 * label key and share one builder. Colours and opacity are not stored here: painting reads them
 * from the global parameters, and a matching notification only invalidates the swatch so that the
 * next paint picks up the new values.
 */
#include "panels/widgets/mox_enum_displaycolor.h"

#include "document/view/dib_preview.h"
#include "framework/windows/app_win.h"
#include "image/dib_composite.h"
#include "image/dib_core.h"
#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/records/parameter_record.h"

#include <new>

mox_enum_displaycolor::mox_enum_displaycolor() = default;
mox_enum_displaycolor::~mox_enum_displaycolor() { delete label; }

void mox_enum_displaycolor::make(int which, int at_x, int at_y, int w, int h, const char* key) {
    kind = which;
    x = at_x;
    y = at_y;
    width = w;
    height = h;
    // The old label is deleted first, so a swatch can be created again in place; if the new
    // allocation fails, it simply paints without a name.
    delete label;
    label = new (std::nothrow) mox_board_desc;
    if (label) label->load_text(key, at_x, at_y, at_x + w, at_y + h);
    built = 1;
}

void mox_enum_displaycolor::create_fore(int at_x, int at_y, int w, int h) {
    make(kind_fore, at_x, at_y, w, h, "common_forecolor");
}
void mox_enum_displaycolor::create_back(int at_x, int at_y, int w, int h) {
    make(kind_back, at_x, at_y, w, h, "common_backcolor");
}
void mox_enum_displaycolor::create_alpha(int at_x, int at_y, int w, int h) {
    make(kind_alpha, at_x, at_y, w, h, "common_alpha");
}

void mox_enum_displaycolor::placed_rect(RECT* out, app_win* window) const {
    if (!out) return;
    *out = RECT{x, y, x + width, y + height};
    if (window) window->offset_to_body(out);
}

int mox_enum_displaycolor::on_notify(app_win* window, HWND hwnd, DWORD key) {
    if (!built) return 0;
    // The opacity swatch also listens for the foreground key because it is painted in that colour;
    // a background swatch ignores both of those keys.
    const bool shows = kind == kind_fore   ? key == NOTIFY_FORE_COLOUR
                       : kind == kind_back ? key == NOTIFY_BACK_COLOUR
                                           : key == NOTIFY_FORE_COLOUR || key == NOTIFY_OPACITY;
    if (!shows) return 0;
    RECT r;
    placed_rect(&r, window);
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    return 1;
}

void mox_enum_displaycolor::paint(const RECT& clip, HDC target, app_win* window) const {
    if (!built || width <= 0 || height <= 0) return;
    RECT r;
    placed_rect(&r, window);
    if (!rects_meet(r, clip)) return;
    const COLORREF colour = kind == kind_back ? g_params.back_colour.colour : g_params.fore_colour.colour;
    // The swatch is built anew for this paint and freed below. For opacity it starts as a
    // checkerboard, and the foreground is then laid over it at the current opacity, so the squares
    // show through.
    dib* swatch = kind == kind_alpha ? dib_checkerboard(width, height, 10) : dib_create(width, height, true, colour);
    if (swatch && kind == kind_alpha)
        dib_composite(swatch, 0, 0, width, height, nullptr, nullptr, colour, g_params.opacity);
    draw_dib_clipped(target, swatch, r.left, r.top, clip);
    dib_free(swatch);
    // The ink is the inverse of the full colour even for the opacity swatch, whatever the opacity
    // is.
    if (label) label->draw(&clip, target, label->visible_text(), label_font(), inverse_colour(colour), 1, window);
}
