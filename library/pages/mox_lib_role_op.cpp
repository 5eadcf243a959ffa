// The character placement: its handles' actions and pasting into the layer.
#include "library/pages/mox_lib_role_op.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "library/view/place_view.h"
#include "library_formats/role_sprite.h"
#include "panels/family/tool_page.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/records/parameter_record.h"

namespace {

constexpr int key_enter = 13, key_escape = 27, key_delete = 46;

} // namespace

mox_lib_role_op::mox_lib_role_op() : lib_placement(9, "role") {}

mox_lib_role_op::~mox_lib_role_op() {
    role_sprite_free(work);
    role_sprite_free(base);
}

int mox_lib_role_op::init(LONG y, LONG x, const dib* image, const dib* mask) {
    // The parameters arrive as y, x but the sprite takes x, y.
    base = role_sprite_new(image, mask, x, y);
    work = role_sprite_clone(base);
    // On failure the sprites already made stay in the members, and the destructor frees them when
    // the page deletes the placement.
    if (!base || !work || !load_buttons()) return 0;
    active = 1;
    layout_handles();
    return 1;
}

void mox_lib_role_op::object_rect(RECT* out) const { role_sprite_rect(work, out); }

void mox_lib_role_op::handle_released(int handle) {
    // Paste and cancel end the placement; the other handles change the sprite and leave it open.
    if (handle == PASTE)
        commit(true);
    else if (handle == CANCEL)
        cancel();
    else
        apply_handle(handle);
}

int mox_lib_role_op::on_key(HWND window, int key) {
    if (key == key_enter)
        commit(true);
    else if (key == key_escape || key == key_delete)
        cancel();
    else
        return 0;
    if (window) InvalidateRect(window, nullptr, FALSE);
    return 1;
}

void mox_lib_role_op::paint(dib* area, const RECT* clip) const {
    if (!active || !area) return;
    // The sprite goes first so that the handles lie on top of it.
    role_sprite_draw(area, work, clip);
    paint_handles(area, clip);
}

void mox_lib_role_op::apply_handle(int handle) {
    // The sprite's own functions plugged into the handle code shared by placements; work is the
    // sprite being edited and base the one a resize restarts from.
    static const placement_ops<role_sprite> ops{role_sprite_clone, role_sprite_free,   role_sprite_resize,
                                                role_sprite_flip,  role_sprite_mirror, role_sprite_turn_90,
                                                role_sprite_fade,  role_sprite_rotate};
    apply_placement_handle(*this, handle, work, base, ops);
}

void mox_lib_role_op::commit(bool notify) {
    // done lets a placement end once: release() after a paste or a cancel falls through here or at
    // its own test.
    if (!active || done) return;
    mox_file* doc = tool_document();
    // A character wholly off the picture changes nothing: no undo step, which would clear the
    // redo steps and push real ones out of the ring.
    if (doc && work && work->image && work->mask && role_sprite_reaches(work, doc->current_layer_bitmap(), doc->view)) {
        // The undo step is taken before the paste, so it holds the layer as it was.
        doc->push_undo(UNDO_CURRENT_LAYER);
        RECT touched{0, 0, 0, 0};
        role_sprite_paste(work, &touched, doc->current_layer_bitmap(), doc->selection(), g_params.opacity, doc->view);
        tool_show_painted(nullptr, touched, true);
    }
    // Posted even when nothing was pasted, because the page still has to delete the placement.
    if (notify) notify_post(NOTIFY_LIBRARY, 0);
    done = 1;
}

void mox_lib_role_op::cancel() {
    if (!active || done) return;
    notify_post(NOTIFY_LIBRARY, 0);
    // With done set, the release() that follows in end_op does not paste the cancelled character.
    done = 1;
}

void mox_lib_role_op::release() {
    // No notification here: the caller is already about to delete the placement.
    if (active && !done) commit(false);
}
