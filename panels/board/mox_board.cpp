// The board: its tab buttons, the open tab, its panel-window slots and the entries of the
// canvas event chain. The colour, special and hint-line parts have their own files.
#include "panels/board/mox_board.h"

#include "document/mox_file.h"
#include "framework/widgets/g_common_button.h"
#include "image/dib_core.h"
#include "panels/family/mox_item_pages.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_helpers.h"
#include "panels/tabs/board_tabs.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/records/core_record.h"

#include <new>

namespace {

struct tab_button_place {
    int x, y;
};
constexpr tab_button_place k_tab_places[mox_board::tab_count] = {{4, 142}, {48, 169}, {76, 212}};

} // namespace

// A failed allocation gives null just as an unknown tab does, and open_tab treats both as a tab
// that could not be opened.
mox_list_class* new_board_tab(mox_board* board, int tab) {
    switch (tab) {
    case 0: return new (std::nothrow) mox_paint(board);
    case 1: return new (std::nothrow) mox_dark(board);
    case 2: return new (std::nothrow) mox_lib(board);
    default: return nullptr;
    }
}

mox_board::mox_board() = default;

mox_board::~mox_board() { release(); }

// Also runs at the start of create, so a board can be created again. Each pointer is set to null
// after its delete, which makes a second run harmless; body_ is left as it is.
void mox_board::release() {
    // The tab goes first (saving its selection), then the parts.
    delete list;
    list = nullptr;
    current_tab = -1;
    delete display;
    display = nullptr;
    delete special;
    special = nullptr;
    delete color;
    color = nullptr;
    delete cover;
    cover = nullptr;
    for (app_common_button_move& b : tab_buttons) b.free_images();
    created = 0;
    hover_seen = 0;
}

int mox_board::is_enabled() { return board_rule(); }

// list is set only once a tab has opened, so a canvas entry that has passed this test may use list
// without checking it again.
int mox_board::chain_open() const { return created && list ? 1 : 0; }

// created is set last: after an early return it is still 0, so the handlers below refuse their
// calls, and whatever was built so far stays until the next release. No tab is opened here; that
// is left to open_tab or select_tab.
int mox_board::create(app_win*, app_win_body* body) {
    release();
    body_ = body;
    for (int i = 0; i < tab_count; ++i) {
        char name[64];
        text_format(name, sizeof name, "Rwin\\board\\but%d.jpg", {i});
        tab_buttons[i].owner = body;
        if (!tab_buttons[i].load(name, "Rwin\\board\\buta.bmp", 0, k_tab_places[i].x, k_tab_places[i].y, 4)) return 0;
    }
    color = new (std::nothrow) mox_board_color(this);
    special = new (std::nothrow) mox_board_special(this);
    display = new (std::nothrow) mox_board_display(this);
    cover = new (std::nothrow) app_common_canvas;
    if (!color || !special || !display || !cover) return 0;
    if (!color->create(body) || !special->create(body) || !display->create(body)) return 0;
    cover->init_with_owner(body);
    if (!cover->load("Rwin\\board\\cover.jpg", "Rwin\\board\\covera.bmp", 127, 195)) return 0;
    created = 1;
    return 1;
}

void mox_board::set_background(int tab) {
    if (!body_ || !body_->background) return;
    char name[64];
    text_format(name, sizeof name, "Rwin\\board\\back%d.jpg", {tab});
    dib* picture = load_skin_picture(name, 0);
    if (!picture) return;
    dib* replaced = body_->background->swap_image(picture);
    if (replaced) {
        dib_free(replaced);
    } else {
        // A picture of another size is not taken.
        dib_free(picture);
    }
}

// The old tab is closed before anything else, so a tab outside 0..2 just leaves the board without
// one. list and current_tab are set together, only after open succeeds; when it fails both keep
// their empty values, though the new background stays.
void mox_board::open_tab(int tab) {
    if (!created) return;
    delete list;
    list = nullptr;
    current_tab = -1;
    if (tab < 0 || tab >= tab_count) return;
    set_background(tab);
    mox_list_class* opened = new_board_tab(this, tab);
    if (opened && opened->open(body_)) {
        list = opened;
        current_tab = tab;
    } else {
        delete opened;
    }
}

