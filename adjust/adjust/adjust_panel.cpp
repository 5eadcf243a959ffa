/*
 * Runs a roller panel from opening to closing. The build step makes the controls, pushes one undo
 * step and takes a backup of the current layer; the mouse handlers then turn roller moves into
 * previews. A preview first copies the backup into the layer and then applies the roller values to
 * it, so backup, layer and rollers have to stay in step. Painting, mouse and notification handling
 * do nothing until the build has finished. Derived panels supply the layout, the pixel work and
 * extra controls through virtual calls.
 */
#include "adjust/adjust/adjust_panel.h"

#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "macro_records/macro_recorder.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/text_format.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/services.h"

#include <algorithm>
#include <new>

dark_adjust_row dark_adjust_settings[DARK_ADJUST_PANELS] = {};

namespace {

// An item outside 0..4 gets one shared spare row, so callers can read and write through the
// reference without a check of their own.
dark_adjust_row& settings_row(int item) {
    static dark_adjust_row none{};
    return item >= 0 && item < DARK_ADJUST_PANELS ? dark_adjust_settings[item] : none;
}

} // namespace

mox_dark_adjust_panel::~mox_dark_adjust_panel() { clear(); }

// Nulls what it frees, so it can run repeatedly: build starts with it and the destructor ends with
// it. It frees only the controls held here; whatever a derived panel made in build_extra stays
// that panel's own job.
void mox_dark_adjust_panel::clear() {
    for (mox_value_roll*& r : rolls) {
        delete r;
        r = nullptr;
    }
    buttons.free();
    layer_bitmap_free(backup);
    backup = nullptr;
    built = 0;
}

int mox_dark_adjust_panel::build(app_win_body* body) {
    clear();
    dark_adjust_row& row = settings_row(item_index);
    if (!row.initialised) row = dark_adjust_row{1, {0, 0, 0, 0}};
    const adjust_panel_layout& look = layout();
    if (!background || !background->load(look.canvas)) return 0;
    if (!buttons.create(body)) return 0;
    for (int i = 0; i < look.roll_count; ++i) {
        rolls[i] = new (std::nothrow) mox_value_roll;
        if (!rolls[i]) return 0;
        const RECT& t = look.tracks[i];
        if (!rolls[i]->create(t.left, t.top, t.right, t.bottom, look.steps[i], look.zero_at[i], body)) return 0;
        char key[64];
        text_format(key, sizeof key, look.label_format, {i});
        const RECT& l = look.labels[i];
        rolls[i]->set_label(key, l.left, l.top, l.right, l.bottom);
    }
    if (!build_extra(body)) return 0;
    // Set only once every control exists. An early return above leaves it 0, which keeps the panel
    // inert, and the controls made so far wait for the next clear.
    built = 1;
    // The whole adjustment, however often the rollers move, is one undo step.
    if (mox_file* doc = tool_document()) doc->push_undo(UNDO_CURRENT_LAYER);
    // Has to come before the first preview, because the backup must hold the layer without any
    // adjustment.
    take_backup();
    return 1;
}

void mox_dark_adjust_panel::take_backup() {
    layer_bitmap_free(backup);
    backup = layer_bitmap_clone(tool_layer());
    // A fresh backup matches the layer, so no adjustment is on show. A leftover true would let
    // commit record values the layer does not carry.
    shown = false;
    const adjust_panel_layout& look = layout();
    const dark_adjust_row& row = settings_row(item_index);
    // A value becomes a position by adding zero_at: with zero_at 100, value 0 goes to position
    // 100. read_values subtracts it again, so position 135 reads as 35 and position 60 as -40.
    for (int i = 0; i < look.roll_count; ++i)
        if (rolls[i]) rolls[i]->set_position(row.values[i] + look.zero_at[i]);
}

void mox_dark_adjust_panel::reset_defaults(app_win_body* body) {
    clear();
    // The row is reset before build, because take_backup at the end of build places the rollers
    // from it.
    settings_row(item_index) = dark_adjust_row{1, {0, 0, 0, 0}};
    build(body);
}

void mox_dark_adjust_panel::read_values(int out[3]) const {
    const adjust_panel_layout& look = layout();
    // Fills all three entries whatever the panel has; a missing roller gives 0, so neutral can
    // test all three.
    for (int i = 0; i < 3; ++i) out[i] = i < look.roll_count && rolls[i] ? rolls[i]->position() - look.zero_at[i] : 0;
}

int mox_dark_adjust_panel::shown_values(int* out, int max) {
    if (!built || !out) return 0;
    int values[3];
    read_values(values);
    const int n = std::min(layout().roll_count, max);
    for (int i = 0; i < n; ++i) out[i] = values[i];
    return n;
}

