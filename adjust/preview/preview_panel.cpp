/*
 * Runs the shared life of a preview panel: build makes the widgets, mouse releases recompute the
 * picture, and OK hands over to the derived commit. Rollers hold the values, and each recompute
 * starts from a fresh copy, so a picture depends only on the current values. The built flag guards
 * the handlers, since a failed build leaves the widgets incomplete. Effects on the real layer go
 * between begin_layer_effect and end_layer_effect; the repeat panel at the end shows that course.
 */
#include "adjust/preview/preview_panel.h"

#include "document/layers/layer_bitmap.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_preview.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/services.h"

#include <initializer_list>
#include <new>

// Inside this destructor a virtual call reaches only this class's own free_extra, which does
// nothing. A derived panel with extra widgets therefore calls tear_down in its own destructor,
// while its override still counts.
mox_dark_preview_panel::~mox_dark_preview_panel() { tear_down(); }

// May run repeatedly: pointers return to null and the count to 0, so a second pass finds nothing
// to delete twice.
void mox_dark_preview_panel::tear_down() {
    free_extra();
    delete preview;
    preview = nullptr;
    for (mox_value_roll*& r : rolls) {
        delete r;
        r = nullptr;
    }
    roll_count = 0;
    buttons.free();
    built = 0;
}

int mox_dark_preview_panel::build(app_win_body* body) {
    tear_down();
    char name[64];
    canvas_name(name, sizeof name);
    if (!background || !background->load(name)) return 0;
    preview = new (std::nothrow) mox_enum_preview;
    if (!preview || !preview->create(body)) return 0;
    preview_roll_layout look;
    // The first index without a layout ends the loop, so a panel may have no rollers here and put
    // its own in build_extra.
    for (int i = 0; i < max_rolls && roll_layout(i, &look); ++i) {
        rolls[i] = new (std::nothrow) mox_value_roll;
        if (!rolls[i]) return 0;
        roll_count = i + 1;
        // A roller has at least one position, also when its range comes from an empty document.
        const int steps = look.steps > 0 ? look.steps : 1;
        if (!rolls[i]->create(look.track.left, look.track.top, look.track.right, look.track.bottom, steps, look.initial,
                              body))
            return 0;
        if (look.label)
            rolls[i]->set_label(look.label, look.label_rect.left, look.label_rect.top, look.label_rect.right,
                                look.label_rect.bottom);
    }
    // built is set only after the extras succeed, and recompute_preview needs it set. An earlier
    // return leaves the parts made so far to the next tear_down.
    if (!buttons.create(body) || !build_extra(body)) return 0;
    built = 1;
    recompute_preview();
    return 1;
}

void mox_dark_preview_panel::reset_defaults(app_win_body* body) {
    tear_down();
    build(body);
}

int mox_dark_preview_panel::value(int i) const {
    if (i < 0 || i >= roll_count || !rolls[i]) return 0;
    return value_of(i, rolls[i]->position());
}

// Writes as many values as there are rollers or as max allows, whichever is less, and returns that
// number.
int mox_dark_preview_panel::shown_values(int* out, int max) {
    if (!built || !out) return 0;
    int n = 0;
    for (; n < roll_count && n < max; ++n) out[n] = value(n);
    return n;
}

// Processing the previous result again would pile up the effect: going from 2 runs to 3 would give
// 5.
void mox_dark_preview_panel::recompute_preview() {
    layer_bitmap* copy = built && preview ? preview->fresh_copy() : nullptr;
    if (!copy) return;
    process(copy);
    preview->show_work(copy);
}

void mox_dark_preview_panel::rollers_to_start() {
    preview_roll_layout look;
    for (int i = 0; i < roll_count; ++i)
        if (roll_layout(i, &look)) {
            // The drag ends first; otherwise panel_mouse_move would go on moving the roller after
            // its reset.
            rolls[i]->roll->end_drag();
            rolls[i]->set_position(look.initial);
        }
}

// The rollers go back before the recompute, because process reads its values from them.
void mox_dark_preview_panel::reload(HWND hwnd) {
    if (!built) return;
    preview->reload();
    rollers_to_start();
    buttons.set_normal();
    recompute_preview();
    tool_invalidate_all(hwnd);
}

int mox_dark_preview_panel::on_notify(HWND hwnd, DWORD key, DWORD value) {
    if (!built) return 0;
    if (layer_changed_under_panel(key, value)) {
        reload(hwnd);
        return 1;
    }
    return 0;
}

void mox_dark_preview_panel::close_after_action() {
    if (parent_group && parent_group->page && parent_group->page->has_rows()) request_close();
    // A group without items (the shade group) opens its panel by itself: closing the panel
    // closes the group.
    else
        notify_post(NOTIFY_PAGE_REDRAW, 0);
}

// UpdateWindow paints the pending area at once. The effect then keeps this thread busy, so an
// ordinary paint message would come only after the work.
void mox_dark_preview_panel::show_wait(HWND hwnd) {
    if (!g_core.running) return;
    set_status_text("wait");
    if (hwnd) UpdateWindow(hwnd);
}

