// The menu bar's model, queries, geometry and pointer and key input (drawing is in
// app_menu_draw.cpp).
#include "framework/menu/app_menu.h"

#include "framework/app_list.h"
#include "framework/app_ui.h"
#include "framework/host/app_host.h"
#include "framework/widgets/app_common.h"
#include "image/dib_strip.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"

#include <cstring>
#include <new>

namespace {

constexpr int popup0_gap = 2;      // between a bar item's bottom and its popup
constexpr int popup1_overlap = 11; // a second-level popup starts this far left of its row's end
// The values index skin and skin_mask, so their order must match the rows of the pieces table in
// load_skin.
enum skin_piece { ARROW, CHECK, P0_HEAD, P0_TAIL, P0_BODY, P1_HEAD, P1_TAIL, P1_BODY };

// PtInRect leaves out the right and bottom edges, so a point on the border of two neighbouring
// items belongs to one of them only, and an empty rectangle contains nothing.
bool contains(const RECT& r, int x, int y) { return PtInRect(&r, POINT{x, y}) != FALSE; }

// The box around both (an empty rectangle adds nothing).
void unite(RECT* into, const RECT& r) { UnionRect(into, into, &r); }

void invalidate(HWND window, const RECT& r) {
    // InvalidateRect with a null window would repaint every window on the screen, hence the test.
    // FALSE leaves the background unerased.
    if (window && !IsRectEmpty(&r)) InvalidateRect(window, &r, FALSE);
}

// GetKeyState reports a key that is down in the high bit, which makes its signed result negative.
bool held(int key) { return GetKeyState(key) < 0; }

// A shortcut row's modifier is held; Ctrl only while Alt is up (the two together are AltGr).
bool modifier_held(int modifier) { return modifier == VK_CONTROL ? ctrl_shortcut_held() != 0 : held(modifier); }

// A missing picture measures 0. A popup whose body piece is missing thus gets an empty rectangle
// and can be neither hit nor invalidated.
int skin_width(const dib* d) { return d ? dib_width(d) : 0; }
int skin_height(const dib* d) { return d ? dib_height(d) : 0; }

// A selectable row: enabled, not a separator, a real id.
bool selectable(const app_menu_item* row) { return row && row->enabled && row->id > 0; }

} // namespace

// app_menu_popup

app_menu_popup::app_menu_popup(app_menu* owner, int parent)
    : menu(owner), parent_id(parent), rows(new (std::nothrow) app_queue(static_cast<int>(sizeof(app_menu_item)))) {}

app_menu_popup::~app_menu_popup() {
    // The rows point to second-level popups this popup owns, so these are deleted while the rows
    // can still be read.
    for (int i = 0; i < row_count(); ++i) delete row(i)->popup;
    delete rows;
}

int app_menu_popup::row_count() const { return rows ? rows->count() : 0; }
app_menu_item* app_menu_popup::row(int index) const {
    return rows ? static_cast<app_menu_item*>(rows->get_at(index)) : nullptr;
}

app_menu_item* app_menu_popup::find_item(int id) const {
    for (int i = 0; i < row_count(); ++i) {
        if (row(i)->id == id) return row(i);
    }
    return nullptr;
}

int app_menu_popup::add_item(int id, const char* text, uint16_t key, uint16_t modifier) {
    // Ids are unique within one popup only; the same id may stand in another. Separators are added
    // without this test because they all share one id.
    if (!rows || find_item(id)) return 0;
    app_menu_item item{};
    item.id = id;
    utf8_copy_bounded(item.text, text, sizeof item.text);
    item.enabled = 1;
    item.key = key;
    item.modifier = modifier;
    return rows->append_copy(&item);
}

int app_menu_popup::add_separator() {
    if (!rows) return 0;
    app_menu_item item{};
    item.id = MENU_SEPARATOR_ID;
    return rows->append_copy(&item);
}

