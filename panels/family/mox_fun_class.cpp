// The group level of the panel family: setting a group up in PANEL_FUN, the leaf it holds in
// PANEL_ENUM, its selection, its panel-window slots and its level of the canvas event chain.
#include "panels/family/mox_fun_class.h"

#include "framework/system/app_system.h"
#include "framework/widgets/g_common_button.h"
#include "panels/family/mox_enum_class.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/shell_links.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"

#include <cstring>
#include <new>

namespace {

// Keeps one group of a tab working: it builds the group's button page, holds at most one open leaf
// in PANEL_ENUM and passes board events to its own slots and then to that leaf. Nearly every entry
// tests usable, so nothing acts until setup has run. A choice goes through select_item, which
// empties the old leaf and then runs an action or makes a new leaf, while attach_leaf keeps
// open_leaf, selected_item and the window's cls in step. A handler can change the panels in the
// middle of an event, so the event methods compare the panel chain epoch before they read members
// again.
app_win* leaf_window() { return panel_window(PANEL_ENUM); }

} // namespace

mox_fun_class::mox_fun_class(int index, mox_list_class* tab) {
    // Clears everything but the index and the tab, which are set below. created stays 0 until
    // setup, so the group answers 0 to events until then.
    reset_items();
    group_index = index;
    activated = 0;
    owner_tab = tab;
}

mox_fun_class::~mox_fun_class() {
    close();
    group_index = -1;
    // A dispatch of this group may still be on the stack. The advanced epoch makes it return
    // without reading members of the deleted object.
    panel_chain_advance();
}

// Only forgets pointers. The page and the leaf must already be deleted, which close does first.
void mox_fun_class::reset_items() {
    created = 0;
    selections = nullptr;
    page = nullptr;
    open_leaf = nullptr;
    selected_item = -1;
    // A group without rows shows this one row instead, and its page stores a button in it.
    // Resetting the row before that page is deleted would lose the button.
    default_item = fun_item{};
    default_item.page = 0;
    default_item.state = 0;
    copy_bounded(default_item.image, sizeof default_item.image, "Renum\\dbut.jpg");
    default_item.frames = 6;
}

// ---- life cycle ----

int mox_fun_class::setup(app_win_body* body) {
    // Drops what an earlier setup left and clears created, so each early return below leaves the
    // group unusable.
    close();
    selections = owner_tab ? owner_tab->group_selections() : nullptr;
    // A null tab gives null selections, so the first test also guards the calls on owner_tab. The
    // range test guards the indexing of selections below.
    if (!selections || group_index < 0 || group_index >= owner_tab->item_count()) {
        selections = nullptr;
        return 0;
    }
    // Taken by value, so a write to the tab's table during the steps below cannot change what is
    // opened.
    const remembered_selection remembered = selections[group_index];
    page = new (std::nothrow) mox_fun_page(this);
    if (!page || !page->build(remembered.item, remembered.page, body)) {
        delete page;
        page = nullptr;
        return 0;
    }
    // Must come before the refresh and the selection: owner_tab_id answers 0 and select_item does
    // nothing while created is 0.
    created = 1;
    page->refresh(nullptr);
    on_refresh(nullptr);
    if (activate(remembered.item, body)) {
        // The result is not needed: a remembered item of -1, or one that is disabled, leaves the
        // group set up with no leaf open.
        select_item(remembered.item);
        refresh(nullptr);
        return 1;
    }
    if (app_win* w = leaf_window()) {
        // Reached when activate refuses. The cast relies on PANEL_ENUM holding nothing but leaves.
        delete static_cast<mox_enum_class*>(w->cls);
        w->cls = nullptr;
    }
    panel_show_system_cursor();
    selected_item = -1;
    open_leaf = nullptr;
    created = 0;
    return 0;
}

void mox_fun_class::close() {
    // Only the group that PANEL_FUN holds owns what PANEL_ENUM holds.
    if (open_leaf || (win && win->cls == this)) attach_leaf(nullptr, 1);
    delete page;
    page = nullptr;
    reset_items();
}