void mox_board::select_tab(int tab, int group, int item) {
    if (!created) return;
    // Clamps to 0..2: 5 becomes 2, -3 becomes 0 and 1 stays 1.
    tab = tab > 1 ? 2 : (tab < 1 ? 0 : 1);
    if (group < 0) group = -1;
    // The old tab must go before the table is written: deleting it saves its selection, which
    // could otherwise replace the entry set below for the tab about to open.
    delete list;
    list = nullptr;
    current_tab = -1;
    if (group == -1) {
        tab_selection_table[tab] = remembered_selection{-1, 0};
    } else {
        // The entry starts with the group and no item; the call after it then records the item,
        // with any negative one passed as -1.
        tab_selection_table[tab] = remembered_selection{group, -1};
        set_board_group_selection(tab, group, item < 0 ? -1 : item);
    }
    open_tab(tab);
    update_tab_buttons();
}

// With no tab open current_tab is -1 and matches no index, so each live button goes back to
// normal.
void mox_board::update_tab_buttons() {
    for (int i = 0; i < tab_count; ++i) {
        if (!tab_buttons[i].live) continue;
        if (i == current_tab) {
            tab_buttons[i].set_selected();
        } else {
            tab_buttons[i].set_normal();
        }
    }
}

// ---- panel window ----

int mox_board::on_mouse_down(HWND hwnd, int px, int py, app_win*) {
    if (!created) return 0;
    // The tab buttons work whether or not a tab could be opened.
    for (int i = 0; i < tab_count; ++i) {
        app_common_button& b = tab_buttons[i];
        // A button whose state lies beyond BUTTON_RELEASING does not take the press, which then
        // goes on to the open tab and the parts.
        if (!b.live || b.state > BUTTON_RELEASING || !b.hit_test(px, py)) continue;
        b.set_selected();
        open_tab(i);
        // Settles the buttons by what really opened: if open_tab failed, the button selected just
        // above returns to normal.
        update_tab_buttons();
        if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    if (list && list->usable()) {
        // The page's handler may change the panel chain while it runs. If the epoch has moved, the
        // press counts as handled and returns before list or another member is read again.
        const uint32_t epoch = panel_chain_epoch();
        if (list->page && list->page->on_mouse_down(hwnd, px, py)) return 1;
        if (epoch != panel_chain_epoch()) return 1;
        if (list && list->panel_mouse_down(hwnd, px, py, win)) return 1;
    }
    // The colour and special parts answer only in the normal tool mode, while the open tab above
    // is not held to that here.
    if (g_core.running && g_core.tool_mode == TOOL_MODE_NORMAL) {
        if (color && color->on_mouse_down(hwnd, px, py)) return 1;
        if (special && special->on_mouse_down(hwnd, px, py)) return 1;
    }
    return 0;
}

// Unlike a press, a move goes to every part, since each may have a highlight to set or drop.
// hover_seen is cleared first and set again by a tab button here or by a part through note_hover;
// if it is still 0 at the end, the hovered name is cleared from the hint line.
int mox_board::on_mouse_move(HWND hwnd, int px, int py, app_win*) {
    if (!created) return 0;
    int changed = 0;
    hover_seen = 0;
    for (int i = 0; i < tab_count; ++i) {
        app_common_button& b = tab_buttons[i];
        RECT r;
        b.get_rect(&r);
        if (b.live && px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
            char name[16];
            text_format(name, sizeof name, "BUT%d", {i});
            if (display) display->set_hover(name);
            hover_seen = 1;
        }
        if (common_button_track(px, py, &b)) {
            invalidate_button(hwnd, b);
            changed = 1;
        }
    }
    if (list && list->usable()) {
        if (list->page && list->page->on_mouse_move(hwnd, px, py)) changed = 1;
        // list is tested again because the page's handler has run since the check above.
        if (list && list->panel_mouse_move(hwnd, px, py, win)) changed = 1;
    }
    if (g_core.running && g_core.tool_mode == TOOL_MODE_NORMAL) {
        if (color && color->on_mouse_move(hwnd, px, py)) changed = 1;
        if (special && special->on_mouse_move(hwnd, px, py)) changed = 1;
    }
    if (!hover_seen && display && display->set_hover(nullptr)) changed = 1;
    return changed;
}

int mox_board::on_mouse_up(HWND hwnd, int px, int py, app_win*) {
    if (!created) return 0;
    if (list && list->dispatch_board_mouse_up(hwnd, px, py, win)) return 1;
    if (g_core.running && g_core.tool_mode == TOOL_MODE_NORMAL) {
        if (color && color->on_mouse_up(hwnd, px, py)) return 1;
        if (special && special->on_mouse_up(hwnd, px, py)) return 1;
    }
    return 0;
}

// Each animation runs on every UI tick, as the results are joined with |= and not with a
// short-circuiting test; the answer is then brought down to 0 or 1.
int mox_board::on_timer(HWND hwnd, UINT_PTR timer_id, app_win*) {
    if (!created || timer_id != TIMER_UI) return 0;
    int changed = 0;
    for (app_common_button_move& b : tab_buttons) changed |= animate_button(b, hwnd);
    if (special) changed |= special->on_timer(hwnd);
    if (list && list->usable()) {
        if (list->page) changed |= list->page->tick(hwnd);
        if (list) changed |= list->panel_timer(hwnd, timer_id, win);
    }
    return changed ? 1 : 0;
}

// The first part with a hint wins, asked in the order open tab, colours, special buttons.
int mox_board::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style, app_win*) {
    if (!created) return 0;
    if (list && list->dispatch_board_tooltip(px, py, hint_x, hint_y, key, style, win)) return 1;
    if (color && color->hint(px, py, hint_x, hint_y, key, style)) return 1;
    if (special && special->hint(px, py, hint_x, hint_y, key, style)) return 1;
    return 0;
}