app_menu_popup1* app_menu_popup0::create_popup(int row_id) {
    app_menu_item* item = find_item(row_id);
    if (!item) return nullptr;
    // The old popup goes before the new one is allocated, so pointers to it die here and a failed
    // allocation leaves the row without a popup. A popup whose row queue could not be allocated
    // counts as failed too.
    delete item->popup;
    item->popup = nullptr;
    auto* popup = new (std::nothrow) app_menu_popup1(menu, this, row_id);
    if (popup && !popup->rows) {
        delete popup;
        popup = nullptr;
    }
    item->popup = popup;
    return popup;
}

// app_menu: content and queries

app_menu::app_menu() : items(new (std::nothrow) app_queue(static_cast<int>(sizeof(app_menu_item)))) {}

app_menu::~app_menu() {
    for (int i = 0; i < bar_count(); ++i) delete bar_item(i)->popup;
    delete items;
    for (int i = 0; i < 8; ++i) {
        dib_free(skin[i]);
        dib_strip_free(skin_mask[i]);
    }
}

int app_menu::load_skin() {
    struct piece {
        const char* picture;
        const char* mask;
        int frames;
    };
    static constexpr piece pieces[8] = {
        {"Rdesktop\\menu\\arrow.jpg", "Rdesktop\\menu\\arrowa.bmp", 2},
        {"Rdesktop\\menu\\check.jpg", "Rdesktop\\menu\\checka.bmp", 2},
        {"Rdesktop\\menu\\p0_head.jpg", "Rdesktop\\menu\\p0_heada.bmp", 1},
        {"Rdesktop\\menu\\p0_tail.jpg", "Rdesktop\\menu\\p0_taila.bmp", 1},
        {"Rdesktop\\menu\\p0_body.jpg", "Rdesktop\\menu\\p0_bodya.bmp", 1},
        {"Rdesktop\\menu\\p1_head.jpg", "Rdesktop\\menu\\p1_heada.bmp", 1},
        {"Rdesktop\\menu\\p1_tail.jpg", "Rdesktop\\menu\\p1_taila.bmp", 1},
        {"Rdesktop\\menu\\p1_body.jpg", "Rdesktop\\menu\\p1_bodya.bmp", 1},
    };
    // Old pieces are freed first, so the skin can be loaded again. A mask is loaded only for a
    // picture that loaded, and the result is 1 even when pieces are missing.
    for (int i = 0; i < 8; ++i) {
        dib_free(skin[i]);
        dib_strip_free(skin_mask[i]);
        skin[i] = load_skin_picture(pieces[i].picture, 0);
        skin_mask[i] = skin[i] ? load_skin_mask(pieces[i].mask, 0, pieces[i].frames, skin[i]) : nullptr;
    }
    return 1;
}

int app_menu::bar_count() const { return items ? items->count() : 0; }
app_menu_item* app_menu::bar_item(int index) const {
    return items ? static_cast<app_menu_item*>(items->get_at(index)) : nullptr;
}

// Duplicate ids are accepted here, unlike in add_item. find_item then returns the first of them,
// which is why popup_rect has to check who owns a popup.
int app_menu::append_bar_item(int id, const char* text, uint16_t access_key) {
    if (!items) return 0;
    app_menu_item item{};
    item.id = id;
    utf8_copy_bounded(item.text, text, sizeof item.text);
    item.enabled = 1;
    item.key = access_key;
    return items->append_copy(&item);
}

app_menu_item* app_menu::find_item(int id, int* index) {
    // An id of 0 or below never matches, so looking up open_id while no menu is open gives null.
    // index is written only on a match; callers that use it afterwards set it to -1 first.
    if (id <= 0) return nullptr;
    for (int i = 0; i < bar_count(); ++i) {
        if (bar_item(i)->id == id) {
            if (index) *index = i;
            return bar_item(i);
        }
    }
    return nullptr;
}

app_menu_popup0* app_menu::create_popup(int bar_id) {
    app_menu_item* item = find_item(bar_id, nullptr);
    if (!item) return nullptr;
    delete item->popup;
    item->popup = nullptr;
    auto* popup = new (std::nothrow) app_menu_popup0(this, bar_id);
    if (popup && !popup->rows) {
        delete popup;
        popup = nullptr;
    }
    item->popup = popup;
    return popup;
}