void mox_dark_preview_panel::hide_wait(HWND hwnd) {
    if (!g_core.running) return;
    set_status_text(nullptr);
    if (hwnd) UpdateWindow(hwnd);
}

void mox_dark_preview_panel::show_layer_changed(HWND hwnd) {
    if (mox_file* doc = tool_document()) doc->mark_current_layer_dirty(true);
    invalidate_document();
    tool_invalidate_all(hwnd);
}

// The undo step is pushed before the caller touches the layer, so it keeps the old pixels. The
// wait text is shown even without a document, so end_layer_effect must follow in either case.
mox_file* mox_dark_preview_panel::begin_layer_effect(HWND hwnd) {
    show_wait(hwnd);
    mox_file* doc = tool_document();
    if (doc) doc->push_undo(UNDO_CURRENT_LAYER);
    return doc;
}

void mox_dark_preview_panel::end_layer_effect(HWND hwnd) {
    show_layer_changed(hwnd);
    hide_wait(hwnd);
}

int mox_dark_preview_panel::panel_opened(HWND hwnd) { return built ? preview->show(hwnd) : 0; }

int mox_dark_preview_panel::panel_closed(HWND hwnd) { return built ? preview->hide(hwnd) : 0; }

int mox_dark_preview_panel::panel_extra_rect(RECT* out, app_win*) { return built ? preview->shown_rect(out) : 0; }

int mox_dark_preview_panel::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    if (!built) return 0;
    if (extra_tooltip(x, y, hint_x, hint_y, text, style)) return 1;
    for (int i = 0; i < roll_count; ++i)
        if (rolls[i]->hint_whole(x, y, value(i), hint_x, hint_y, text, style)) return 1;
    return buttons.hint(x, y, hint_x, hint_y, text, style);
}

// Extras are offered the press first, then the rollers in index order, then the buttons; the first
// taker ends the search.
int mox_dark_preview_panel::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    if (extra_mouse_down(hwnd, x, y)) return 1;
    for (int i = 0; i < roll_count; ++i) {
        mox_value_roll* r = rolls[i];
        // Without track jumps only the thumb reacts, and a press beside it passes on to the next
        // roller.
        if (!track_jumps(i)) {
            if (!r->roll->press_thumb(x, y)) continue;
            tool_invalidate_all(hwnd);
            return 1;
        }
        if (!r->on_mouse_down(hwnd, x, y)) continue;
        // A jump along the track shows at once; a thumb drag shows when it ends.
        if (!r->roll->dragging) {
            roll_changed(i);
            tool_invalidate_all(hwnd);
        }
        return 1;
    }
    return buttons.press(hwnd, x, y);
}

// Only rollers being dragged get the move. The effect is not recomputed here, which keeps dragging
// quick on slow effects.
int mox_dark_preview_panel::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    if (!built) return 0;
    int moved = extra_mouse_move(hwnd, x, y);
    for (int i = 0; i < roll_count; ++i)
        if (rolls[i]->roll && rolls[i]->roll->dragging) moved |= rolls[i]->on_mouse_move(hwnd, x, y);
    return moved;
}

int mox_dark_preview_panel::panel_mouse_up(HWND hwnd, int x, int y, app_win* window) {
    if (!built) return 0;
    if (extra_mouse_up(hwnd, x, y)) return 1;
    for (int i = 0; i < roll_count; ++i) {
        if (!rolls[i]->on_mouse_up(window ? window->body : nullptr)) continue;
        roll_changed(i);
        tool_invalidate_all(hwnd);
        return 1;
    }
    const ok_cancel_buttons::released_button released = buttons.release();
    if (released == ok_cancel_buttons::none) return 0;
    // Cancel skips commit through the short circuit. A commit returning 0 keeps the panel open.
    if (released == ok_cancel_buttons::cancel_released || commit(hwnd)) close_after_action();
    tool_invalidate_all(hwnd);
    return 1;
}

void mox_dark_preview_panel::panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) {
    if (!built) return;
    if (preview->shown) preview->paint(target, reference, clip);
    for (int i = 0; i < roll_count; ++i) rolls[i]->paint(target, reference, clip, window);
    paint_extra(target, reference, clip, window);
    buttons.paint(target, reference, clip);
}

// Each run works on the result of the one before: a count of 3 filters the same copy three times.
void mox_dark_repeat_panel::process(layer_bitmap* copy) {
    for (int n = 0; n < value(0); ++n) run_once(copy, nullptr);
}

// A count of 0 returns 1 before the undo step, so the panel closes and the undo history stays as
// it was. Otherwise all runs share one undo step and one record with the count.
int mox_dark_repeat_panel::commit(HWND hwnd) {
    const int count = value(0);
    if (count <= 0) return 1;
    if (mox_file* doc = begin_layer_effect(hwnd))
        for (int n = 0; n < count; ++n) run_once(doc->current_layer_bitmap(), doc->selection());
    record(count);
    end_layer_effect(hwnd);
    return 1;
}
