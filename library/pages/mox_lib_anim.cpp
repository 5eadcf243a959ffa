// The animation library: the group with its placement, its pages and GIF imports.
#include "library/pages/mox_lib_anim.h"

#include "dialogs/file_dialogs.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "document/view/mox_file_canvas.h"
#include "framework/system/app_system.h"
#include "library/pages/lib_scans.h"
#include "library/pages/mox_lib_anim_op.h"
#include "library_formats/anim_gif.h"
#include "library_formats/anim_node.h"
#include "library_formats/anim_stock.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_page.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/developer_log.h"
#include "program/notify/notify_keys.h"
#include "program/paths.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <new>

// ---- group ----

mox_lib_anim::~mox_lib_anim() {
    // The placement has to end before the animations are stopped: its release() sets
    // animations_running to 1, so in the reverse order they would go on playing after the group is
    // closed.
    if (activated) end_placement();
    mox_file* doc = tool_document();
    if (doc && doc->show_animations) doc->animations_running = 0;
    activated = 0;
}

int mox_lib_anim::activate(int, app_win_body*) {
    activated = 1;
    // Placed animations play while this group is open.
    mox_file* doc = tool_document();
    if (doc && doc->show_animations) doc->animations_running = 1;
    return 1;
}

mox_enum_class* mox_lib_anim::create_panel(int item) {
    // Gives null before activate() has run or for an item outside 0..11; a failed allocation gives
    // null as well.
    if (!activated || item < 0 || item >= LIB_ITEMS) return nullptr;
    if (item == LIB_OWN_ITEM) return new (std::nothrow) mox_lib_anim_enum1(item, this);
    return new (std::nothrow) mox_lib_anim_enum0(item, this);
}

// release() must come before the delete, because it commits an unfinished placement while the
// destructor only frees the nodes. Clearing op makes a second call harmless, which matters as the
// pages, the group's destructor and on_notify can each call this.
void mox_lib_anim::end_placement() {
    if (!op) return;
    op->release();
    delete op;
    op = nullptr;
    set_tool_mode(TOOL_MODE_NORMAL);
}

// Takes ownership of the placement either way: a failed start deletes it at once, without
// release(), so nothing is committed, and op and the tool mode stay as they were.
int mox_lib_anim::begin(mox_lib_anim_op* placement, int started) {
    if (!started) {
        delete placement;
        return 0;
    }
    op = placement;
    set_tool_mode(TOOL_MODE_LIBRARY_OP);
    return 1;
}

int mox_lib_anim::start_stock(int library, int number, LONG x, LONG y) {
    if (!activated) return 0;
    // The old placement ends before the new one is built. Its release() sets the animations
    // running, which would otherwise undo the stop made by the new placement's start().
    end_placement();
    mox_lib_anim_op* placement = new (std::nothrow) mox_lib_anim_op;
    // When the allocation fails the second argument is 0, and begin() then deletes a null pointer,
    // which does nothing.
    return begin(placement, placement && placement->init_stock(library, number, x, y));
}

int mox_lib_anim::start_placed(int index) {
    if (!activated) return 0;
    // Committing the previous placement first also means that init_placed reads the document's
    // list with that change already in it.
    end_placement();
    mox_lib_anim_op* placement = new (std::nothrow) mox_lib_anim_op;
    return begin(placement, placement && placement->init_placed(index));
}

int mox_lib_anim::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!activated) return 0;
    // While a placement exists it gets each accepted press on the canvas, even one that misses its
    // handles, so no other placed animation can be picked until it ends.
    if (op) return op->on_mouse_down(hwnd, x, y);
    // A click on a covered pixel of a placed animation edits the topmost one there.
    mox_file* doc = tool_document();
    if (!doc || !tool_press_accepted(x, y, 1)) return 0;
    // The hit test works in document coordinates while the press comes in window coordinates,
    // hence the conversion; a negative index means nothing was hit.
    const int index = anim_list_hit_test(doc->data->animations, doc->screen_to_doc_x(x, y), doc->screen_to_doc_y(x, y));
    if (index < 0 || !start_placed(index)) return 0;
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_lib_anim::canvas_mouse_move(HWND hwnd, int x, int y) {
    return activated && op ? op->on_mouse_move(hwnd, x, y) : 0;
}

int mox_lib_anim::canvas_lbutton_up(HWND hwnd, int, int) {
    return activated && op && op->active && op->work ? op->on_mouse_up(hwnd) : 0;
}

int mox_lib_anim::canvas_key_down(HWND hwnd, int key) { return activated && op ? op->on_key(hwnd, key) : 0; }