namespace {

// The first popup row, in menu order, that the test accepts: each bar item's first-level rows,
// then the second-level rows under them in row order.
template <class Test> app_menu_item* find_row(app_menu* menu, Test test) {
    for (int i = 0; i < menu->bar_count(); ++i) {
        const app_menu_popup* popup = menu->bar_item(i)->popup;
        if (!popup) continue;
        for (int r = 0; r < popup->row_count(); ++r) {
            if (test(popup->row(r))) return popup->row(r);
        }
        for (int r = 0; r < popup->row_count(); ++r) {
            const app_menu_popup* sub = popup->row(r)->popup;
            for (int s = 0; sub && s < sub->row_count(); ++s) {
                if (test(sub->row(s))) return sub->row(s);
            }
        }
    }
    return nullptr;
}

} // namespace

int app_menu::query_item(app_menu_request* request) {
    if (!request || !items) return 0;
    if (request->type == MENU_FIND_SHORTCUT) {
        // A row without a modifier matches whatever modifiers are down. The first match in menu
        // order wins, so a plain row placed before a Ctrl row with the same key takes both
        // presses.
        app_menu_item* row = find_row(this, [&](const app_menu_item* r) {
            return r->enabled && r->key != 0 && r->key == request->key &&
                   (r->modifier == 0 || modifier_held(r->modifier));
        });
        if (!row) return 0;
        request->id = row->id;
        request->popup_item = row;
        return 1;
    }
    // The default branch below writes text, so larger type values must be stopped here.
    if (request->type > MENU_SET_TEXT) return 0;
    // Bar items are searched before popup rows, so an id used in both reaches the bar item. The
    // caller can tell which was found by whether bar_item or popup_item was filled in.
    app_menu_item* item = find_item(request->id, nullptr);
    if (item) {
        request->bar_item = item;
    } else {
        const int id = request->id;
        item = find_row(this, [id](const app_menu_item* r) { return r->id == id; });
        if (!item) return 0;
        request->popup_item = item;
    }
    switch (request->type) {
    case MENU_SET_ENABLED: item->enabled = request->enabled; break;
    case MENU_GET_ENABLED: request->enabled = item->enabled; break;
    case MENU_SET_CHECKED: item->checked = request->checked; break;
    case MENU_GET_CHECKED: request->checked = item->checked; break;
    default: utf8_copy_bounded(item->text, request->text, sizeof item->text); break;
    }
    return 1;
}

int app_menu::is_item_enabled(int id) {
    app_menu_request request{};
    request.type = MENU_GET_ENABLED;
    request.id = id;
    // An id that is not found reads as disabled.
    return query_item(&request) ? request.enabled : 0;
}

int app_menu::set_item_text(int id, const char* text) {
    app_menu_request request{};
    request.type = MENU_SET_TEXT;
    request.id = id;
    utf8_copy_bounded(request.text, text, sizeof request.text);
    return query_item(&request);
}

int app_menu::set_item_enabled(int id, int enabled) {
    app_menu_request request{};
    request.type = MENU_SET_ENABLED;
    request.id = id;
    request.enabled = enabled ? 1 : 0;
    return query_item(&request);
}

int app_menu::set_item_checked(int id, int checked) {
    app_menu_request request{};
    request.type = MENU_SET_CHECKED;
    request.id = id;
    request.checked = checked ? 1 : 0;
    return query_item(&request);
}

// Geometry

void app_menu::bar_item_rect(int index, RECT* out) {
    *out = RECT{0, 0, 0, 0};
    // A bad index leaves the rectangle empty, so a caller passing the -1 of a failed find_item
    // simply gets no hit.
    if (index < 0 || index >= bar_count()) return;
    POINT o{0, 0};
    get_origin(&o);
    *out = RECT{o.x + MENU_ITEM_WIDTH * index, o.y, o.x + MENU_ITEM_WIDTH * (index + 1), o.y + MENU_ITEM_HEIGHT};
}

