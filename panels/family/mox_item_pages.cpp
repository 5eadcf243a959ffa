// The pages of buttons of a tab (on the board body) and of a group (in PANEL_FUN).
#include "panels/family/mox_item_pages.h"

#include "framework/widgets/g_common_button.h"
#include "panels/board/mox_board.h"
#include "panels/family/mox_fun_class.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_helpers.h"
#include "panels/tabs/tool_id_table.h"
#include "platform/gdi/win_gdi.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"

#include <algorithm>
#include <new>

namespace {

// The board's hint line, when the board has its parts.
mox_board_display* hint_line(mox_list_class* tab) {
    mox_board* board = tab ? tab->board : nullptr;
    return board && board->created ? board->display : nullptr;
}

void note_hover(mox_list_class* tab, const char* name) {
    mox_board_display* line = hint_line(tab);
    // A non-null line also proves that tab and tab->board are set, which the last call relies on.
    if (!line) return;
    line->set_hover(name);
    tab->board->note_hover();
}

// The right and bottom edges are outside: a rectangle from 10 to 20 holds x 10 to 19, so two
// buttons that touch never both contain a point.
bool point_in(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

int largest_page(const fun_item* rows, int count) {
    // Starts at -1 so that a table without rows gives a page count of 0. Rows on pages 0, 0 and 2
    // give 2, thus 3 pages, of which page 1 is empty.
    int largest = -1;
    for (int i = 0; i < count; ++i) largest = std::max(largest, int(rows[i].page));
    return largest;
}

int largest_page(const list_item* rows, int count) {
    int largest = -1;
    for (int i = 0; i < count; ++i) largest = std::max(largest, int(rows[i].page));
    return largest;
}

// Sets a row button to a state, reporting whether it changed.
bool put_state(app_common_button* b, int32_t state) {
    // The frame is compared as well, since a new picture needs a redraw even when the state is the
    // same.
    const int32_t old_state = b->state, old_frame = b->frame;
    if (state == BUTTON_SELECTED) {
        b->set_selected();
    } else if (state == BUTTON_DISABLED) {
        b->set_disabled();
    } else {
        b->set_normal();
    }
    return b->state != old_state || b->frame != old_frame;
}

// The refresh rule of both pages: the selected row selected, every other row at rest, and a
// row the current layer does not allow disabled.
bool refresh_row(app_common_button* b, bool selected, bool disabled) {
    // Compared with the values on entry, not after each step: a disabled row is set to normal and
    // then back to disabled on every refresh, and must not count as changed if it ends on the same
    // frame. Disabled is applied last, so it wins over selected.
    const int32_t old_state = b->state, old_frame = b->frame;
    if (selected) {
        if (b->state != BUTTON_SELECTED) put_state(b, BUTTON_SELECTED);
    } else if (b->state != BUTTON_NORMAL) {
        put_state(b, BUTTON_NORMAL);
    }
    if (disabled && b->state != BUTTON_DISABLED) put_state(b, BUTTON_DISABLED);
    return b->state != old_state || b->frame != old_frame;
}

void hint_at(const app_common_button& b, int* hint_x, int* hint_y, char* text, const char* key) {
    RECT r;
    b.get_rect(&r);
    hint_below(r, hint_x, hint_y);
    set_hint_text(text, key);
}

} // namespace

// ---- mox_list_page ----

mox_list_page::mox_list_page(mox_list_class* tab) : owner(tab) {}
mox_list_page::~mox_list_page() { release(); }

// The buttons belong to the page although their pointers sit in the tab's table. The pointers are
// cleared because build skips a row that still has a button. Running it twice does no harm, as
// rows is null by then.
void mox_list_page::release() {
    for (int i = 0; rows && i < row_count; ++i) {
        delete rows[i].button;
        rows[i].button = nullptr;
    }
    up.free_images();
    down.free_images();
    alive = 0;
    row_count = 0;
    rows = nullptr;
    current_page = -1;
    page_count = 0;
}

int mox_list_page::build(int remembered_group, int remembered_page, app_win_body* body) {
    release();
    body_ = body;
    up.owner = body;
    down.owner = body;
    // The two arrows are required and a missing picture undoes the build, whereas a row that fails
    // to load only goes without a button.
    if (!up.load("Rwin\\board\\up.jpg", "Rwin\\board\\upa.bmp", 0, 176, 166, 4) ||
        !down.load("Rwin\\board\\down.jpg", "Rwin\\board\\downa.bmp", 0, 73, 68, 4)) {
        release();
        return 0;
    }
    row_count = owner ? owner->item_count() : 0;
    rows = owner ? owner->item_table() : nullptr;
    if (!rows) row_count = 0;
    // No page is current yet, so the first set_page brings rows in without sending the rows of a
    // real page out.
    current_page = -1;
    page_count = largest_page(rows, row_count) + 1;
    alive = 1;
    const int start = start_page_of(rows, row_count, page_count, remembered_group, remembered_page);
    for (int i = 0; i < row_count; ++i) {
        if (rows[i].button) continue;
        auto* b = new (std::nothrow) g_common_button_function;
        if (!b) continue;
        b->owner = body;
        if (!b->load(rows[i].image, rows[i].mask, rows[i].localized_path, 0, 0, rows[i].frames)) {
            // A row whose picture is missing gets no button: never drawn, never chosen.
            delete b;
            continue;
        }
        b->base_angle = rows[i].position;
        // A parked button is not drawn; set_page wakes the rows of the page that is shown.
        b->mode = g_common_button_function::mode_parked;
        rows[i].button = b;
    }
    set_page(start, 1);
    update_scroll_buttons();
    return 1;
}

void mox_list_page::set_page(int p, int direction) {
    // The upper limit comes first: with no pages, p becomes -1 and then 0. With 3 pages, a p of 5
    // becomes 2.
    if (p > page_count - 1) p = page_count - 1;
    if (p < 0) p = 0;
    for (int i = 0; i < row_count; ++i) {
        g_common_button_function* b = rows[i].button;
        if (!b) continue;
        // Two separate tests, not a choice: going from page 1 to 2, rows of page 1 leave, rows of
        // page 2 arrive and the rest keep their mode. If the page stays the same, a row passes
        // both tests and ends as arriving.
        if (rows[i].page == current_page) {
            b->build_path(0, direction);
            b->mode = g_common_button_function::mode_leaving;
        }
        if (rows[i].page == p) {
            b->build_path(1, direction);
            b->mode = g_common_button_function::mode_arriving;
        }
    }
    current_page = p;
}

void mox_list_page::update_scroll_buttons() {
    // With 3 pages, page 0 enables only the down arrow, page 1 both and page 2 only the up arrow.
    // With a single page both are disabled.
    if (page_count > 1 && current_page != 0) {
        up.set_normal();
    } else {
        up.set_disabled();
    }
    if (page_count > 1 && current_page < page_count - 1) {
        down.set_normal();
    } else {
        down.set_disabled();
    }
}

int mox_list_page::refresh(HWND hwnd) {
    if (!has_rows() || !owner) return 0;
    int changed = 0;
    for (int i = 0; i < row_count; ++i) {
        g_common_button_function* b = rows[i].button;
        if (!b) continue;
        // The -1 stands where a group's page passes an item number, so the question here concerns
        // the row as a whole.
        const bool disabled = toollist_item_disabled(owner->tab_id, i, -1) != 0;
        if (refresh_row(b, i == owner->selected_group, disabled)) {
            invalidate_button(hwnd, *b);
            changed = 1;
        }
    }
    return changed;
}

int mox_list_page::tooltip(int x, int y, int* hint_x, int* hint_y, char* text) {
    if (!alive) return 0;
    // The same conditions as in paint, so an arrow that is not drawn gives no hint. Rows have none
    // here: on_mouse_move sends their names to the board's hint line.
    if (page_count > 1 && current_page != 0 && up.hit_test(x, y)) {
        hint_at(up, hint_x, hint_y, text, "list_up");
        return 1;
    }
    if (page_count > 1 && current_page < page_count - 1 && down.hit_test(x, y)) {
        hint_at(down, hint_x, hint_y, text, "list_down");
        return 1;
    }
    return 0;
}

int mox_list_page::on_mouse_down(HWND hwnd, int x, int y) {
    if (!has_rows()) return 0;
    for (app_common_button_move* b : {&up, &down}) {
        // Relies on the numeric order of the button states: one above BUTTON_RELEASING takes no
        // press.
        if (b->state <= BUTTON_RELEASING && b->hit_test(x, y)) {
            // The press only marks the arrow. on_mouse_up looks for this state and turns the page.
            b->set_selected();
            invalidate_button(hwnd, *b);
            return 1;
        }
    }
    for (int i = 0; i < row_count; ++i) {
        g_common_button_function* b = rows[i].button;
        if (!b || rows[i].page != current_page) continue;
        // The open group's button stays selected: a click on it shows or hides the group's list.
        if (owner && i == owner->selected_group && b->state == BUTTON_SELECTED &&
            b->mode == g_common_button_function::mode_hover && b->hit_test(x, y)) {
            if (!owner->show_or_hide_group_list()) return 0;
            invalidate_button(hwnd, *b);
            return 1;
        }
        if (!b->click(x, y)) continue;
        invalidate_button(hwnd, *b);
        // The owner is kept in a local so that the calls below read no member of this page, which
        // matters if choosing a group replaces the page.
        mox_list_class* tab = owner;
        tab->select_item(i);
        tab->on_item_clicked(hwnd, i);
        tab->refresh(nullptr);
        if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    return 0;
}

// The position of the release is not asked for: an arrow that was pressed turns the page wherever
// the button is let go.
int mox_list_page::on_mouse_up(HWND hwnd) {
    if (!alive) return 0;
    int scrolled = 0;
    if (up.state == BUTTON_SELECTED) {
        if (page_count > 1 && current_page != 0) set_page(current_page - 1, 0);
        // Set even when there is no further page, so a release that belongs to an arrow is always
        // taken.
        scrolled = 1;
    } else if (down.state == BUTTON_SELECTED) {
        if (page_count > 1 && current_page < page_count - 1) set_page(current_page + 1, 1);
        scrolled = 1;
    }
    if (!scrolled) return 0;
    // Also ends the arrow's selected state; otherwise the next release would turn the page once
    // more.
    update_scroll_buttons();
    // Rows of two pages start to move, so the whole body is redrawn and not single buttons.
    if (body_) body_->invalidate();
    if (owner) owner->on_page_scrolled(hwnd);
    return 1;
}

int mox_list_page::on_mouse_move(HWND hwnd, int x, int y) {
    if (!has_rows()) return 0;
    int changed = 0;
    for (app_common_button_move* b : {&up, &down}) {
        if (common_button_track(x, y, b)) {
            invalidate_button(hwnd, *b);
            changed = 1;
        }
    }
    for (int i = 0; i < row_count; ++i) {
        g_common_button_function* b = rows[i].button;
        if (!b || rows[i].page != current_page) continue;
        RECT r;
        b->get_rect(&r);
        // The name is shown whatever the button's state is, so a disabled row can still be read in
        // the hint line.
        if (point_in(r, x, y)) note_hover(owner, rows[i].caption_key);
        if (b->track_hover(x, y)) {
            invalidate_button(hwnd, *b);
            changed = 1;
        }
    }
    return changed;
}

int mox_list_page::tick(HWND hwnd) {
    if (!alive) return 0;
    int changed = animate_button(up, hwnd);
    // Joined with |= so that the second arrow is animated even when the first has changed.
    changed |= animate_button(down, hwnd);
    // Steps the rows of all pages, since those leaving belong to a page that is no longer current.
    for (int i = 0; i < row_count; ++i)
        if (rows[i].button && rows[i].button->step(hwnd)) changed = 1;
    return changed;
}

void mox_list_page::paint(HDC target, HDC reference, const RECT& clip) {
    if (!alive) return;
    if (page_count > 1) {
        if (current_page != 0) up.draw(reference, clip, target, up.frame);
        if (current_page < page_count - 1) down.draw(reference, clip, target, down.frame);
    }
    for (int i = 0; i < row_count; ++i) {
        const g_common_button_function* b = rows[i].button;
        // Chosen by mode and not by page, so rows of the old page stay visible while they move
        // out.
        if (b && b->live && b->mode != g_common_button_function::mode_parked)
            b->draw(reference, clip, target, b->frame);
    }
}

// ---- mox_fun_page ----

mox_fun_page::mox_fun_page(mox_fun_class* group) : owner(group) {}
mox_fun_page::~mox_fun_page() { release(); }

// rows may point at the group's default_item, so the group must still exist when its page is
// released; its close deletes the page before it resets that row.
void mox_fun_page::release() {
    for (int i = 0; rows && i < row_count; ++i) {
        delete rows[i].button;
        rows[i].button = nullptr;
    }
    up.free_images();
    down.free_images();
    // The brush is a GDI object owned by the page. Each build creates a new one, so the old one
    // has to be deleted here.
    if (frame_brush) DeleteObject(frame_brush);
    frame_brush = nullptr;
    alive = 0;
    row_count = 0;
    rows = nullptr;
    current_page = -1;
    page_count = 0;
}

int mox_fun_page::build(int remembered_item, int remembered_page, app_win_body* body) {
    release();
    body_ = body;
    frame_brush = CreateSolidBrush(frame_colour);
    up.owner = body;
    down.owner = body;
    if (!up.load_bitmap(3, "Rwin\\fun\\up.jpg", 0, 16, 17) || !down.load_bitmap(3, "Rwin\\fun\\down.jpg", 0, 42, 17)) {
        // Also frees the brush made above, so a failed build leaves nothing behind.
        release();
        return 0;
    }
    const int count = owner ? owner->item_count() : 0;
    fun_item* table = owner ? owner->item_table() : nullptr;
    if (count > 0 && table) {
        rows = table;
        row_count = count;
    } else if (owner) {
        // A group without items gets one row of its own. The row's page is 0, so the page count
        // below comes to 1 and there is nothing to scroll.
        rows = &owner->default_item;
        row_count = 1;
    }
    current_page = -1;
    page_count = largest_page(rows, row_count) + 1;
    alive = 1;
    const int start = start_page_of(rows, row_count, page_count, remembered_item, remembered_page);
    // Must follow the choice of rows above. The buttons of all pages are made at once, not only
    // those of the page shown first.
    make_buttons();
    set_page(start);
    update_scroll_buttons();
    return 1;
}

void mox_fun_page::make_buttons() {
    for (int i = 0; i < row_count; ++i) {
        fun_item& row = rows[i];
        // A row with a negative state never gets a button. Skipping rows that have one makes it
        // possible to call this again, and rows that failed to load are then tried once more.
        if (row.state < 0 || row.button) continue;
        auto* b = new (std::nothrow) g_common_button_enum;
        if (!b) continue;
        b->owner = body_;
        // An empty mask name selects the loader that takes a picture alone.
        const int loaded = row.mask[0] ? b->load(row.image, row.mask, row.localized_path, row.x, row.y, row.frames)
                                       : b->load_bitmap(row.frames, row.image, row.localized_path, row.x, row.y);
        if (!loaded) {
            delete b;
            continue;
        }
        if (row.state == 1) b->draw_labels(row.caption_key, get_font_by_role("normal"));
        row.button = b;
    }
}

void mox_fun_page::set_page(int p) {
    // With 3 pages, a p of 7 gives 2 and a p of -1 gives 0. Unlike the tab's page nothing moves
    // here: the rows of the new page simply appear in the next paint.
    if (p > page_count - 1) p = page_count - 1;
    current_page = p < 0 ? 0 : p;
}

void mox_fun_page::update_scroll_buttons() {
    auto inert = [](app_common_button& b) {
        // An arrow with nowhere to go is held in BUTTON_PRESSED, which on_mouse_up does not treat
        // as a press. It shows frame 2, or its last frame when it has fewer than 3.
        b.state = BUTTON_PRESSED;
        b.frame = std::min(2, b.frames - 1);
    };
    if (page_count > 1 && current_page != 0) {
        up.set_normal();
    } else {
        inert(up);
    }
    if (page_count > 1 && current_page < page_count - 1) {
        down.set_normal();
    } else {
        inert(down);
    }
}

int mox_fun_page::refresh(HWND hwnd) {
    if (!has_rows() || !owner) return 0;
    int changed = 0;
    for (int i = 0; i < row_count; ++i) {
        g_common_button_enum* b = rows[i].button;
        if (!b) continue;
        const bool disabled = toollist_item_disabled(owner->owner_tab_id(), owner->group_index, i) != 0;
        // During setup selected_item is still -1, so the first refresh marks no row as selected.
        if (refresh_row(b, i == owner->selected_item, disabled)) {
            invalidate_button(hwnd, *b);
            changed = 1;
        }
    }
    return changed;
}

int mox_fun_page::tooltip(int x, int y, int* hint_x, int* hint_y, char* text) {
    if (!shows_buttons()) return 0;
    if (page_count > 1 && current_page != 0 && up.hit_test(x, y)) {
        hint_at(up, hint_x, hint_y, text, "fun_up");
        return 1;
    }
    if (page_count > 1 && current_page < page_count - 1 && down.hit_test(x, y)) {
        hint_at(down, hint_x, hint_y, text, "fun_down");
        return 1;
    }
    return 0;
}

int mox_fun_page::on_mouse_down(HWND hwnd, int x, int y) {
    if (!shows_buttons()) return 0;
    for (app_common_button_simple* b : {&up, &down}) {
        // Only starts the press; the page turns in on_mouse_up.
        if (b->press(x, y)) {
            invalidate_button(hwnd, *b);
            return 1;
        }
    }
    for (int i = 0; i < row_count; ++i) {
        g_common_button_enum* b = rows[i].button;
        // The page is tested before the click, so a hidden button at the same place can never take
        // it.
        if (!b || rows[i].page != current_page || !common_button_click(x, y, b)) continue;
        invalidate_button(hwnd, *b);
        // Kept in a local for the calls below, which then do not depend on this page's members.
        mox_fun_class* group = owner;
        group->select_item(i);
        group->on_item_clicked(hwnd, i);
        // select_item changes selected_item but not the buttons. This refresh moves the selected
        // look to the new row, or removes it when the open item was clicked again.
        group->refresh(nullptr);
        if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    return 0;
}

int mox_fun_page::on_mouse_up(HWND hwnd) {
    if (!shows_buttons()) return 0;
    if (up.state == BUTTON_PRESSING) {
        if (page_count > 1 && current_page > 0) {
            // Gives rows still without a button another chance before the page turns.
            make_buttons();
            set_page(current_page - 1);
        }
    } else if (down.state == BUTTON_PRESSING) {
        if (page_count > 1 && current_page < page_count - 1) {
            make_buttons();
            set_page(current_page + 1);
        }
    } else {
        // No arrow was pressed, so the release is left to the group's own slot.
        return 0;
    }
    // Takes the arrow out of BUTTON_PRESSING, so that a later release does not turn another page.
    update_scroll_buttons();
    if (body_) body_->invalidate();
    if (owner) owner->on_page_scrolled(hwnd);
    return 1;
}

int mox_fun_page::on_mouse_move(HWND hwnd, int x, int y) {
    if (!shows_buttons()) return 0;
    int changed = 0;
    for (int i = 0; i < row_count; ++i) {
        g_common_button_enum* b = rows[i].button;
        if (!b || rows[i].page != current_page) continue;
        RECT r;
        b->get_rect(&r);
        // The hint line belongs to the board, which is reached through the group's tab.
        if (point_in(r, x, y) && owner) note_hover(owner->owner_tab, rows[i].caption_key);
        if (common_button_track(x, y, b)) {
            invalidate_button(hwnd, *b);
            changed = 1;
        }
    }
    return changed;
}

int mox_fun_page::tick(HWND hwnd) {
    if (!shows_buttons()) return 0;
    int changed = 0;
    for (int i = 0; i < row_count; ++i) {
        g_common_button_enum* b = rows[i].button;
        // Pages change here without movement, so only the visible rows have anything to animate.
        if (b && rows[i].page == current_page) changed |= animate_button(*b, hwnd);
    }
    return changed;
}

void mox_fun_page::paint(HDC target, HDC reference, const RECT& clip) {
    if (!shows_buttons()) return;
    if (page_count > 1) {
        // Both arrows are drawn as soon as there are several pages; one at its end shows the frame
        // that update_scroll_buttons gave it. The tab's page leaves such an arrow out.
        up.draw(reference, clip, target, up.frame);
        down.draw(reference, clip, target, down.frame);
    }
    for (int i = 0; i < row_count; ++i) {
        const g_common_button_enum* b = rows[i].button;
        if (!b || rows[i].page != current_page) continue;
        b->draw(reference, clip, target, b->frame);
        if (i == owner->selected_item && frame_brush) {
            RECT r;
            b->get_rect(&r);
            // Moves the frame one pixel inside the button: edges at 10 and 60 become 11 and 59.
            InflateRect(&r, -1, -1);
            RECT cut;
            // The intersection only tells whether the frame touches the area being redrawn. The
            // full rectangle is passed to FrameRect, as framing the cut one would draw edges in
            // the middle of the button.
            if (IntersectRect(&cut, &r, &clip)) FrameRect(target, &r, frame_brush);
        }
    }
}