bool mox_dark_adjust_panel::neutral(const int values[3]) const {
    return values[0] == 0 && values[1] == 0 && values[2] == 0;
}

void mox_dark_adjust_panel::announce_pixels(bool set_modified) {
    // A key queued twice keeps its first value: the value 1 goes first, so that the document's
    // own announcement (value 0) does not make this panel take its backup again.
    notify_post(NOTIFY_LAYER_PIXELS, 1);
    if (mox_file* doc = tool_document()) doc->mark_current_layer_dirty(set_modified);
}

// False without a backup or a layer, or when the copy fails. preview then stops, since adjusting a
// layer that was not restored would add the new values on top of the last preview.
bool mox_dark_adjust_panel::restore_backup() const {
    layer_bitmap* layer = tool_layer();
    return backup && layer && layer_bitmap_copy_pixels(backup, layer);
}

void mox_dark_adjust_panel::preview(HWND hwnd) {
    if (!built || !restore_backup()) return;
    int values[3];
    read_values(values);
    layer_bitmap* layer = tool_layer();
    // At neutral the restored pixels are already the result, so only the thumbnail is brought up
    // to date.
    if (neutral(values))
        layer_bitmap_update_thumbnail(layer);
    else
        adjust(layer, tool_selection(), values);
    shown = true;
    announce_pixels(true);
    invalidate_document();
    tool_invalidate_all(hwnd);
}

void mox_dark_adjust_panel::commit(HWND hwnd) {
    int values[3];
    read_values(values);
    // Values never shown (the range panel at rest: a tolerance of 0 would still replace the
    // foreground colour itself) left the layer as it was, and so must the macro.
    if (shown || neutral(values))
        macro_record_adjust(get_macro_data(), layout().sub_kind, values[0], values[1], values[2]);
    tool_invalidate_all(hwnd);
    request_close();
}

void mox_dark_adjust_panel::cancel(HWND hwnd) {
    // Without a restored layer there is no pixel change to announce, but the panel is still asked
    // to close.
    if (restore_backup()) {
        announce_pixels(true);
        invalidate_document();
    }
    tool_invalidate_all(hwnd);
    request_close();
}

int mox_dark_adjust_panel::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    if (layer_changed_under_panel(key, value)) {
        // The layer changed under the panel (a stroke, an undo): what is there now is kept,
        // and the rollers start again from neutral.
        take_backup();
        tool_invalidate_all(hwnd);
        return 1;
    }
    return 0;
}

int mox_dark_adjust_panel::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    int values[3];
    read_values(values);
    return rolls[i]->hint_whole(x, y, values[i], hint_x, hint_y, text, style);
}

int mox_dark_adjust_panel::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built) return 0;
    for (int i = 0; i < 3; ++i)
        if (rolls[i] && roll_hint(i, x, y, hint_x, hint_y, text, style)) return 1;
    return buttons.hint(x, y, hint_x, hint_y, text, style);
}

int mox_dark_adjust_panel::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    // The buttons get the press first; after them, the first roller that accepts it ends the
    // search.
    if (buttons.press(hwnd, x, y)) return 1;
    for (mox_value_roll* r : rolls) {
        if (!r || !r->on_mouse_down(hwnd, x, y)) continue;
        // A jump along the track shows at once; a thumb drag shows when it ends.
        if (!r->roll->dragging) preview(hwnd);
        return 1;
    }
    return 0;
}

int mox_dark_adjust_panel::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    int moved = 0;
    for (mox_value_roll* r : rolls)
        if (r && r->roll && r->roll->dragging) moved |= r->on_mouse_move(hwnd, x, y);
    return moved;
}

int mox_dark_adjust_panel::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    switch (buttons.release()) {
    case ok_cancel_buttons::ok_released: commit(hwnd); return 1;
    case ok_cancel_buttons::cancel_released: cancel(hwnd); return 1;
    case ok_cancel_buttons::none: break;
    }
    // Reached only when neither button was released. The roller that reports a release causes one
    // preview, however far its thumb travelled.
    for (mox_value_roll* r : rolls) {
        if (!r || !r->on_mouse_up(window ? window->body : nullptr)) continue;
        preview(hwnd);
        return 1;
    }
    return 0;
}

void mox_dark_adjust_panel::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    buttons.paint(target, reference, clip);
    for (mox_value_roll* r : rolls)
        if (r) r->paint(target, reference, clip, window);
    paint_extra(target, clip, window);
}