void app_menu::popup_rect(const app_menu_popup* popup, RECT* out) {
    *out = RECT{0, 0, 0, 0};
    if (!popup) return;
    if (auto* sub = dynamic_cast<const app_menu_popup1*>(popup)) {
        const app_menu_popup0* parent = sub->parent;
        int row_index = -1;
        for (int r = 0; parent && r < parent->row_count(); ++r) {
            // The row is matched by the popup it owns, not by its id. If none matches, row_index
            // stays -1, row_rect returns an empty rectangle and so does this method.
            if (parent->row(r)->popup == popup) row_index = r;
        }
        RECT row{};
        row_rect(parent, row_index, &row);
        if (IsRectEmpty(&row)) return;
        const int w = skin_width(skin[P1_BODY]);
        const int h = skin_height(skin[P1_HEAD]) + popup->row_count() * skin_height(skin[P1_BODY]) +
                      skin_height(skin[P1_TAIL]);
        // A row that ends at x = 200 has its popup start at 189, level with the top of the row.
        const LONG left = row.right - popup1_overlap;
        *out = RECT{left, row.top, left + w, row.top + h};
        return;
    }
    int index = -1;
    if (!find_item(popup->parent_id, &index) || bar_item(index)->popup != popup) {
        // Two bar items with the same id: the popup hangs under the one that owns it.
        index = -1;
        for (int i = 0; i < bar_count(); ++i) {
            if (bar_item(i)->popup == popup) index = i;
        }
        if (index < 0) return;
    }
    RECT item{};
    bar_item_rect(index, &item);
    const int w = skin_width(skin[P0_BODY]);
    // Each row takes one body height: a head of 4, three rows of 20 and a tail of 6 make 70.
    const int h = skin_height(skin[P0_HEAD]) + popup->row_count() * skin_height(skin[P0_BODY]) +
                  skin_height(skin[P0_TAIL]);
    const LONG top = item.bottom + popup0_gap;
    *out = RECT{item.left, top, item.left + w, top + h};
}

void app_menu::row_rect(const app_menu_popup* popup, int row_index, RECT* out) {
    *out = RECT{0, 0, 0, 0};
    if (!popup || row_index < 0 || row_index >= popup->row_count()) return;
    RECT p{};
    // popup_rect and row_rect call each other, but only one level deep: a second-level popup asks
    // for its parent's row, and that row asks for the first-level popup, which is placed from the
    // bar alone.
    popup_rect(popup, &p);
    if (IsRectEmpty(&p)) return;
    const bool second = dynamic_cast<const app_menu_popup1*>(popup) != nullptr;
    const int head = skin_height(skin[second ? P1_HEAD : P0_HEAD]);
    const int body = skin_height(skin[second ? P1_BODY : P0_BODY]);
    const LONG top = p.top + head + row_index * body;
    *out = RECT{p.left, top, p.right, top + body};
}

void app_menu::item_area(const app_menu_item* item, int index, RECT* out) {
    bar_item_rect(index, out);
    const app_menu_popup* popup = item ? item->popup : nullptr;
    if (!popup) return;
    RECT r{};
    popup_rect(popup, &r);
    unite(out, r);
    // The second-level popups of all rows are included, shown or not, so this area does not depend
    // on which row is highlighted.
    for (int k = 0; k < popup->row_count(); ++k) {
        popup_rect(popup->row(k)->popup, &r);
        unite(out, r);
    }
}

void app_menu::full_area(RECT* out) {
    POINT o{0, 0};
    get_origin(&o);
    *out = RECT{o.x, o.y, o.x + MENU_ITEM_WIDTH * bar_count() + 2, o.y + MENU_ITEM_HEIGHT};
    for (int i = 0; i < bar_count(); ++i) {
        RECT r{};
        item_area(bar_item(i), i, &r);
        unite(out, r);
    }
}

app_menu_popup0* app_menu::open_popup() {
    app_menu_item* item = find_item(open_id, nullptr);
    // The cast holds because create_popup hangs only first-level popups on bar items. Null means
    // no menu is open, the item is disabled or it has no popup.
    return item && item->enabled ? static_cast<app_menu_popup0*>(item->popup) : nullptr;
}

