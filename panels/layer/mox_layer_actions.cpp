// The layer panel's actions: keeping in step with the document, the nine buttons, choosing a
// layer, its opacity, its name and visibility, the pointer, the keys and the notifications.
#include "panels/layer/mox_layer.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/app_ui.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "panels/family/panel_helpers.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <cmath>

namespace {

// Returns a document only when it is open and has its data, so callers that got one may use
// doc->data directly. Fetch it again after anything that runs a dialog.
mox_file* open_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->data ? doc : nullptr;
}

// Marks the document changed while the program runs.
void mark_modified(mox_file* doc) {
    if (g_core.running) doc->modified = 1;
}

// The click area for renaming, from the slot's corner. It must match the numbers in mox_layer.cpp,
// which place the name and its hint.
constexpr int k_name_area_w = 92, k_name_area_h = 24;

} // namespace

// ---- keeping in step ----

int mox_layer::button_usable(int button) const {
    // The one rule for both uses: sync greys the buttons by it, and run_button refuses by it, so a
    // button's look and its effect agree.
    const mox_file* doc = g_core.document;
    const mox_file_data* data = doc && doc->is_open ? doc->data : nullptr;
    if (!data) return 0;
    switch (button) {
    // At 19 layers one more may be added; at 20 the button is off.
    case add: return data->count < most_layers ? 1 : 0;
    case remove:
    case merge: return data->can_delete_or_merge() ? 1 : 0;
    case clone: return data->can_clone() ? 1 : 0;
    case import:
    case export_picture: return data->has_layers() ? 1 : 0;
    case move_up: return data->can_move_up() ? 1 : 0;
    case move_down: return data->can_move_down() ? 1 : 0;
    case device: return g_params.scanner_present && data->has_layers() ? 1 : 0;
    default: return 0;
    }
}

void mox_layer::sync(int scroll) {
    if (!built) return;
    const mox_file* doc = open_document();
    const int count = layer_count();
    const int current = current_layer();
    // The list always holds the document's layers, so that no slot can show one that is gone.
    list_roll->set_total(count);
    // The roll counts from the top layer down. With 7 layers and layer 2 current it is sent to 7 -
    // 2 - 1 = 4; with the top layer 6 current, to 0. Without layers, current is -1 and the result
    // is 0.
    if (scroll) list_roll->set_position(count - current - 1 > 0 ? count - current - 1 : 0);
    opacity_roll->enabled = doc && doc->has_layers() ? 1 : 0;
    const float opacity = doc && current >= 0 ? doc->data->layer_opacity(current) : 1.0f;
    const int position = unit_to_byte(opacity);
    // Also takes the roll back to the document's value after a move that apply_opacity found too
    // small to store.
    if (opacity_roll->get_first() != position) opacity_roll->set_position(position);
    for (int i = 0; i < button_count; ++i) {
        if (button_usable(i)) {
            buttons[i].set_normal();
        } else {
            buttons[i].set_disabled();
        }
    }
}

int mox_layer::select_layer(int index) {
    mox_file* doc = open_document();
    if (!doc || doc->data->count <= 0) return 0;
    const int count = int(doc->data->count);
    // Wraps round, which on_key relies on when it passes current + 1 or current - 1: with 5
    // layers, index 5 becomes 0 and -1 becomes 4.
    if (index < 0) index = count - 1;
    if (index > count - 1) index = 0;
    // Must come before push_undo, so that choosing the current layer again leaves no empty undo
    // step.
    if (index == int(doc->data->current_index())) return 0;
    doc->push_undo(UNDO_LAYER_ATTRIBUTES);
    doc->data->current = index;
    mark_modified(doc);
    // The value 1 makes on_notify only rebuild the cards. With 0 it would also scroll the list to
    // the current layer, while sync(0) below leaves the list where the user has it.
    notify_post(NOTIFY_LAYERS, 1);
    rebuild_cards(-1);
    sync(0);
    invalidate_body();
    invalidate_document();
    return 1;
}

// ---- the opacity roller ----

int mox_layer::apply_opacity() {
    // The track is repainted before any early return, since the roll may have moved even when the
    // opacity is not changed.
    if (body_ && g_env.main_hwnd) {
        RECT r;
        opacity_roll->get_track_rect(&r);
        InvalidateRect(g_env.main_hwnd, &r, FALSE);
    }
    mox_file* doc = open_document();
    if (!doc || !doc->has_layers()) return 0;
    const int current = current_layer();
    const float opacity = float(opacity_roll->get_first()) / 255.0f;
    // One roll step is 1/255, about 0.004. A move of one or two steps (0.008) is ignored; three
    // (0.012) change the layer and push an undo step.
    if (std::fabs(opacity - doc->data->layer_opacity(current)) <= 0.01f) return 0;
    doc->push_undo(UNDO_LAYER_ATTRIBUTES);
    // Setting the opacity marks the layer to be drawn again and the document changed.
    doc->data->set_layer_opacity(current, opacity);
    invalidate_document();
    return 1;
}

