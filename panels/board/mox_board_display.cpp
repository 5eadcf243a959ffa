// The board's hint line: the name of the open tool, or of the button under the pointer.
#include "panels/board/mox_board.h"

#include "framework/system/app_system.h"
#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_board_desc.h"
#include "platform/utf8_text.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"

#include <new>

namespace {

// Stores a name: 1 when what is stored changed.
int store_name(char* stored, const char* name) {
    // Null and the empty string both mean "no name". Clearing a name that is already empty reports
    // no change, so the callers skip the repaint.
    if (!name || !name[0]) {
        if (!stored[0]) return 0;
        stored[0] = 0;
        return 1;
    }
    // A name that differs from the stored one only in case counts as unchanged, so the earlier
    // spelling stays on show.
    if (equals_nocase(stored, name)) return 0;
    utf8_copy_bounded(stored, name, 128);
    return 1;
}

} // namespace

mox_board_display::mox_board_display(mox_board* owner) : board(owner) {}
mox_board_display::~mox_board_display() { delete label; }

// built is set only once the label exists. Until then both setters return 0 without storing, so a
// name sent before this call is not kept for later.
int mox_board_display::create(app_win_body* body) {
    body_ = body;
    label = new (std::nothrow) mox_board_desc;
    if (!label) return 0;
    label->set_text("", rect.left, rect.top, rect.right, rect.bottom);
    built = 1;
    return 1;
}

int mox_board_display::set_current(const char* name) {
    if (!built || !store_name(current_name, name)) return 0;
    update_text();
    return 1;
}

int mox_board_display::set_hover(const char* name) {
    if (!built || !store_name(hover_name, name)) return 0;
    update_text();
    return 1;
}

// The hovered button wins over the open tool, and the tool's name comes back once the hover name
// is cleared. Hovering the button of the open tool itself keeps current_colour.
void mox_board_display::update_text() {
    if (!label) return;
    const char* name = nullptr;
    if (hover_name[0]) {
        name = hover_name;
        colour = equals_nocase(hover_name, current_name) ? current_colour : other_colour;
    } else if (current_name[0]) {
        name = current_name;
        colour = current_colour;
    }
    // Emptied first, so that with neither name set the text stays empty and paint draws nothing.
    label->override_text[0] = 0;
    if (name) board_text(label->override_text, name);
    if (g_env.main_hwnd) {
        RECT corner;
        // rect is relative to the panel body, while InvalidateRect wants window coordinates, hence
        // the shift by the body's corner.
        get_owner_body_rect(&corner, body_);
        RECT r = rect;
        OffsetRect(&r, corner.left, corner.top);
        InvalidateRect(g_env.main_hwnd, &r, FALSE);
    }
}

const char* mox_board_display::shown_text() const { return label ? label->override_text : ""; }

void mox_board_display::paint(HDC target, HDC, const RECT& clip) {
    if (!built || !label || !label->override_text[0]) return;
    label->draw(&clip, target, label->override_text, label_font(), colour, 0, board ? board->win : nullptr);
}