// A second-level popup counts as shown once its row is highlighted in hot1_id; hot2_id stays 0
// until a row inside it is highlighted too.
app_menu_popup1* app_menu::hot_popup() {
    app_menu_popup0* popup = open_popup();
    app_menu_item* row = popup && hot1_id ? popup->find_item(hot1_id) : nullptr;
    return row && row->enabled ? static_cast<app_menu_popup1*>(row->popup) : nullptr;
}

// Counts only the bar and the popups now shown, while full_area also takes in closed ones.
int app_menu::hit_test(int x, int y) {
    if (!bar_count()) return 0;
    RECT r{};
    POINT o{0, 0};
    get_origin(&o);
    r = RECT{o.x, o.y, o.x + MENU_ITEM_WIDTH * bar_count() + 2, o.y + MENU_ITEM_HEIGHT};
    if (contains(r, x, y)) return 1;
    popup_rect(open_popup(), &r);
    if (contains(r, x, y)) return 1;
    popup_rect(hot_popup(), &r);
    return contains(r, x, y) ? 1 : 0;
}

void app_menu::get_open_rect(RECT* out) {
    POINT o{0, 0};
    get_origin(&o);
    *out = bar_count() ? RECT{o.x, o.y, o.x + MENU_ITEM_WIDTH * bar_count() + 2, o.y + MENU_ITEM_HEIGHT}
                       : RECT{0, 0, 0, 0};
    RECT r{};
    popup_rect(open_popup(), &r);
    unite(out, r);
    popup_rect(hot_popup(), &r);
    unite(out, r);
}

int app_menu::close(HWND window) {
    // The host's flag is cleared even when nothing is open here, so every path through close
    // leaves it at 0.
    app_get_host().set_menu_open(0);
    if (!open_id) return 0;
    RECT r{};
    // The area is worked out from open_id and hot1_id, so it must be taken before they are
    // cleared; afterwards it would cover the bar alone and the popups would stay on screen.
    get_open_rect(&r);
    invalidate(window, r);
    tracking = 0;
    open_id = hot1_id = hot2_id = 0;
    return 1;
}

// Pointer input

int app_menu::hover(HWND window, int x, int y) {
    int result = 0;
    RECT r{};
    // While a menu is open, only its own item and popups keep it open. After closing it the method
    // goes on to the bar items, so a pointer that went straight to another item opens that one in
    // the same call.
    if (open_id) {
        int index = -1;
        app_menu_item* open = find_item(open_id, &index);
        item_area(open, index, &r);
        if (!contains(r, x, y)) result = close(window);
    } else {
        full_area(&r);
        if (!contains(r, x, y)) return close(window);
    }
    for (int i = 0; i < bar_count(); ++i) {
        bar_item_rect(i, &r);
        if (!contains(r, x, y)) continue;
        app_menu_item* item = bar_item(i);
        if (!item->enabled) continue;
        // Opening returns at once. On the item already open the loop ends instead, and the popup
        // rows are tried.
        if (item->id != 0 && item->id != open_id) return open_bar_item(window, i, 0);
        break;
    }
    return hover_rows(window, x, y) || result ? 1 : 0;
}

