// The tab level of the panel family: opening and closing a tab, the group it holds in
// PANEL_FUN, its selection, and the head of the canvas event chain.
#include "panels/family/mox_list_class.h"

#include "framework/widgets/g_common_button.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/shell_links.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"

#include <new>

// Keeps a tab's button page and its one open group in step with the PANEL_FUN window, and passes
// events from the tab down to that group. open builds the page, lets the subclass activate, then
// goes through select_item; attach_group is the one place here that puts a group into the window
// or takes it out. Code called from an event may delete the group or the tab, so the input, timer
// and notify dispatchers compare a shared epoch around such calls. The table outlives the tabs:
// close writes a tab's row and the next open reads it.
remembered_selection tab_selection_table[BOARD_TAB_COUNT] = {{0, 0}, {0, 0}, {0, 0}};

namespace {

// Compared for equality only, so wrapping from the largest 32-bit value to 0 does no harm.
uint32_t g_epoch = 0;

} // namespace

uint32_t panel_chain_epoch() { return g_epoch; }
void panel_chain_advance() { ++g_epoch; }

mox_list_class::mox_list_class(mox_board* owner_board, int id) : board(owner_board), tab_id(id) {}

mox_list_class::~mox_list_class() {
    // Must run while board and tab_id still hold their values, because close saves the selection
    // only for a valid tab on a board.
    close();
    tab_id = -1;
    board = nullptr;
    // Tells a dispatcher of this tab that is still on the stack to return without reading a
    // member.
    panel_chain_advance();
}

// ---- life cycle ----

int mox_list_class::open(app_win_body* body) {
    // A tab that is already open saves its row here, so the read below gets the latest selection.
    close();
    remembered_selection remembered{0, 0};
    if (tab_id >= 0 && tab_id < BOARD_TAB_COUNT) remembered = tab_selection_table[tab_id];
    page = new (std::nothrow) mox_list_page(this);
    if (!page || !page->build(remembered.item, remembered.page, body)) {
        delete page;
        page = nullptr;
        return 0;
    }
    // alive is still 0 on both failure paths, so a close that follows leaves the remembered row as
    // it was.
    if (!activate(remembered.item, body)) {
        attach_group(nullptr);
        delete page;
        page = nullptr;
        return 0;
    }
    // Has to precede select_item, which does nothing unless usable. selected_group is -1 after
    // close, so a remembered row 2 is opened, while a remembered -1 equals it and opens nothing.
    alive = 1;
    select_item(remembered.item);
    refresh(nullptr);
    return 1;
}

void mox_list_class::close() {
    // Saved before attach_group below, which resets selected_group to -1.
    if (alive && board && tab_id >= 0 && tab_id < BOARD_TAB_COUNT) {
        int p = -1;
        // Without a page -1 is stored, which start_page_of takes as a request for the page of the
        // remembered item.
        if (page) p = page->has_rows() ? page->current_page : 0;
        tab_selection_table[tab_id] = remembered_selection{selected_group, p};
    }
    if (open_group) attach_group(nullptr);
    delete page;
    page = nullptr;
    alive = 0;
    // Cleared here as well, since attach_group returns early and leaves both fields alone when
    // PANEL_FUN has no window.
    selected_group = -1;
    open_group = nullptr;
}

void mox_list_class::attach_group(mox_fun_class* group) {
    app_win* window = panel_window(PANEL_FUN);
    if (!window) {
        // Without its window the group could never be shown: it is not kept.
        delete group;
        return;
    }
    if (window->cls) {
        // Only groups of the family live in PANEL_FUN.
        auto* old = static_cast<mox_fun_class*>(window->cls);
        old->save_selection();
    }
    if (!group) {
        delete static_cast<mox_fun_class*>(window->cls);
        window->cls = nullptr;
        panel_show_system_cursor();
        selected_group = -1;
        open_group = nullptr;
        return;
    }
    if (!app_win_class::attach(window, group)) {
        // The window must not keep a pointer to the group that is deleted on the next line.
        if (window->cls == group) window->cls = nullptr;
        delete group;
        panel_show_system_cursor();
        selected_group = -1;
        open_group = nullptr;
        return;
    }
    open_group = group;
    selected_group = group->group_index;
    if (selected_group == -1) panel_show_system_cursor();
    app_win_body* body = window->body;
    // In this state the body is neither opened nor closed; the group is attached all the same.
    if (body->state == BODY_STATE_NONE) return;
    if (group->shows_window()) {
        // Only a fully open body is left alone, so one that is closing is told to open again.
        if (body->state != BODY_STATE_OPEN) body->start_open();
    } else {
        body->close();
    }
}