// Takes ownership of the leaf: on every path it ends up in PANEL_ENUM or is deleted. Callers must
// not use the pointer afterwards without checking open_leaf.
void mox_fun_class::attach_leaf(mox_enum_class* leaf, int close_window) {
    app_win* window = leaf_window();
    if (!window) {
        delete leaf;
        return;
    }
    if (!leaf) {
        delete static_cast<mox_enum_class*>(window->cls);
        window->cls = nullptr;
        panel_show_system_cursor();
        selected_item = -1;
        open_leaf = nullptr;
        // select_item passes 0 when it swaps leaves, so that the window does not close and open
        // again between two items.
        if (close_window && window->body->state != BODY_STATE_NONE) window->body->close();
        return;
    }
    if (!app_win_class::attach(window, leaf)) {
        // cls may already point at the refused leaf, so it is cleared before the delete to leave
        // no dangling pointer in the window.
        if (window->cls == leaf) window->cls = nullptr;
        delete leaf;
        panel_show_system_cursor();
        selected_item = -1;
        open_leaf = nullptr;
        return;
    }
    open_leaf = leaf;
    selected_item = leaf->item_index;
    // A leaf without an item index has no button to mark as selected, and the system cursor is
    // shown for it.
    if (selected_item == -1) panel_show_system_cursor();
    app_win_body* body = window->body;
    // A body in state NONE is left as it is: the leaf is attached, but neither opening nor closing
    // is started here.
    if (body->state == BODY_STATE_NONE) return;
    if (leaf->shows_window()) {
        if (body->state != BODY_STATE_OPEN) body->start_open();
    } else {
        body->close();
    }
}

// The order of the tests decides the answer: no page means not disabled, a page that is not alive
// means disabled. With 4 rows, items 0 to 3 depend on their buttons, while -1 and 4 are disabled.
// A row whose button could not be made is disabled too.
int mox_fun_class::item_disabled(int item) const {
    if (!page) return 0;
    if (!page->alive) return 1;
    if (page->row_count <= 0) return 0;
    if (item < 0 || item >= page->row_count) return 1;
    const g_common_button_enum* b = page->rows[item].button;
    return !b || b->state == BUTTON_DISABLED ? 1 : 0;
}

int mox_fun_class::select_item(int item) {
    if (!usable()) return 0;
    // Saved first because attach_leaf sets selected_item to -1, and the comparison below needs the
    // old value.
    const int remembered = selected_item;
    if (open_leaf) attach_leaf(nullptr, 0);
    // With item 2 open, choosing 2 again empties the leaf and ends here. selected_item is then -1,
    // so the next choice of 2 passes this test.
    if (item == remembered) return 0;
    if (item_disabled(item)) {
        if (page && page->alive && page->row_count == 1) notify_post(NOTIFY_PAGE_REDRAW, 0);
        return 0;
    }
    if (run_action(item)) {
        // A one-shot action leaves no leaf behind: the window closes and no item stays selected.
        attach_leaf(nullptr, 1);
        add_recent_tool(item);
        return 1;
    }
    mox_enum_class* leaf = create_panel(item);
    if (!leaf) {
        attach_leaf(nullptr, 1);
        return 0;
    }
    attach_leaf(leaf, 0);
    return 1;
}