int app_menu::hover_rows(HWND window, int x, int y) {
    int result = 0;
    RECT r{};
    if (app_menu_popup0* popup = open_popup()) {
        for (int k = 0; k < popup->row_count(); ++k) {
            app_menu_item* row = popup->row(k);
            row_rect(popup, k, &r);
            // A disabled row under the pointer is passed over and the present highlight stays.
            if (!row->enabled || !contains(r, x, y)) continue;
            if (row->id == 0) continue;
            // The pointer is still on the highlighted row, so the search goes on to its
            // second-level popup, which overlaps the end of that row. In the same strip any other
            // enabled row with an id wins over the second-level popup, because the first level is
            // tested first.
            if (row->id == hot1_id) break;
            // Changing hot1_id changes which second-level popup is shown, so the area is
            // invalidated before the change to wipe the old one and again after it to draw the new
            // one.
            if (hot1_id) {
                get_open_rect(&r);
                invalidate(window, r);
            }
            hot1_id = row->id;
            hot2_id = 0;
            get_open_rect(&r);
            invalidate(window, r);
            return 1;
        }
    }
    if (app_menu_popup1* sub = hot_popup()) {
        for (int k = 0; k < sub->row_count(); ++k) {
            app_menu_item* row = sub->row(k);
            row_rect(sub, k, &r);
            if (!row->enabled || !contains(r, x, y)) continue;
            if (row->id != 0 && row->id != hot2_id) {
                if (hot2_id) {
                    get_open_rect(&r);
                    invalidate(window, r);
                }
                hot2_id = row->id;
                get_open_rect(&r);
                invalidate(window, r);
                result = 1;
            }
            break;
        }
    }
    return result;
}

int app_menu::open_bar_item(HWND window, int index, int select_first_row) {
    app_menu_item* item = bar_item(index);
    if (!item) return 0;
    // The id is kept in a local because update_items and close run before it is used.
    const int id = item->id;
    update_items();
    // close clears the host's open flag, the highlights and, when a menu was open, tracking. The
    // flag and open_id are therefore set after it, and callers that want tracking set it again
    // once this method returns.
    close(window);
    item = bar_item(index);
    app_get_host().set_menu_open(1);
    open_id = id;
    if (select_first_row) {
        if (app_menu_popup0* popup = open_popup()) {
            // The loop stops at the first selectable row, so a disabled first row or a separator
            // is skipped. If there is none, the menu opens without a highlight.
            for (int k = 0; k < popup->row_count() && !hot1_id; ++k) {
                if (selectable(popup->row(k))) hot1_id = popup->row(k)->id;
            }
        }
    }
    RECT r{};
    get_open_rect(&r);
    invalidate(window, r);
    return 1;
}

int app_menu::on_mouse_move(HWND window, int x, int y) {
    if (!bar_count()) return 0;
    return hover(window, x, y);
}

int app_menu::on_tracked_move(HWND window, int x, int y) {
    // Needs a menu opened by a press or from the keyboard. Unlike hover, this path does not close
    // the menu when the pointer leaves it.
    if (!bar_count() || !tracking || !open_id) return 0;
    RECT r{};
    for (int i = 0; i < bar_count(); ++i) {
        bar_item_rect(i, &r);
        if (!contains(r, x, y)) continue;
        app_menu_item* item = bar_item(i);
        if (!item->enabled || item->id <= 0 || item->id == open_id) break;
        open_bar_item(window, i, 0);
        // open_bar_item went through close, which cleared tracking.
        tracking = 1;
        return 1;
    }
    return hover_rows(window, x, y);
}

