/*
 * Pages through a list of numbered files, showing a row of slots, a page number and two scroll
 * buttons. Creation loads the pictures and then scans the files into an index, whose current field
 * is the position of the first entry on the shown page. Buttons and keys both go through the four
 * page moves, which change current and then refresh the button states. Painting, hints and slot
 * lookup all read the same index, so a change to current must be followed by that refresh and a
 * repaint.
 */
#include "panels/widgets/mox_enum_page.h"

#include "framework/app_ui.h"
#include "framework/g_common_index.h"
#include "framework/system/app_system.h"
#include "panels/family/panel_helpers.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"

#include <algorithm>
#include <new>

namespace {

// Gives a button with nowhere to go its third frame, or its last if it has fewer; not being
// BUTTON_NORMAL, it also fails the press test for the up button.
void inert(app_common_button& b) {
    b.state = BUTTON_PRESSED;
    b.frame = std::min(2, b.frames - 1);
}

// Rounds up, so a part-filled page counts: 13 entries at 6 a page give (13 + 5) / 6 = 3 pages. A
// divisor of zero or less gives 0.
int ceiling_div(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

} // namespace

mox_enum_page::mox_enum_page(mox_enum_class* leaf) : owner(leaf) {}
mox_enum_page::~mox_enum_page() { release(); }

void mox_enum_page::release() {
    if (slot_strip) DeleteObject(slot_strip);
    slot_strip = nullptr;
    page_canvas.release();
    up.free_images();
    down.free_images();
    delete index;
    index = nullptr;
    built = 0;
    slot_width = slot_height = 0;
}

int mox_enum_page::entries() const { return index ? index->count : 0; }

int mox_enum_page::create(int start, int scan_limit, int page_size, const char* folder, const char* prefix,
                          const char* suffix, int digits_code, int home_only, app_win_body* body) {
    // Creating again starts from nothing, and the failure paths below call release as well, so no
    // half-built list stays behind.
    release();
    body_ = body;
    slot_strip = load_image_hbitmap("Rsame\\echo.jpg", 0);
    BITMAP facts{};
    if (!slot_strip || !GetObjectA(slot_strip, sizeof facts, &facts)) {
        release();
        return 0;
    }
    // The strip holds the plain and the selected background side by side, so one slot is half its
    // width.
    slot_width = facts.bmWidth / 2;
    slot_height = facts.bmHeight;
    // The left edges run 40, 107, 174 and so on to 375, relative to the body.
    for (int i = 0; i < slot_count; ++i) slots[i] = POINT{40 + 67 * i, 25};
    page_canvas.init_with_owner(body);
    up.owner = body;
    down.owner = body;
    if (!page_canvas.load_bitmap(452, 38, "Rwin\\enum\\page.jpg") ||
        !up.load("Rwin\\enum\\up.jpg", "Rwin\\enum\\upa.bmp", 0, 450, 10, 3) ||
        !down.load("Rwin\\enum\\down.jpg", "Rwin\\enum\\downa.bmp", 0, 450, 63, 3)) {
        release();
        return 0;
    }
    index = new (std::nothrow) g_common_index;
    if (!index) {
        release();
        return 0;
    }
    // The page size goes before the scan limit here, the reverse of this method's own parameter
    // order.
    index->build(start, page_size, scan_limit, folder, prefix, suffix, digits_code, home_only);
    built = 1;
    update_scroll_buttons();
    return 1;
}

void mox_enum_page::update_scroll_buttons() {
    if (entries() <= 0) return;
    if (index->current > 0) {
        up.set_normal();
    } else {
        inert(up);
    }
    if (index->current + index->page_size < index->count) {
        down.set_normal();
    } else {
        inert(down);
    }
}

int mox_enum_page::visible_count() const {
    if (!index) return 0;
    // The last page may be short: with 13 entries, 6 a page and current at 12, this gives 1.
    const int n = std::min(int(index->page_size), index->count - index->current);
    return n > 0 ? n : 0;
}

int mox_enum_page::entry_number(int slot) const {
    // The check against the visible count also covers a missing index, as that count is then 0.
    if (slot < 0 || slot >= visible_count()) return -1;
    return index->found[index->current + slot];
}

void mox_enum_page::slot_rect(int slot, RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (!built || entries() <= 0 || slot < 0 || slot >= slot_count) return;
    RECT corner;
    get_owner_body_rect(&corner, body_);
    *out = RECT{slots[slot].x, slots[slot].y, slots[slot].x + slot_width, slots[slot].y + slot_height};
    OffsetRect(out, corner.left, corner.top);
}

int mox_enum_page::previous_page() {
    if (!index || index->current <= 0) return 0;
    // A step larger than what is left stops at 0 and never makes current negative.
    index->current = index->current < index->page_size ? 0 : index->current - index->page_size;
    update_scroll_buttons();
    return 1;
}

int mox_enum_page::next_page() {
    if (!index || index->current + index->page_size >= index->count) return 0;
    index->current += index->page_size;
    update_scroll_buttons();
    return 1;
}

int mox_enum_page::last_page() {
    if (!index || index->count <= 0) return 0;
    const int pages = ceiling_div(index->count, index->page_size);
    // For 13 entries at 6 a page this is 6 * (3 - 1) = 12, the position of the thirteenth entry.
    const int target = index->page_size * (pages - 1);
    const int moved = target != index->current;
    index->current = target;
    update_scroll_buttons();
    return moved;
}

int mox_enum_page::first_page() {
    if (!index || index->count <= 0) return 0;
    const int moved = index->current != 0;
    index->current = 0;
    update_scroll_buttons();
    return moved;
}

void mox_enum_page::append_entry() {
    if (!index || index->count >= index->maximum || index->count >= g_common_index::capacity) return;
    // The new number follows the last one found, not the count: after 0, 1 and 5 comes 6. An empty
    // list starts at 0.
    const int number = index->count > 0 ? index->found[index->count - 1] + 1 : 0;
    // A number the scan does not look for would be lost at the next start.
    if (number < 0 || number >= index->maximum) return;
    index->found[index->count++] = number;
    // Jumps to the page holding the new entry: when the count grows from 12 to 13 at 6 a page,
    // current becomes 6 * (12 / 6) = 12.
    index->current = index->page_size * ((index->count - 1) / index->page_size);
    update_scroll_buttons();
}

void mox_enum_page::invalidate_body() const {
    if (body_) body_->invalidate();
}

int mox_enum_page::on_mouse_down(HWND hwnd, int x, int y) {
    if (!built || entries() <= 0) return 0;
    app_common_button* pressed = nullptr;
    // Only a button in its normal state takes the press. The page itself turns on mouse-up, which
    // looks for BUTTON_PRESSING.
    if (up.state == BUTTON_NORMAL && up.hit_test(x, y)) {
        up.state = BUTTON_PRESSING;
        up.frame = std::min(1, up.frames - 1);
        pressed = &up;
    } else if (down.press(x, y)) {
        pressed = &down;
    }
    if (!pressed) return 0;
    invalidate_button(hwnd, *pressed);
    return 1;
}

int mox_enum_page::on_mouse_up(HWND) {
    if (!built) return 0;
    if (up.state == BUTTON_PRESSING) {
        // The button goes back to normal before the move, because the move may make it inert on
        // reaching the first page and that state has to last.
        up.set_normal();
        previous_page();
    } else if (down.state == BUTTON_PRESSING) {
        down.set_normal();
        next_page();
    } else {
        return 0;
    }
    // Repeated for a move that returned 0 without refreshing, which would otherwise leave a button
    // looking usable at the end of the list.
    update_scroll_buttons();
    invalidate_body();
    return 1;
}

int mox_enum_page::on_key(HWND, int key) {
    if (!built || entries() <= 0) return 0;
    int moved = 0;
    switch (key) {
    case VK_PRIOR: moved = previous_page(); break;
    case VK_NEXT: moved = next_page(); break;
    case VK_END: moved = last_page(); break;
    case VK_HOME: moved = first_page(); break;
    default: return 0;
    }
    // A key that leaves the page where it is counts as not handled, and nothing is repainted.
    if (!moved) return 0;
    invalidate_body();
    return 1;
}

int mox_enum_page::tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!built || entries() <= 0) return 0;
    const app_common_button* over = nullptr;
    const char* key = nullptr;
    // The same conditions decide in paint whether a button is drawn, so a hidden button gives no
    // hint.
    if (index->current > 0 && up.hit_test(x, y)) {
        over = &up;
        key = "enum_page_up";
    } else if (index->current + index->page_size < index->count && down.hit_test(x, y)) {
        over = &down;
        key = "enum_page_down";
    }
    if (!over) return 0;
    char pattern[HINT_TEXT_SIZE], shown[HINT_TEXT_SIZE];
    config_text(sizeof pattern, pattern, "hotspot", key);
    const int page = ceiling_div(index->current, index->page_size) + 1;
    const int pages = ceiling_div(index->count, index->page_size);
    text_format(shown, sizeof shown, pattern, {page, pages});
    set_hint_text(text, shown);
    RECT r;
    over->get_rect(&r);
    hint_below(r, hint_x, hint_y);
    if (style) *style = 10;
    return 1;
}

