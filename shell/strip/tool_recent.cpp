// The recent-tools strip of the tool strip.
#include "shell/strip/tool_recent.h"

#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "framework/widgets/g_common_button.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "shell/core/core_startup.h"
#include "shell/services/services_panels.h"
#include "shell/startup/env_init.h"
#include "shell/strip/tool_buttons.h"

#include <cstring>
#include <new>

namespace {

// Slot i shows entries[i], so each change to the order of entries must be followed by
// place_buttons().
constexpr POINT slot_places[mox_tool_recent::slots] = {{429, 7}, {456, 7}, {483, 7}};
// Relative to the owner body, like the slot places. It has to enclose all three slots, because
// paint() draws nothing when the clip misses it.
constexpr RECT strip_rect{425, 6, 506, 26};
constexpr int library_special_item = 11; // the first three library groups' own-items page

} // namespace

mox_tool_recent::mox_tool_recent() = default;
mox_tool_recent::~mox_tool_recent() { clear(); }

// The entries own their buttons; created and owner are left as they are.
void mox_tool_recent::clear() {
    for (entry& e : entries) {
        delete e.button;
        e = entry{};
    }
    count = 0;
}

// Can be called again: the old list is dropped first. Buttons are not built here but in add(), one
// per new entry.
int mox_tool_recent::create(app_win_body* owner_body) {
    clear();
    owner = owner_body;
    created = 1;
    return 1;
}

// Painting tool group 2, item 5 gives "p0205". Library names leave the item out: group 1 gives
// "l0100" for item 11 and "l0101" for any other, while group 5 gives "l0501" even for item 11.
void mox_tool_recent::icon_name(int kind, int group, int item, char* out) {
    char text[32];
    if (kind == 0)
        format_bounded(text, sizeof text, "p%02d%02d", {group, item});
    else if (kind == 1)
        format_bounded(text, sizeof text, "d%02d%02d", {group, item});
    else if (group >= 0 && group <= 2 && item == library_special_item)
        format_bounded(text, sizeof text, "l%02d00", {group});
    else
        format_bounded(text, sizeof text, "l%02d01", {group});
    format_bounded(out, 64, "Renum\\recent\\%s.jpg", {text});
}

void mox_tool_recent::place_buttons() {
    for (int i = 0; i < count; ++i)
        if (entries[i].button) {
            entries[i].button->x = slot_places[i].x;
            entries[i].button->y = slot_places[i].y;
        }
}

void mox_tool_recent::add(int kind, int group, int item, const char* caption_key) {
    if (!created) return;
    for (int j = 0; j < count; ++j) {
        const entry& e = entries[j];
        // The caption key takes no part in the match, and a known entry keeps the one it has.
        if (e.kind != kind || e.group != group || e.item != item) continue;
        if (j == 0) return;
        // The shift overwrites entries[j], so it is saved first. With j = 2, A B C becomes A A B,
        // then C A B. The button pointer travels with its entry, so nothing is rebuilt.
        const entry moved = e;
        for (int k = j; k > 0; --k) entries[k] = entries[k - 1];
        entries[0] = moved;
        place_buttons();
        return;
    }
    if (count == slots) {
        // Must come before the shift, which overwrites the last pointer and would leak its button.
        delete entries[slots - 1].button;
        entries[slots - 1].button = nullptr;
    } else {
        ++count;
    }
    for (int k = count - 1; k > 0; --k) entries[k] = entries[k - 1];
    entry& fresh = entries[0];
    // After the shift entries[0] and entries[1] hold the same button pointer; clearing the first
    // without a delete leaves the second as sole owner.
    fresh = entry{};
    fresh.kind = kind;
    fresh.group = group;
    fresh.item = item;
    copy_bounded(fresh.caption_key, sizeof fresh.caption_key, caption_key ? caption_key : "");
    char name[64];
    icon_name(kind, group, item, name);
    // An entry whose icon is missing keeps its place without a button.
    fresh.button = new (std::nothrow) g_common_button_recent;
    if (fresh.button) {
        fresh.button->owner = owner;
        if (!fresh.button->build(name, slot_places[0].x, slot_places[0].y)) {
            delete fresh.button;
            fresh.button = nullptr;
        }
    }
    place_buttons();
    refresh();
}

// Also lifts a pressed button, which on_release() relies on.
void mox_tool_recent::refresh() {
    for (int i = 0; i < count; ++i) {
        entry& e = entries[i];
        if (!e.button) continue;
        strip_button_set(e.button,
                         toollist_item_disabled(e.kind, e.group, e.item) ? STRIP_BUTTON_OFF : STRIP_BUTTON_REST);
    }
}

int mox_tool_recent::hint_hit_test(int x, int y, char* text, int* hint_x, int* hint_y, int* flags) {
    if (!created) return 0;
    for (int i = 0; i < count; ++i) {
        const entry& e = entries[i];
        if (!e.button || !e.button->hit_test(x, y)) continue;
        char caption[128];
        // A missing or empty caption ends the search with no hint, leaving the outputs unwritten.
        if (!board_text(caption, e.caption_key) || !caption[0]) return 0;
        copy_bounded(text, 64, caption);
        strip_button_hint_point(e.button, hint_x, hint_y);
        if (flags) *flags = e.button->state == STRIP_BUTTON_OFF ? 11 : 10;
        return 1;
    }
    return 0;
}

int mox_tool_recent::on_press(HWND window, int x, int y) {
    if (!created) return 0;
    for (int i = 0; i < count; ++i) {
        g_common_button_recent* b = entries[i].button;
        // Greyed buttons ignore the press.
        if (!b || b->state != STRIP_BUTTON_REST || !b->hit_test(x, y)) continue;
        strip_button_set(b, STRIP_BUTTON_DOWN);
        RECT r;
        b->get_rect(&r);
        if (window) InvalidateRect(window, &r, FALSE);
        return 1;
    }
    return 0;
}

int mox_tool_recent::on_release(HWND window) {
    if (!created) return 0;
    for (int i = 0; i < count; ++i) {
        // Works on a copy, so kind, group and item stay valid even if opening the page reorders
        // the entries.
        const entry e = entries[i];
        // The pressed button is found by its state, not by the pointer's position.
        if (!e.button || e.button->state != STRIP_BUTTON_DOWN) continue;
        refresh();
        if (mox_board* board = get_board_panel(); board && board->active) board->select_tab(e.kind, e.group, e.item);
        if (window) InvalidateRect(window, nullptr, FALSE);
        return 1;
    }
    return 0;
}

// With the owner's corner at (100, 50) the result is 525, 56, 606, 76.
void mox_tool_recent::get_rect(RECT* out) const {
    RECT corner;
    get_owner_body_rect(&corner, owner);
    *out = RECT{strip_rect.left + corner.left, strip_rect.top + corner.top, strip_rect.right + corner.left,
                strip_rect.bottom + corner.top};
}

void mox_tool_recent::paint(HDC reference, const RECT& clip, HDC target) const {
    if (!created) return;
    RECT r, meet;
    get_rect(&r);
    if (!IntersectRect(&meet, &r, &clip)) return;
    for (int i = 0; i < count; ++i)
        if (const g_common_button_recent* b = entries[i].button) b->draw(reference, clip, target, b->frame);
}