int app_menu::on_mouse_down(HWND window, int x, int y) {
    if (!bar_count()) return 0;
    int result = 0;
    RECT r{};
    // A press on an enabled bar item starts tracking, unless a menu is already open with a
    // highlighted row; that press is judged as a choice below.
    if (!tracking && !(open_id && hot1_id)) {
        for (int i = 0; i < bar_count(); ++i) {
            bar_item_rect(i, &r);
            if (contains(r, x, y) && bar_item(i)->enabled) {
                tracking = 1;
                break;
            }
        }
    }
    if (tracking) {
        full_area(&r);
        if (!contains(r, x, y)) return close(window);
        // Brings the open menu and the highlights up to the pressed point before the choice below
        // reads them.
        result = hover(window, x, y);
    }
    int chosen = 0;
    int index = -1;
    app_menu_item* open = find_item(open_id, &index);
    bar_item_rect(index, &r);
    if (open && open->enabled && contains(r, x, y)) {
        // A bar item without a popup is a command itself; one with a popup only opens it.
        if (!open->popup) chosen = open->id;
    } else if (app_menu_popup0* popup = open_popup()) {
        app_menu_item* hot = hot1_id ? popup->find_item(hot1_id) : nullptr;
        if (hot && hot->enabled) {
            // hot was found among this popup's rows, so the search ends without a test against
            // row_count.
            int row_index = 0;
            while (popup->row(row_index) != hot) ++row_index;
            row_rect(popup, row_index, &r);
            if (contains(r, x, y)) {
                // A row that leads to a second-level popup is not a command, so pressing it
                // chooses nothing.
                if (!hot->popup) chosen = hot1_id;
            } else if (app_menu_popup1* sub = hot_popup()) {
                app_menu_item* row2 = hot2_id ? sub->find_item(hot2_id) : nullptr;
                for (int k = 0; row2 && k < sub->row_count(); ++k) {
                    if (sub->row(k) != row2) continue;
                    row_rect(sub, k, &r);
                    if (row2->enabled && contains(r, x, y)) chosen = hot2_id;
                }
            }
        }
    }
    // Without tracking, any press closes the open menu, whether it chose something or not. While
    // tracking, a press that chose nothing leaves the menu open. Either way the menu is closed
    // before the command runs, and chosen outlives the ids that close clears.
    if (!tracking) {
        if (close(window)) result = 1;
        if (chosen > 0) run_command(window, chosen);
    } else if (chosen > 0) {
        close(window);
        run_command(window, chosen);
        result = 1;
    }
    return result;
}

// Keys

int app_menu::on_access_key(HWND window, int virtual_key) {
    if (!alt_action_held() || virtual_key <= 0 || virtual_key > 0xFF) return 0;
    for (int i = 0; i < bar_count(); ++i) {
        app_menu_item* item = bar_item(i);
        if (item->key && item->key == virtual_key && item->enabled && item->id > 0) {
            // The last argument highlights the first selectable row, so the arrow keys and Enter
            // have somewhere to start.
            open_bar_item(window, i, 1);
            // Opened from the keyboard the menu stays open as after a click, whatever the pointer
            // does, until a key or a press closes it.
            tracking = 1;
            return 1;
        }
    }
    return 0;
}

// Arrows, Enter and Escape while a popup is open: Up and Down walk the rows of the innermost
// open level, Right enters a row's second-level popup or moves to the next menu, Left leaves the
// second level or moves to the previous menu, Enter chooses the highlighted row.
int app_menu::on_navigation_key(HWND window, int virtual_key) {
    app_menu_popup0* popup = open_popup();
    if (!popup) return 0;
    // Escape is not handled here: the 0 returned for it lets on_key go on and close the menu.
    if (virtual_key != VK_UP && virtual_key != VK_DOWN && virtual_key != VK_LEFT && virtual_key != VK_RIGHT &&
        virtual_key != VK_RETURN)
        return 0;
    app_menu_popup1* sub = hot_popup();
    // The keys act on the second level only once one of its rows is highlighted; a second-level
    // popup that is merely shown leaves them on the first level.
    const bool second = sub && hot2_id;
    app_menu_popup* level = second ? static_cast<app_menu_popup*>(sub) : popup;
    int32_t* hot = second ? &hot2_id : &hot1_id;
    RECT r{};
    auto repaint = [&] {
        get_open_rect(&r);
        invalidate(window, r);
    };
    // Fails when the highlighted row has no popup, the popup has no selectable row or the keys are
    // already in it. Right then moves on to the next menu.
    auto enter_sub = [&]() -> bool {
        app_menu_popup1* s = hot_popup();
        if (!s || second) return false;
        for (int k = 0; k < s->row_count(); ++k) {
            if (selectable(s->row(k))) {
                hot2_id = s->row(k)->id;
                repaint();
                return true;
            }
        }
        return false;
    };
    auto next_menu = [&](int step) {
        int index = -1;
        find_item(open_id, &index);
        for (int n = 1; n < bar_count(); ++n) {
            // % can be negative in C++, so the count is added and the remainder taken again: from
            // item 0 of 5, one step left gives -1, then 4. n stops short of bar_count, so the
            // current menu is not reopened.
            const int i = ((index + step * n) % bar_count() + bar_count()) % bar_count();
            app_menu_item* item = bar_item(i);
            if (item->enabled && item->id > 0 && item->popup) {
                repaint();
                open_bar_item(window, i, 1);
                tracking = 1;
                return;
            }
        }
    };
    switch (virtual_key) {
    case VK_UP:
    case VK_DOWN: {
        const int count = level->row_count();
        int at = -1;
        for (int k = 0; k < count; ++k) {
            if (level->row(k)->id == *hot) at = k;
        }
        const int step = virtual_key == VK_DOWN ? 1 : -1;
        for (int n = 1; n <= count; ++n) {
            // The added multiple of count keeps the sum from going negative. In a popup of 4 rows,
            // Up from row 0 gives 0 - 1 + 8 = 7, so row 3. With no highlight at is -1: Down starts
            // at row 0, and Up counts from 0 to reach the last row.
            const int k = ((at < 0 && step < 0 ? 0 : at) + step * n + count * (n + 1)) % count;
            if (selectable(level->row(k))) {
                repaint();
                *hot = level->row(k)->id;
                // The highlight inside the previous row's popup must not carry over to the new
                // row's.
                if (!second) hot2_id = 0;
                repaint();
                break;
            }
        }
        return 1;
    }
    case VK_RIGHT:
        // From inside the second level enter_sub fails, so Right goes to the next menu.
        if (!enter_sub()) next_menu(1);
        return 1;
    case VK_LEFT:
        if (second) {
            repaint();
            hot2_id = 0;
            repaint();
        } else {
            next_menu(-1);
        }
        return 1;
    default: {
        app_menu_item* row = *hot ? level->find_item(*hot) : nullptr;
        // Enter is used up even with nothing to choose, so the menu stays open and the key is not
        // tried as a shortcut.
        if (!selectable(row)) return 1;
        if (row->popup) {
            enter_sub();
            return 1;
        }
        // The id is copied before close, and the command runs with the menu already shut.
        const int id = row->id;
        close(window);
        run_command(window, id);
        return 1;
    }
    }
}