// The drawing order is the stacking order: the cover goes over the tab buttons and the open tab,
// and the colour, special and hint-line parts go on last so that the cover cannot hide them.
void mox_board::paint(HDC target, HDC window_dc, const RECT& clip, app_win*) {
    if (!created) return;
    for (const app_common_button_move& b : tab_buttons) b.draw(window_dc, clip, target, b.frame);
    if (list && list->usable()) {
        if (list->page) list->page->paint(target, window_dc, clip);
        list->panel_paint(target, window_dc, clip, win);
    }
    if (cover) cover->draw(window_dc, clip, target);
    if (color) color->paint(target, window_dc, clip);
    if (special) special->paint(target, window_dc, clip);
    if (display) display->paint(target, window_dc, clip);
}

// ---- the canvas chain's entries ----

int mox_board::on_canvas_lbutton_down(HWND window, int x, int y) {
    if (!chain_open() || !board_rule()) return 0;
    return list->dispatch_canvas_lbutton_down(window, x, y) ? 1 : 0;
}

int mox_board::on_canvas_mouse_move(HWND window, int x, int y) {
    if (!chain_open() || !board_rule()) return 0;
    return list->dispatch_canvas_mouse_move(window, x, y) ? 1 : 0;
}

int mox_board::on_canvas_timer(UINT_PTR timer_id, HWND window) {
    if (!chain_open() || !board_rule() || timer_id != TIMER_UI) return 0;
    return list->dispatch_canvas_timer(window, timer_id) ? 1 : 0;
}

// The intersection test needs the update rectangle in view coordinates, so it comes before the
// conversion. The conversion works on a copy, leaving the caller's rectangle unchanged, and the
// tab receives document coordinates.
void mox_board::on_canvas_paint(dib* back_buffer, const RECT* update) {
    if (!chain_open() || !update) return;
    mox_file* doc = g_core.document;
    if (!doc || !doc->is_open || !doc->has_layers() || !canvas_area_intersects(update)) return;
    RECT r = *update;
    doc->rect_from_screen(&r);
    list->dispatch_canvas_paint(back_buffer, &r);
}