// A missing page or one without rows disables nothing, but a page that is not alive disables every
// index. With 5 rows, index 4 depends on its button, while 5 and -1 answer 1.
int mox_list_class::row_disabled(int index) const {
    if (!page) return 0;
    if (!page->alive) return 1;
    if (page->row_count <= 0) return 0;
    if (index < 0 || index >= page->row_count) return 1;
    const g_common_button_function* b = page->rows[index].button;
    return !b || b->state == BUTTON_DISABLED ? 1 : 0;
}

int mox_list_class::select_item(int index) {
    if (!usable()) return 0;
    // Kept in a local because attach_group(nullptr) sets selected_group to -1, and the test for a
    // second click on the same row needs the old value.
    const int remembered = selected_group;
    if (open_group) attach_group(nullptr);
    // The open group is already gone by now, so choosing a disabled row closes it too.
    if (index == remembered || row_disabled(index)) return 0;
    // An action runs with no group open and leaves selected_group at -1, so the same row can run
    // again on the next click.
    if (run_action(index)) return 1;
    mox_fun_class* group = create_panel(index);
    if (!group) return 0;
    attach_group(group);
    return 1;
}

int mox_list_class::show_or_hide_group_list() {
    if (!usable() || !open_group || !open_group->shows_window()) return 0;
    app_win* window = panel_window(PANEL_FUN);
    // The body is moved only if PANEL_FUN really holds this tab's group.
    app_win_body* body = window && window->cls == open_group ? window->body : nullptr;
    if (!body) return 0;
    // A body in motion is reversed: a click while it closes opens it, and one while it opens
    // closes it.
    if (body->state == BODY_STATE_CLOSED || body->state == BODY_STATE_CLOSING) {
        body->start_open();
    } else if (body->state == BODY_STATE_OPEN || body->state == BODY_STATE_OPENING) {
        body->start_close();
    } else {
        return 0;
    }
    body->invalidate();
    return 1;
}

int mox_list_class::refresh(HWND hwnd) {
    int changed = page ? page->refresh(hwnd) : 0;
    changed |= on_refresh(hwnd);
    // The group survives only if its row still exists and is enabled. A page without rows fails
    // this test, so an open group is then closed.
    if (page && page->has_rows() && selected_group >= 0 && selected_group < page->row_count &&
        !row_disabled(selected_group))
        return changed ? 1 : 0;
    if (!open_group) return changed ? 1 : 0;
    attach_group(nullptr);
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

// ---- the chain ----
// A first-taker event: the tab's own slot, then the group's dispatcher. The epoch check keeps
// the tab from touching a group (or itself) that the slot deleted.
#define FIRST_TAKER(own_call, group_call)                                                                              \
    if (!usable()) return 0;                                                                                           \
    const uint32_t epoch = panel_chain_epoch();                                                                        \
    if (own_call) return 1;                                                                                            \
    if (epoch != panel_chain_epoch() || !open_group) return 0;                                                         \
    return (open_group->group_call) ? 1 : 0

// The macro returns on every path, so a statement placed after it in these dispatchers would not
// run.
int mox_list_class::dispatch_canvas_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    FIRST_TAKER(canvas_tooltip(x, y, hint_x, hint_y, text, style),
                dispatch_canvas_tooltip(x, y, hint_x, hint_y, text, style));
}
int mox_list_class::dispatch_canvas_lbutton_down(HWND w, int x, int y) {
    FIRST_TAKER(canvas_lbutton_down(w, x, y), dispatch_canvas_lbutton_down(w, x, y));
}
int mox_list_class::dispatch_canvas_lbutton_up(HWND w, int x, int y) {
    FIRST_TAKER(canvas_lbutton_up(w, x, y), dispatch_canvas_lbutton_up(w, x, y));
}
int mox_list_class::dispatch_canvas_lbutton_dblclk(HWND w, int x, int y) {
    FIRST_TAKER(canvas_lbutton_dblclk(w, x, y), dispatch_canvas_lbutton_dblclk(w, x, y));
}
int mox_list_class::dispatch_canvas_rbutton_down(HWND w, int x, int y) {
    FIRST_TAKER(canvas_rbutton_down(w, x, y), dispatch_canvas_rbutton_down(w, x, y));
}
int mox_list_class::dispatch_canvas_rbutton_up(HWND w, int x, int y) {
    FIRST_TAKER(canvas_rbutton_up(w, x, y), dispatch_canvas_rbutton_up(w, x, y));
}
int mox_list_class::dispatch_canvas_key_down(HWND w, int key) {
    FIRST_TAKER(canvas_key_down(w, key), dispatch_canvas_key_down(w, key));
}
int mox_list_class::dispatch_canvas_key_up(HWND w, int key) {
    FIRST_TAKER(canvas_key_up(w, key), dispatch_canvas_key_up(w, key));
}
int mox_list_class::dispatch_canvas_char(HWND w, int key) {
    FIRST_TAKER(canvas_char(w, key), dispatch_canvas_char(w, key));
}
#undef FIRST_TAKER