// The order decides who gets a key: access keys first, then navigation in an open popup. Any other
// key closes the menu and, except for Escape, is then tried as a shortcut.
int app_menu::on_key(HWND window, int virtual_key) {
    if (!bar_count()) return 0;
    if (on_access_key(window, virtual_key)) return 1;
    if (on_navigation_key(window, virtual_key)) return 1;
    const int closed = close(window);
    if (virtual_key == VK_ESCAPE) return closed;
    // Runs before the search because query_item skips disabled rows.
    update_items();
    app_menu_request request{};
    request.type = MENU_FIND_SHORTCUT;
    request.key = static_cast<uint16_t>(virtual_key);
    if (query_item(&request)) {
        run_command(window, request.id);
        return 1;
    }
    // A key that matched no shortcut still counts as handled when it closed a menu.
    return closed;
}

// Writes a label such as "Ctrl+S" for Ctrl with the S key. out is left empty for key 0 and for a
// key without a readable name, even when a modifier is given.
void menu_shortcut_text(uint16_t key, uint16_t modifier, char* out, size_t size) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!key) return;
    char text[32] = {};
    size_t n = 0;
    if (modifier == VK_CONTROL) {
        std::memcpy(text, "Ctrl+", 5);
        n = 5;
    } else if (modifier == VK_SHIFT) {
        std::memcpy(text, "Shift+", 6);
        n = 6;
    }
    // F1 (0x70) and Delete (0x2E) lie inside the printable range tested last, so they must come
    // first; otherwise they would show as "p" and ".".
    if (key == VK_F1) {
        std::memcpy(text + n, "F1", 2);
    } else if (key == VK_DELETE) {
        std::memcpy(text + n, "Del", 3);
    } else if (key >= 0x20 && key < 0x7F) {
        // Virtual key codes of letters and digits equal their ASCII codes. The zeroed buffer
        // supplies the terminator.
        text[n] = static_cast<char>(key);
    } else {
        return; // no readable name
    }
    utf8_copy_bounded(out, text, size);
}