void mox_enum_page::paint_slot(HBITMAP thumbnail, int slot, HDC target, HDC reference, int selected, int thumb_width,
                               int thumb_height) const {
    if (!built || slot < 0 || slot >= slot_count) return;
    RECT r;
    slot_rect(slot, &r);
    if (r.right <= r.left) return;
    RECT all{r.left, r.top, r.right, r.bottom};
    // The selected background starts at slot_width in the strip, the plain one at 0.
    draw_bitmap_part(reference, all, target, slot_strip, selected ? slot_width : 0, 0, r.left, r.top, slot_width,
                     slot_height);
    if (thumbnail && thumb_width > 0 && thumb_height > 0) {
        // Half the spare room goes on each side: a 50 pixel thumbnail in a 60 pixel slot starts 5
        // pixels in.
        const int tx = r.left + (slot_width - thumb_width) / 2, ty = r.top + (slot_height - thumb_height) / 2;
        draw_bitmap_part(reference, all, target, thumbnail, 0, 0, tx, ty, thumb_width, thumb_height);
    }
}

void mox_enum_page::paint(HDC target, HDC reference, const RECT& clip) const {
    if (!built || entries() <= 0) return;
    page_canvas.draw(reference, clip, target);
    if (index->current > 0) up.draw(reference, clip, target, up.frame);
    if (index->current + index->page_size < index->count) down.draw(reference, clip, target, down.frame);
    RECT number_rect{0, 0, 0, 0};
    if (page_canvas.live) {
        RECT corner;
        get_owner_body_rect(&corner, body_);
        number_rect = page_canvas.rect;
        OffsetRect(&number_rect, corner.left, corner.top + 5);
    }
    char number[16];
    // Pages are shown from 1: current 6 at 6 a page gives 1 + 1 = 2.
    text_format(number, sizeof number, "%d", {ceiling_div(index->current, index->page_size) + 1});
    draw_text_in_rect(target, number, &number_rect, get_font_by_role("number"));
}