// ---- names ----

int mox_layer::rename(HWND hwnd, int layer) {
    mox_file* doc = open_document();
    if (!doc || layer < 0 || layer >= int(doc->data->count)) return 0;
    // The dialog edits this copy, so cancelling leaves the layer's name as it was.
    char name[65] = {};
    utf8_copy_bounded(name, doc->data->layer_name(layer), sizeof name);
    if (!show_layername_dialog(name, hwnd)) return 0;
    // The dialog ran its own message loop: the document may have changed meanwhile.
    doc = open_document();
    if (!doc || layer >= int(doc->data->count)) return 0;
    // Pushed only once the new name is accepted, so a cancelled dialog leaves no undo step, and
    // before the change, so the step holds the old name.
    doc->push_undo(UNDO_LAYER_ATTRIBUTES);
    doc->data->set_layer_name(layer, name);
    mark_modified(doc);
    invalidate_body();
    return 1;
}

// ---- buttons ----

int mox_layer::run_button(HWND hwnd, int button) {
    // Each case that edits the stack pushes its undo step first, then changes the data; the shared
    // tail rebuilds the cards and repaints. The result 1 means the button ran, even if the user
    // picked no picture.
    mox_file* doc = open_document();
    if (!doc || !button_usable(button)) return 0;
    mox_file_data* data = doc->data;
    // Stack changes scroll the list to the current layer. Import, export and scan set this to 0
    // and leave the list where it is.
    int scroll = 1;
    switch (button) {
    case add:
        doc->push_undo(UNDO_ALL_LAYERS);
        data->add_layer(false);
        break;
    case remove:
        doc->push_undo(UNDO_ALL_LAYERS);
        data->delete_current_layer();
        break;
    case merge:
        doc->push_undo(UNDO_ALL_LAYERS);
        data->merge_down();
        break;
    case clone:
        doc->push_undo(UNDO_ALL_LAYERS);
        data->clone_layer();
        break;
    case import: {
        scroll = 0;
        dib* alpha = nullptr;
        dib* picture = pick_image(hwnd, &alpha);
        // Fetched again because the document may have changed while the picture was being picked.
        // The data pointer taken at the top may be stale by now, so this case must go through doc.
        doc = open_document();
        if (picture && doc && doc->has_layers()) {
            doc->push_undo(UNDO_LAYER_AND_SELECTION);
            doc->place_image(picture, alpha);
        }
        // Both pictures belong to this method and are released here whether or not they were
        // placed.
        dib_free(picture);
        dib_free(alpha);
        break;
    }
    case export_picture:
        scroll = 0;
        export_layer_image(hwnd);
        break;
    case move_up:
        doc->push_undo(UNDO_ALL_LAYERS);
        data->move_layer_up();
        break;
    case move_down:
        doc->push_undo(UNDO_ALL_LAYERS);
        data->move_layer_down();
        break;
    case device:
        scroll = 0;
        scanner_start(hwnd, 1);
        break;
    default: return 0;
    }
    rebuild_cards(-1);
    sync(scroll);
    invalidate_document();
    invalidate_body();
    return 1;
}

// ---- the pointer ----

int mox_layer::on_mouse_down(HWND hwnd, int px, int py, app_win*) {
    if (!built) return 0;
    // The first part that takes the press ends the search: the rolls, then the buttons, then the
    // slots.
    if (list_roll->press(px, py)) {
        invalidate_body();
        return 1;
    }
    if (opacity_roll->enabled && opacity_roll->press(px, py)) {
        apply_opacity();
        return 1;
    }
    for (app_common_button_move& b : buttons) {
        if (!b.live || b.state > BUTTON_RELEASING || !b.hit_test(px, py)) continue;
        // A press only marks the button; on_mouse_up runs it.
        b.set_selected();
        invalidate_button(hwnd, b);
        return 1;
    }
    mox_file* doc = open_document();
    if (!doc) return 0;
    for (int s = 0; s < slot_count; ++s) {
        const int layer = slot_layer(s);
        if (layer < 0) continue;
        // Toggles the layer under the pointer without making it current.
        if (eye.hit_test(POINT{px, py}, POINT{slots[s].x + eye_dx, slots[s].y + eye_dy})) {
            doc->push_undo(UNDO_LAYER_ATTRIBUTES);
            doc->data->set_layer_visible(layer, doc->data->layer_visible(layer) ? 0 : 1);
            invalidate_body();
            invalidate_document();
            return 1;
        }
        // A press on another layer's card only selects it. The rename below is thus for a layer
        // that is already current, so renaming another one takes two clicks.
        if (layer != current_layer() && cards[0].hit_test(POINT{px, py}, slots[s])) {
            select_layer(layer);
            return 1;
        }
        const POINT at = slot_point(s);
        if (px >= at.x && px < at.x + k_name_area_w && py >= at.y && py < at.y + k_name_area_h) {
            rename(hwnd, layer);
            return 1;
        }
    }
    return 0;
}

