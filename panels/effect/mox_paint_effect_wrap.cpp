/*
 * Warps the whole layer by a mesh at a chosen strength, trying it on a preview first. Slider
 * actions distort only the preview's copy; the document changes in apply(), reached by releasing
 * OK. When the layer changes under the page, on_notify() sends the preview, slider and buttons
 * back to their starting state. The preview exists only between build() and reset_state(), so the
 * handlers test built before using it.
 */
#include "panels/effect/mox_paint_effect_wrap.h"

#include "document/mox_file.h"
#include "framework/windows/app_win.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/distort.h"
#include "panels/effect/effect_scales.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_preview.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"

#include <new>

// Also releases what a build that failed halfway had made. The pointer is nulled because clear()
// can run again, at the next build or in the destructor.
void mox_paint_effect_wrap::reset_state() {
    delete preview;
    preview = nullptr;
    buttons.free();
}

int mox_paint_effect_wrap::build(app_win_body* body) {
    if (!begin_build("effect2")) return 0;
    preview = new (std::nothrow) mox_enum_preview;
    if (!preview || !preview->create(body)) return 0;
    // Every opening starts at the gentlest strength.
    if (!add_roll(strength_track, EFFECT_WRAP_POSITIONS, 0, "paint_effect_rate", strength_label, body)) return 0;
    if (!buttons.create(body)) return 0;
    built = 1;
    return 1;
}

// Positions 0 and 1 both give 8, position 2 gives 16 and position 32 gives 256. The page has no
// save_settings(), so the strength isn't remembered.
int mox_paint_effect_wrap::strength() const { return wrap_strength_value(roll_position(0)); }

int mox_paint_effect_wrap::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    return rolls[i]->hint_whole(x, y, strength(), hint_x, hint_y, text, style);
}

void mox_paint_effect_wrap::update_preview() {
    layer_bitmap* copy = preview ? preview->fresh_copy() : nullptr;
    if (!copy) return;
    RECT dirty;
    // No selection is passed, so the preview warps as a whole, whereas apply() keeps to the
    // document's selection.
    mesh_distort_apply(copy, nullptr, strength(), &dirty);
    preview->show_work(copy);
}

// Runs the warp anew on the layer; the preview's pixels are not copied. The page asks to close
// even when there is no document or nothing changed.
void mox_paint_effect_wrap::apply(HWND hwnd) {
    mox_file* doc = tool_document();
    if (doc) {
        doc->push_undo(UNDO_CURRENT_LAYER);
        RECT dirty{0, 0, 0, 0};
        mesh_distort_apply(doc->current_layer_bitmap(), doc->selection(), strength(), &dirty);
        if (!IsRectEmpty(&dirty)) {
            // The points are zero because the warp has no click position.
            macro_record_effect(get_macro_data(), MACRO_EFFECT_WRAP, 0, 0, 0, 0, strength(), 0.0f, 0.0f);
            doc->data->mark_dirty_rect(&dirty, true);
        }
    }
    tool_invalidate_all(hwnd);
    request_close();
}

void mox_paint_effect_wrap::reset_preview(HWND hwnd) {
    if (!built) return;
    preview->reload();
    // Position 0 is strength 8. The warp isn't run here, so the preview stays undistorted until
    // the slider is used.
    rolls[0]->set_position(0);
    buttons.set_normal();
    tool_invalidate_all(hwnd);
}

int mox_paint_effect_wrap::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    if (layer_changed_under_panel(key, value)) {
        reset_preview(hwnd);
        return 1;
    }
    return 0;
}

int mox_paint_effect_wrap::panel_opened(HWND hwnd) { return built ? preview->show(hwnd) : 0; }

int mox_paint_effect_wrap::panel_closed(HWND hwnd) { return built ? preview->hide(hwnd) : 0; }

int mox_paint_effect_wrap::panel_extra_rect(RECT* out, app_win*) { return built ? preview->shown_rect(out) : 0; }

int mox_paint_effect_wrap::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                         app_win* window) {
    if (!built) return 0;
    if (mox_paint_effect_page::panel_tooltip(x, y, hint_x, hint_y, text, style, window)) return 1;
    return buttons.hint(x, y, hint_x, hint_y, text, style);
}

int mox_paint_effect_wrap::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    // The slider is offered the press first; the buttons get it only when the slider doesn't take
    // it.
    if (rolls[0]->on_mouse_down(hwnd, x, y)) {
        // A jump along the track shows at once; a thumb drag shows when it ends.
        if (!rolls[0]->roll->dragging) {
            update_preview();
            tool_invalidate_all(hwnd);
        }
        return 1;
    }
    return buttons.press(hwnd, x, y);
}

int mox_paint_effect_wrap::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built ? rolls[0]->on_mouse_move(hwnd, x, y) : 0;
}

int mox_paint_effect_wrap::panel_mouse_up(HWND hwnd, int, int, app_win* window) {
    if (!built) return 0;
    // A release that ends a slider action returns here and never reaches the buttons.
    if (rolls[0]->on_mouse_up(window ? window->body : nullptr)) {
        update_preview();
        tool_invalidate_all(hwnd);
        return 1;
    }
    switch (buttons.release()) {
    case ok_cancel_buttons::ok_released: apply(hwnd); return 1;
    // Nothing needs undoing, as the strength was tried only on the preview.
    case ok_cancel_buttons::cancel_released:
        request_close();
        tool_invalidate_all(hwnd);
        return 1;
    case ok_cancel_buttons::none: break;
    }
    return 0;
}

void mox_paint_effect_wrap::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    // Painted in this order so that the page lies over the preview and the buttons over the page.
    if (preview->shown) preview->paint(target, reference, clip);
    mox_paint_effect_page::panel_paint(target, reference, clip, window);
    buttons.paint(target, reference, clip);
}