int mox_lib_anim::canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    return activated && op ? op->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_lib_anim::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (!activated || key != NOTIFY_LIBRARY) return 0;
    // The placement's commit, delete and cancel post this key instead of deleting the object,
    // since they run inside its own methods. With done set by then, release() does not commit a
    // second time.
    end_placement();
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

void mox_lib_anim::canvas_paint(dib* area, const RECT* update) {
    if (activated && op) op->paint(area, update);
}

// ---- pages ----

mox_lib_anim_page::~mox_lib_anim_page() {
    // Leaving the page ends the placement (an unfinished one is committed).
    if (auto* group = dynamic_cast<mox_lib_anim*>(parent_group)) group->end_placement();
}

int mox_lib_anim_page::build(app_win_body* body) {
    // Ends a placement left from another page before this one is built, so its handles do not stay
    // on the canvas.
    if (auto* group = dynamic_cast<mox_lib_anim*>(parent_group)) group->end_placement();
    if (!lib_page::build(body)) return 0;
    set_status("lib_anim");
    return 1;
}

// A press starts a drag instead of placing at once. While drag_state is 1, moves over the panel or
// the canvas update the drag, canvas_paint draws its outline, and a release over the canvas tries
// to start the placement.
void mox_lib_anim_page::item_pressed(int x, int y) {
    drag_state = 1;
    LONG width = 0, height = 0;
    anim_stock_size(&width, &height, folder, file_number(pressed_item));
    drag_width = width;
    drag_height = height;
    follow_drag(nullptr, x, y);
}

int mox_lib_anim_page::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    if (drag_state != 1) return 0;
    follow_drag(hwnd, x, y);
    return 1;
}

int mox_lib_anim_page::canvas_lbutton_down(HWND, int, int) {
    // A new press on the canvas drops a drag that never got its release; returning 0 reports the
    // press as not handled here.
    drag_state = 0;
    return 0;
}

int mox_lib_anim_page::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (drag_state != 1) return 0;
    follow_drag(hwnd, x, y);
    return 1;
}

int mox_lib_anim_page::canvas_lbutton_up(HWND hwnd, int x, int y) {
    if (drag_state != 1) return 0;
    // Brings drag_x and drag_y to the release point first, because start_placement centres the
    // animation on them.
    follow_drag(hwnd, x, y);
    // A refused drop or a failed start clears pressed_item. After a successful start it stays set
    // until NOTIFY_LIBRARY arrives.
    if (!tool_press_accepted(x, y, 1) || !start_placement(pressed_item)) pressed_item = -1;
    drag_state = 0;
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_lib_anim_page::on_notify(HWND hwnd, DWORD key, DWORD) {
    if (key != NOTIFY_LIBRARY) return 0;
    drag_state = 0;
    pressed_item = -1;
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

void mox_lib_anim_page::canvas_paint(dib* area, const RECT* update) {
    if (drag_state == 1) paint_drag_outline(area, update);
}

int mox_lib_anim_page::start_placement(int entry) {
    auto* group = dynamic_cast<mox_lib_anim*>(parent_group);
    const int number = file_number(entry);
    if (!group || number < 0) return 0;
    // The animation's size comes from its record; centred on the drop point.
    int32_t w = drag_width, h = drag_height;
    // Turns the drop point into a top-left corner: a 120 by 80 animation dropped at (300, 200)
    // starts at (240, 160).
    return group->start_stock(library, number, drag_x - w / 2, drag_y - h / 2);
}

int mox_lib_anim_enum1::add_item(HWND owner) {
    if (!has_room()) return 0;
    // A copy of the shared flag, still readable if the page goes away while the file is being
    // chosen. It is tested before the page's members are used again.
    const std::shared_ptr<int> token = alive();
    char path[FILE_DIALOG_PATH_SIZE] = {};
    if (!choose_file_to_add("anim", owner, path, 1) || !path[0] || !*token) return 0;
    if (!ends_with_nocase(".gif", path)) return 0;
    const int number = next_number();
    lib_make_own_folder(folder);
    int kept_at_budget = 0;
    // A GIF cut short at the budget still counts as imported: kept_at_budget is then nonzero and
    // the cut is only logged. A failed import is reported to the user and leaves the list as it
    // was.
    if (!anim_import_gif(own_thumb_width, own_thumb_height, number, path, &kept_at_budget)) {
        lib_report(owner, "lib_noimport");
        return 0;
    }
    if (kept_at_budget) developer_log_gif_cut(path, kept_at_budget);
    // Appended only after the import succeeded, so the list gets no entry for a GIF that was not
    // brought in.
    list->append_entry();
    return 1;
}