int mox_layer::on_mouse_move(HWND hwnd, int px, int py, app_win*) {
    if (!built) return 0;
    int changed = 0;
    // Dragging the opacity roll repaints the panel but leaves the document alone. The value is
    // stored on the press and on the release, so one drag does not fill the undo ring.
    if (list_roll->drag(px, py) || opacity_roll->drag(px, py)) {
        invalidate_body();
        changed = 1;
    }
    for (app_common_button_move& b : buttons) {
        if (common_button_track(px, py, &b)) {
            invalidate_button(hwnd, b);
            changed = 1;
        }
    }
    return changed;
}

int mox_layer::on_mouse_up(HWND hwnd, int, int, app_win*) {
    if (!built) return 0;
    if (list_roll->dragging && list_roll->total > list_roll->page) {
        list_roll->end_drag();
        invalidate_body();
        return 1;
    }
    if (opacity_roll->end_drag()) {
        apply_opacity();
        return 1;
    }
    for (int i = 0; i < button_count; ++i) {
        if (buttons[i].state != BUTTON_SELECTED) continue;
        // Cleared before the action runs, since the action may open a dialog: a release handled
        // meanwhile would find the button still selected and run it again.
        buttons[i].set_normal();
        // run_button syncs when it runs. When it refuses, sync(0) is needed to grey the button
        // that set_normal has just made look usable.
        if (!run_button(hwnd, i)) sync(0);
        invalidate_body();
        return 1;
    }
    return 0;
}

int mox_layer::on_timer(HWND hwnd, UINT_PTR timer_id, app_win*) {
    if (!built || timer_id != TIMER_UI) return 0;
    int changed = 0;
    // The |= calls animate_button for each button; a short-circuit || would stop at the first that
    // changed and freeze the others.
    for (app_common_button_move& b : buttons) changed |= animate_button(b, hwnd);
    return changed;
}

// ---- keys and notifications ----

int mox_layer::on_key(int key) {
    if (!built || !active || !is_enabled() || g_env.cursor_clipped || !alt_action_held()) return 0;
    const int current = current_layer();
    if (current < 0) return 0;
    // 221 and 219 are the Windows key codes of the ] and [ keys on a US keyboard, 93 and 91 the
    // character codes. With a single layer the index wraps to the same layer, so the result is 0
    // and the key counts as not handled.
    if (key == 221 || key == 93) return select_layer(current + 1);
    if (key == 219 || key == 91) return select_layer(current - 1);
    return 0;
}

int mox_layer::on_notify(HWND, DWORD key, DWORD value) {
    if (!built) return 0;
    // Cards are rebuilt even while the panel is closed, so they are right when it opens; only the
    // repaint depends on this.
    const bool open = body_ && body_->state == BODY_STATE_OPEN;
    switch (key) {
    case NOTIFY_FULL_REFRESH: sync(0); return 1;
    case NOTIFY_LAYERS:
        rebuild_cards(-1);
        if (value == 0) {
            sync(1);
            if (open) invalidate_body();
        }
        return 1;
    case NOTIFY_LAYER_PIXELS: {
        const int current = current_layer();
        if (current < 0) return 0;
        rebuild_cards(current);
        if (!open) return 0;
        for (int s = 0; s < slot_count; ++s) {
            // If the current layer is scrolled out of view, no slot matches and no repaint is
            // asked for; its new card is already in the layer's record.
            if (slot_layer(s) != current) continue;
            const POINT at = slot_point(s);
            RECT r{at.x + eye_dx, at.y, at.x + slot_width, at.y + slot_height};
            if (g_env.main_hwnd) InvalidateRect(g_env.main_hwnd, &r, FALSE);
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}