// Not a first-taker event: the tab and the group both see each move, and either can ask for a
// repaint.
int mox_list_class::dispatch_canvas_mouse_move(HWND w, int x, int y) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    int changed = canvas_mouse_move(w, x, y);
    // Something in the chain was deleted, so a repaint is reported and open_group is not read, as
    // this tab may be gone.
    if (epoch != panel_chain_epoch()) return 1;
    if (open_group && open_group->dispatch_canvas_mouse_move(w, x, y)) changed = 1;
    return changed ? 1 : 0;
}

int mox_list_class::dispatch_canvas_timer(HWND w, UINT_PTR id) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    int changed = canvas_timer(w, id);
    if (epoch != panel_chain_epoch()) return 1;
    // The group gets the timer even when the tab's own slot already reported a change.
    if (open_group && open_group->dispatch_canvas_timer(w, id)) changed = 1;
    return changed ? 1 : 0;
}

int mox_list_class::dispatch_notify(HWND w, DWORD key, DWORD value) {
    if (!usable()) return 0;
    int changed = 0;
    if (key == NOTIFY_LAYERS) {
        changed |= refresh(w);
    } else if (key == NOTIFY_PAGE_REDRAW) {
        // Closed before the refresh, which then finds no open group and only updates the buttons.
        if (open_group) attach_group(nullptr);
        refresh(nullptr);
        if (w) InvalidateRect(w, nullptr, FALSE);
        changed = 1;
    }
    // The group was replaced or closed above: only a group opened before this notification
    // came is told; a deleted one is never touched.
    mox_fun_class* group = open_group;
    // Taken after the branches above, so groups they deleted are not mistaken for a deletion made
    // by on_notify.
    const uint32_t epoch = panel_chain_epoch();
    if (on_notify(w, key, value)) changed = 1;
    if (panel_chain_epoch() != epoch) return 1;
    if (group && group->dispatch_notify(w, key, value)) changed = 1;
    return changed ? 1 : 0;
}

void mox_list_class::dispatch_canvas_paint(dib* back_buffer, const RECT* update) {
    if (!usable()) return;
    // The tab draws first, so the group's drawing lands on top where they overlap.
    canvas_paint(back_buffer, update);
    if (open_group) open_group->dispatch_canvas_paint(back_buffer, update);
}

void mox_list_class::dispatch_screen_paint(HDC memory, HDC window_dc, const RECT* update) {
    if (!usable()) return;
    screen_paint(memory, window_dc, update);
}

int mox_list_class::dispatch_board_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style,
                                           app_win* window) {
    if (!usable()) return 0;
    if (page && page->tooltip(x, y, hint_x, hint_y, text)) {
        // style may be null. When the page does not answer, it is passed on unchanged to the tab's
        // own slot.
        if (style) *style = 0;
        return 1;
    }
    return panel_tooltip(x, y, hint_x, hint_y, text, style, window);
}

int mox_list_class::dispatch_board_mouse_up(HWND hwnd, int x, int y, app_win* window) {
    if (!usable()) return 0;
    const uint32_t epoch = panel_chain_epoch();
    if (page && page->on_mouse_up(hwnd)) return 1;
    // The mouse-up can open or close a group through select_item. If the count moved though the
    // page answered 0, the event counts as taken and the tab's slot is not called.
    if (epoch != panel_chain_epoch()) return 1;
    return panel_mouse_up(hwnd, x, y, window);
}