int mox_fun_class::refresh(HWND hwnd) {
    int changed = page ? page->refresh(hwnd) : 0;
    // Joined with |= so that the group's own refresh runs even when the page has already reported
    // a change.
    changed |= on_refresh(hwnd);
    if (page && page->has_rows() && selected_item >= 0 && selected_item < page->row_count &&
        !item_disabled(selected_item))
        return changed ? 1 : 0;
    // Reached when the selected row is missing or disabled, for instance after a change of layer.
    // With nothing selected (-1) this path runs as well, and the answer is still 1.
    if (open_leaf) attach_leaf(nullptr, 1);
    if (page && page->alive && page->row_count == 1) notify_post(NOTIFY_PAGE_REDRAW, 0);
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

void mox_fun_class::save_selection() {
    // With nothing selected the table keeps its earlier entry. Call this before close, which
    // clears both selected_item and the selections pointer.
    if (!usable() || !selections || selected_item < 0) return;
    int p = -1;
    if (page) p = page->has_rows() ? page->current_page : 0;
    selections[group_index] = remembered_selection{selected_item, p};
}

void mox_fun_class::display_name(int item, char* out) const {
    if (!out) return;
    out[0] = 0;
    if (!usable() || item < 0) return;
    // The row slots are not const, hence the casts; nothing is changed through them here.
    fun_item* rows = const_cast<mox_fun_class*>(this)->item_table();
    const int count = const_cast<mox_fun_class*>(this)->item_count();
    if (item < count && rows) {
        copy_bounded(out, 128, rows[item].caption_key);
        return;
    }
    // A group with no items has count 0, so even item 0 falls through to here and takes the
    // caption of the group's row in the tab.
    list_item* tab_rows = owner_tab->item_table();
    if (tab_rows && group_index >= 0 && group_index < owner_tab->item_count())
        copy_bounded(out, 128, tab_rows[group_index].caption_key);
}

void mox_fun_class::add_recent_tool(int item) {
    if (!usable()) return;
    char name[128];
    display_name(item, name);
    panel_add_recent_tool(name, owner_tab->tab_id, group_index, item);
}

int mox_fun_class::owner_tab_id() const { return created && owner_tab ? owner_tab->tab_id : 0; }

// ---- panel window ----

int mox_fun_class::is_enabled() { return board_rule(); }

int mox_fun_class::create(app_win*, app_win_body* body) { return setup(body); }

int mox_fun_class::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win* window) {
    if (!usable()) return 0;
    // The page answers for its scroll arrows only; any other point goes on to the group's own
    // slot.
    if (page && page->tooltip(px, py, hint_x, hint_y, key)) {
        if (style) *style = 0;
        return 1;
    }
    return panel_tooltip(px, py, hint_x, hint_y, key, style, window);
}

int mox_fun_class::on_mouse_down(HWND hwnd, int px, int py, app_win* window) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    if (page && page->on_mouse_down(hwnd, px, py)) return 1;
    // The page's handler may have changed the chain and with it this group. The answer is 1
    // without reading another member.
    if (epoch != panel_chain_epoch()) return 1;
    return panel_mouse_down(hwnd, px, py, window);
}

int mox_fun_class::on_mouse_move(HWND hwnd, int px, int py, app_win* window) {
    if (!usable()) return 0;
    int changed = page ? page->on_mouse_move(hwnd, px, py) : 0;
    // Both levels see each move, so a button the pointer has left can go back to rest even when
    // the group's own widgets react too.
    changed |= panel_mouse_move(hwnd, px, py, window);
    return changed ? 1 : 0;
}

int mox_fun_class::on_mouse_up(HWND hwnd, int px, int py, app_win* window) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    if (page && page->on_mouse_up(hwnd)) return 1;
    if (epoch != panel_chain_epoch()) return 1;
    return panel_mouse_up(hwnd, px, py, window);
}

int mox_fun_class::on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) {
    if (!usable()) return 0;
    int changed = page ? page->tick(hwnd) : 0;
    changed |= panel_timer(hwnd, timer_id, window);
    return changed ? 1 : 0;
}

void mox_fun_class::paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    if (!usable()) return;
    // The page is painted first, so the group's own drawing lies over the buttons.
    if (page) page->paint(target, window_dc, clip);
    panel_paint(target, window_dc, clip, window);
}

// ---- the chain ----
// A first-taker event: the group's own slot, then the open leaf's.
#define FIRST_TAKER(own_call, leaf_call)                                                                               \
    if (!usable()) return 0;                                                                                           \
    const uint32_t epoch = panel_chain_epoch();                                                                        \
    if (own_call) return 1;                                                                                            \
    if (epoch != panel_chain_epoch() || !open_leaf || !open_leaf->usable()) return 0;                                  \
    return (open_leaf->leaf_call) ? 1 : 0

