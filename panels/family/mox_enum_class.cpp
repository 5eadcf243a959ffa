// The leaf level of the panel family: setting a page up in PANEL_ENUM, releasing it, its
// close request, its panel-window slots and its level of the canvas event chain.
#include "panels/family/mox_enum_class.h"

#include "panels/board/mox_board.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/shell_links.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <new>

// One flag for the whole program, not one per leaf: release_panel clears it, so a page that takes
// typing has to set it again each time it is set up.
int32_t leaf_takes_typing = 0;

namespace {

// The board that hosts a group's tab, while it has its parts.
mox_board* board_of(const mox_fun_class* group) {
    // Null at any broken link from group to board, and callers then skip the hint line.
    if (!group || !group->owner_tab) return nullptr;
    mox_board* board = group->owner_tab->board;
    return board && board->created && board->display ? board : nullptr;
}

} // namespace

mox_enum_class::mox_enum_class(int item, mox_fun_class* group) : parent_group(group), item_index(item) {}

mox_enum_class::~mox_enum_class() {
    // Has to run while parent_group is still set: the recent-tool entry and the board's hint line
    // are both reached through it.
    release_panel();
    item_index = -1;
    parent_group = nullptr;
    // Tells a dispatcher further up the call stack that a level of the chain is gone.
    panel_chain_advance();
}

// ---- life cycle ----

int mox_enum_class::setup(app_win_body* body) {
    // Comes before build because it clears the option flags that build may set; run afterwards it
    // would wipe them.
    release_panel();
    background = new (std::nothrow) mox_enum_canvas(this);
    if (!background) return 0;
    // On failure the background stays allocated with created at 0; the next release_panel frees
    // it.
    if (!build(body)) return 0;
    if (parent_group) parent_group->display_name(item_index, display_name);
    if (mox_board* board = board_of(parent_group)) board->display->set_current(display_name);
    show_panel_cursor();
    // Set last, so usable() is 0 during build and a page that failed to build is not recorded as a
    // recent tool.
    created = 1;
    return 1;
}

void mox_enum_class::release_panel() {
    // Reads display_name, so it must precede the clearing at the end. The first setup of a leaf
    // records nothing, as created is still 0.
    if (created && parent_group) {
        const int tab = parent_group->owner_tab_id();
        panel_add_recent_tool(display_name, tab, parent_group->group_index, item_index);
    }
    if (status_text_pushed) {
        panel_status_text(nullptr);
        status_text_pushed = 0;
    }
    if (image_cursor_live()) panel_cursor_release();
    if (mox_board* board = board_of(parent_group)) board->display->set_current(nullptr);
    leaf_takes_typing = 0;
    // The page's options, which the tool strip reads from the board selection record.
    g_params.board_selection.uses_ctrl = 0;
    g_params.board_selection.lock_layout = 0;
    g_params.board_selection.pen_page = 0;
    delete background;
    background = nullptr;
    created = 0;
    status_text_pushed = 0;
    display_name[0] = 0;
}

void mox_enum_class::show_panel_cursor() {
    const int row = cursor_row();
    if (row < 0 || !image_cursor_live()) return;
    panel_cursor_show(row);
}

void mox_enum_class::set_status(const char* key) {
    // Pops the page's earlier text before pushing the next, so the page holds at most one and the
    // single flag is enough to undo it.
    if (status_text_pushed) {
        panel_status_text(nullptr);
        status_text_pushed = 0;
    }
    if (key && key[0]) {
        panel_status_text(key);
        status_text_pushed = 1;
    }
}

void mox_enum_class::request_close() {
    if (!parent_group || !parent_group->page || !parent_group->page->has_rows()) return;
    // With 3 rows the first key is posted, with 1 row the second. Posting defers the close, so a
    // page can call this from its own handler and not be deleted under it.
    notify_post(parent_group->page->row_count > 1 ? NOTIFY_PAGES_REDRAW : NOTIFY_PAGE_REDRAW, 0);
}

// ---- panel window ----

int mox_enum_class::is_enabled() { return board_rule(); }
int mox_enum_class::create(app_win*, app_win_body* body) { return setup(body); }
int mox_enum_class::on_opened(HWND hwnd) { return usable() ? panel_opened(hwnd) : 0; }
int mox_enum_class::on_closed(HWND hwnd) { return usable() ? panel_closed(hwnd) : 0; }
int mox_enum_class::hit_content(int px, int py, app_win* window) {
    return usable() ? panel_content_hit(px, py, window) : 0;
}
int mox_enum_class::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win* window) {
    return usable() ? panel_tooltip(px, py, hint_x, hint_y, key, style, window) : 0;
}
int mox_enum_class::on_mouse_down(HWND hwnd, int px, int py, app_win* window) {
    return usable() ? panel_mouse_down(hwnd, px, py, window) : 0;
}
int mox_enum_class::on_mouse_move(HWND hwnd, int px, int py, app_win* window) {
    return usable() ? panel_mouse_move(hwnd, px, py, window) : 0;
}
int mox_enum_class::on_mouse_up(HWND hwnd, int px, int py, app_win* window) {
    return usable() ? panel_mouse_up(hwnd, px, py, window) : 0;
}
int mox_enum_class::on_timer(HWND hwnd, UINT_PTR timer_id, app_win* window) {
    return usable() ? panel_timer(hwnd, timer_id, window) : 0;
}
int mox_enum_class::get_extra_rect(RECT* out, app_win* window) {
    // Cleared before the usable test, so a caller gets an empty rectangle even when the answer is
    // 0.
    if (out) *out = RECT{0, 0, 0, 0};
    return usable() ? panel_extra_rect(out, window) : 0;
}
void mox_enum_class::paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    if (usable()) panel_paint(target, window_dc, clip, window);
}

// ---- the chain ----

int mox_enum_class::dispatch_canvas_mouse_move(HWND window, int x, int y) {
    return usable() && canvas_mouse_move(window, x, y) ? 1 : 0;
}

int mox_enum_class::dispatch_notify(HWND window, DWORD key, DWORD value) {
    if (!usable()) return 0;
    int changed = 0;
    if (key == NOTIFY_RESET_PANEL) {
        app_win* w = panel_window(PANEL_ENUM);
        // Taken before reset_defaults, which may end up destroying this leaf. If the count moved,
        // say from 7 to 8, the function returns without touching a member, since this may no
        // longer exist.
        const uint32_t epoch = panel_chain_epoch();
        reset_defaults(w ? w->body : nullptr);
        if (epoch != panel_chain_epoch()) return 1;
        if (window) InvalidateRect(window, nullptr, FALSE);
        changed = 1;
    }
    // A reset notification reaches on_notify as well. After this call only the local result is
    // read, so the leaf may be deleted inside it.
    if (on_notify(window, key, value)) changed = 1;
    return changed;
}
