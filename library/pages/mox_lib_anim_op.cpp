// The animation placement: loading, editing a placed animation, the handles' actions and
// committing into the document.
#include "library/pages/mox_lib_anim_op.h"

#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "library/pages/lib_scans.h"
#include "library/view/place_view.h"
#include "library_formats/anim_node.h"
#include "library_formats/anim_stock.h"
#include "panels/family/tool_page.h"
#include "platform/system/win_file.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/records/env_record.h"
#include "program/services.h"

namespace {

constexpr int key_enter = 13, key_escape = 27, key_delete = 46;

// Placed animations stand still while a placement is made, and play again after it.
void set_running(LONG running) {
    mox_file* doc = tool_document();
    // Does nothing when there is no document or its animations are not shown, so a hidden
    // animation is not set playing.
    if (doc && doc->show_animations) doc->animations_running = running;
}

} // namespace

mox_lib_anim_op::mox_lib_anim_op() : lib_placement(10, "anim") {}

mox_lib_anim_op::~mox_lib_anim_op() {
    anim_node_free(work);
    anim_node_free(base);
}

int mox_lib_anim_op::start(anim_node* loaded) {
    // Stored in the member first, so the destructor frees the node even when a later step fails;
    // the caller must not free it.
    base = loaded;
    work = anim_node_clone(base);
    if (!base || !work || !load_buttons()) return 0;
    // From here on release() would commit the placement. The animations are stopped only after
    // everything that can fail, so a failed start leaves them playing.
    active = 1;
    layout_handles();
    set_running(0);
    return 1;
}

int mox_lib_anim_op::init_stock(int library, int number, LONG x, LONG y) {
    char folder[32];
    lib_folder_name(LIB_GROUP_ANIM, library, folder, sizeof folder);
    if (!folder[0] || !tool_document()) return 0;
    return start(anim_load_stock(folder, number, x, y, 0));
}

int mox_lib_anim_op::init_placed(int index) {
    mox_file* doc = tool_document();
    if (!doc || !doc->view) return 0;
    const anim_node* placed = anim_list_at(doc->data->animations, index);
    // Works on a clone moved into view coordinates, so the document's own node stays unchanged
    // until the commit and cancel() only has to show it again.
    if (!placed || !start(anim_node_to_view(anim_node_clone(placed), doc->view))) return 0;
    placed_index = index;
    editing = 1;
    // Hidden last, once the start has succeeded; otherwise a failure would leave the animation
    // invisible with no placement to bring it back.
    doc->data->set_animation_visible(index, 0);
    return 1;
}

void mox_lib_anim_op::object_rect(RECT* out) const { anim_node_rect(work, out); }

void mox_lib_anim_op::handle_released(int handle) {
    if (handle == COMMIT)
        commit(true);
    else if (handle == DELETE)
        delete_placed();
    else if (handle == CANCEL)
        cancel();
    else
        apply_handle(handle);
}

int mox_lib_anim_op::on_key(HWND window, int key) {
    if (key == key_enter)
        commit(true);
    else if (key == key_delete)
        delete_placed();
    else if (key == key_escape)
        cancel();
    else
        return 0;
    if (window) InvalidateRect(window, nullptr, FALSE);
    return 1;
}

void mox_lib_anim_op::paint(dib* area, const RECT* clip) const {
    if (!active || !area) return;
    anim_node_draw(work, area, nullptr);
    paint_handles(area, clip);
}

void mox_lib_anim_op::apply_handle(int handle) {
    // The functions are matched to the fields of placement_ops by position, so their order must
    // follow that struct.
    static const placement_ops<anim_node> ops{anim_node_clone,      anim_node_free,   anim_node_resize,
                                              anim_node_flip,       anim_node_mirror, anim_node_turn_90,
                                              anim_node_fade_edges, anim_node_rotate};
    // work is passed by reference because a resize frees the node and puts a fresh one in its
    // place; a pointer to the old node must not be kept across this call.
    apply_placement_handle(*this, handle, work, base, ops);
}

void mox_lib_anim_op::commit(bool notify) {
    // The done test lets only the first commit, delete or cancel take effect.
    if (!active || done || !work) return;
    mox_file* doc = tool_document();
    if (doc) {
        // Converted before the overlap test, which compares against the document's width and
        // height.
        work = anim_node_to_document(work, doc->view);
        RECT r{0, 0, 0, 0};
        // In a document 800 wide, a left edge at 799 can still meet it, while one at 800 lies
        // outside; likewise a right edge at 0 does not meet it.
        anim_node_rect(work, &r);
        // Only an animation that meets the document is placed.
        const bool placed = work && r.right > 0 && r.bottom > 0 && r.left < doc->width() && r.top < doc->height();
        // An edited animation moved entirely outside the document is not lost: the original is
        // shown again unchanged. A new one in that place is simply dropped.
        if (editing) {
            if (placed)
                doc->data->replace_animation(placed_index, work);
            else
                doc->data->set_animation_visible(placed_index, 1);
        } else if (placed) {
            doc->data->add_animation(work);
        }
        invalidate_document();
    }
    if (notify) notify_post(NOTIFY_LIBRARY, 0);
    done = 1;
}

void mox_lib_anim_op::delete_placed() {
    if (!active || done) return;
    mox_file* doc = tool_document();
    // A new placement has nothing in the document yet, so deleting it only ends it.
    if (editing && doc) {
        doc->data->remove_animation(placed_index);
        invalidate_document();
    }
    notify_post(NOTIFY_LIBRARY, 0);
    done = 1;
}

void mox_lib_anim_op::cancel() {
    if (!active || done) return;
    mox_file* doc = tool_document();
    if (editing && doc) doc->data->set_animation_visible(placed_index, 1);
    notify_post(NOTIFY_LIBRARY, 0);
    done = 1;
}

void mox_lib_anim_op::release() {
    if (active && !done) commit(false);
    // Runs after a finished placement too, since start() stopped the animations and commit, delete
    // and cancel do not restart them.
    set_running(1);
}