int mox_fun_class::dispatch_canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    // The macro supplies the whole body with its returns. It reads the epoch before the group's
    // slot runs; if the epoch has changed afterwards, the event ends with 0 and open_leaf is not
    // read.
    FIRST_TAKER(canvas_tooltip(x, y, hint_x, hint_y, text, style), canvas_tooltip(x, y, hint_x, hint_y, text, style));
}
int mox_fun_class::dispatch_canvas_lbutton_down(HWND w, int x, int y) {
    FIRST_TAKER(canvas_lbutton_down(w, x, y), canvas_lbutton_down(w, x, y));
}
int mox_fun_class::dispatch_canvas_lbutton_up(HWND w, int x, int y) {
    FIRST_TAKER(canvas_lbutton_up(w, x, y), canvas_lbutton_up(w, x, y));
}
int mox_fun_class::dispatch_canvas_lbutton_dblclk(HWND w, int x, int y) {
    FIRST_TAKER(canvas_lbutton_dblclk(w, x, y), canvas_lbutton_dblclk(w, x, y));
}
int mox_fun_class::dispatch_canvas_rbutton_down(HWND w, int x, int y) {
    FIRST_TAKER(canvas_rbutton_down(w, x, y), canvas_rbutton_down(w, x, y));
}
int mox_fun_class::dispatch_canvas_rbutton_up(HWND w, int x, int y) {
    FIRST_TAKER(canvas_rbutton_up(w, x, y), canvas_rbutton_up(w, x, y));
}
int mox_fun_class::dispatch_canvas_key_down(HWND w, int key) {
    FIRST_TAKER(canvas_key_down(w, key), canvas_key_down(w, key));
}
int mox_fun_class::dispatch_canvas_key_up(HWND w, int key) {
    FIRST_TAKER(canvas_key_up(w, key), canvas_key_up(w, key));
}
int mox_fun_class::dispatch_canvas_char(HWND w, int key) { FIRST_TAKER(canvas_char(w, key), canvas_char(w, key)); }
#undef FIRST_TAKER

int mox_fun_class::dispatch_canvas_mouse_move(HWND w, int x, int y) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    // A move is not taken by the first that reacts: the leaf gets it even when the group has
    // answered.
    int changed = canvas_mouse_move(w, x, y);
    if (epoch != panel_chain_epoch()) return 1;
    if (open_leaf && open_leaf->dispatch_canvas_mouse_move(w, x, y)) changed = 1;
    return changed ? 1 : 0;
}

int mox_fun_class::dispatch_canvas_timer(HWND w, UINT_PTR id) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    int changed = canvas_timer(w, id);
    if (epoch != panel_chain_epoch()) return 1;
    if (open_leaf && open_leaf->usable() && open_leaf->canvas_timer(w, id)) changed = 1;
    return changed ? 1 : 0;
}

int mox_fun_class::dispatch_notify(HWND w, DWORD key, DWORD value) {
    if (!usable()) return 0;
    int changed = 0;
    if (key == NOTIFY_LAYERS) {
        changed |= refresh(w);
    } else if (key == NOTIFY_PAGES_REDRAW) {
        // The leaf is closed before the refresh, so the buttons are brought up to date with no
        // item selected.
        if (open_leaf) attach_leaf(nullptr, 1);
        refresh(nullptr);
        if (w) InvalidateRect(w, nullptr, FALSE);
        changed = 1;
    }
    // Leaf and epoch are read only now, because the steps above can delete the earlier leaf. The
    // epoch then tells whether on_notify changed the chain before the saved pointer is used.
    mox_enum_class* leaf = open_leaf;
    const uint32_t epoch = panel_chain_epoch();
    if (on_notify(w, key, value)) changed = 1;
    if (panel_chain_epoch() != epoch) return 1;
    if (leaf && leaf->dispatch_notify(w, key, value)) changed = 1;
    return changed ? 1 : 0;
}

void mox_fun_class::dispatch_canvas_paint(dib* back_buffer, const RECT* update) {
    if (!usable()) return;
    // The group draws first and the leaf over it; dispatch_screen_paint keeps the same order.
    canvas_paint(back_buffer, update);
    if (open_leaf && open_leaf->usable()) open_leaf->canvas_paint(back_buffer, update);
}

void mox_fun_class::dispatch_screen_paint(HDC memory, HDC window_dc, const RECT* update) {
    if (!usable()) return;
    screen_paint(memory, window_dc, update);
    if (open_leaf && open_leaf->usable()) open_leaf->screen_paint(memory, window_dc, update);
}
