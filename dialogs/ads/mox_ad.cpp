// The ad panel: reads the entries of the ad list once, then shows one item at a time, each for
// its display time, animating it meanwhile; its close button closes it through the popup
// buttons.
#include "dialogs/ads/mox_ad.h"

#include "dialogs/ads/ad_entry.h"
#include "dialogs/ads/ad_items.h"
#include "framework/app_list.h"
#include "framework/system/app_system.h"
#include "framework/widgets/app_common.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/json_text.h"
#include "platform/system/win_time.h"
#include "program/constants.h"
#include "program/records/ad_fetch_state.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"
#include "xml/app_xmlobj.h"

#include <cstdlib>
#include <new>

namespace {

constexpr int design_w = 1024, design_h = 768;

// Mouse points are brought into body coordinates by subtracting this corner, and places in the
// body are brought to the window by adding it. Without a window the corner is 0, 0.
POINT body_origin(const app_win* window) {
    RECT r{0, 0, 0, 0};
    if (window) window->offset_to_body(&r);
    return POINT{r.left, r.top};
}

} // namespace

mox_ad::mox_ad() = default;

mox_ad::~mox_ad() {
    release();
    release_children();
}

int mox_ad::is_enabled() { return 1; }

// Serves both the destructor and a repeated create, so each pointer is set to null after its
// delete. Clearing initialised and setting paused keeps the timer from touching the panel until it
// is built again.
void mox_ad::release() {
    drop_item();
    delete exit_button;
    exit_button = nullptr;
    delete entries;
    entries = nullptr;
    delete pictures;
    pictures = nullptr;
    initialised = 0;
    paused = 1;
    current_index = entry_count = 0;
}

void mox_ad::drop_item() {
    delete current_item;
    current_item = nullptr;
    entry_start = last_animation = 0;
    current_total = current_act = 0;
}

// Prepares the list without showing anything: the first item is made by restart, which also ends
// the pause.
int mox_ad::create(app_win*, app_win_body* body) {
    release();
    exit_button = new (std::nothrow) app_common_button_simple(body);
    entries = new (std::nothrow) app_queue(sizeof(ad_entry));
    pictures = new (std::nothrow) ad_picture_cache;
    // After a failure here initialised is still 0, so the timer does nothing, and the parts that
    // were made stay until the next release.
    if (!exit_button || !entries || !pictures || !exit_button->load_bitmap(3, "Rwin\\ad\\exit.jpg", 0, 153, 10))
        return 0;
    ad_entry entry;
    // On a display below the design size the notice goes in front of the list. It is built by
    // hand, without read or validate, keeps the default 5000 ms, and leaves the list after its
    // first turn.
    if (!display_is_capable(design_w, design_h)) {
        entry.clear();
        copy_bounded(entry.kind, sizeof entry.kind, "screen");
        entry.repeat = 0;
        entries->append_copy(&entry);
    }
    // The list is the download's only once it reported done.
    const app_xmlobj* list = g_ad_fetch.done ? g_ad_fetch.ad_list : nullptr;
    // The buffer starts empty so that without a list the count reads as 0.
    char number[32] = {};
    if (list) list->get_value("info", "num", number, sizeof number);
    long count = std::strtol(number, nullptr, 10);
    if (count > AD_LIST_MAX_ENTRIES) count = AD_LIST_MAX_ENTRIES;
    for (int i = 0; i < count; ++i) {
        // The first section that cannot be used ends the list: with ad0 and ad1 valid and ad2
        // without a kind, ad3 is not looked at.
        if (!entry.read(list, i)) break;
        if (!entries->append_copy(&entry)) break;
    }
    // The count comes from the queue rather than from the list's number, since the notice may have
    // been added and reading may have stopped early.
    entry_count = entries->count();
    initialised = 1;
    paused = 1;
    return 1;
}

// With an empty list this leaves the panel without an item, which is how the last one-shot entry
// disappears.
void mox_ad::load_current() {
    drop_item();
    if (!entries || entry_count < 1) return;
    const auto* entry = static_cast<const ad_entry*>(entries->get_at(current_index));
    if (!entry) return;
    current_item = make_ad_item(entry->kind);
    if (current_item) current_item->setup(this, *entry, win);
    // The clock starts after setup, so that the time spent decoding a picture is not taken from
    // its display time. It starts even when no item could be made, and the panel then moves on
    // after the entry's usual time.
    entry_start = last_animation = GetTickCount();
    current_total = entry->t_total;
    current_act = entry->t_act;
}

void mox_ad::restart() {
    drop_item();
    current_index = 0;
    load_current();
    paused = 0;
}

// Answers 1 when the entry at current_index is another one, or the list has become empty, and the
// caller must load again; 0 leaves the present item as it is.
int mox_ad::advance() {
    if (!entries || entry_count < 1) return 0;
    const auto* entry = static_cast<const ad_entry*>(entries->get_at(current_index));
    if (entry && !entry->repeat) {
        // A one-shot entry leaves the list; the next one slides into its place.
        entries->remove_at(current_index);
        // Removing entry 0 of 3 leaves the index at 0, now the former second entry; removing entry
        // 2 of 3 leaves two, and the index is drawn back to 1.
        entry_count = entries->count();
        if (entry_count < 1)
            current_index = 0;
        else if (current_index > entry_count - 1)
            current_index = entry_count - 1;
        return 1;
    }
    // A lone repeating entry is not loaded again, so its scrolling or animation runs on instead of
    // starting over each time its display time is up.
    if (entry_count == 1) {
        current_index = 0;
        return 0;
    }
    current_index = current_index + 1 >= entry_count ? 0 : current_index + 1;
    return 1;
}

// The button is asked first, with the point as it comes; the item gets the point in body
// coordinates, and its anchor is moved back to the window's.
int mox_ad::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win* window) {
    if (exit_button && exit_button->hit_test(px, py)) {
        RECT r;
        exit_button->get_rect(&r);
        if (hint_x) *hint_x = (r.left + r.right) / 2;
        if (hint_y) *hint_y = r.bottom + 2;
        if (key) copy_bounded(key, HINT_TEXT_SIZE, "win_button_hide");
        if (greyed) *greyed = 0;
        return 1;
    }
    if (!current_item || !current_item->loaded || !current_item->tip[0]) return 0;
    const POINT o = body_origin(window);
    int x = 0, y = 0;
    // The item writes its tip style through greyed: 10 for an item's own text, where the button's
    // named hint gives 0.
    if (!current_item->tooltip(px - o.x, py - o.y, &x, &y, key, greyed)) return 0;
    if (hint_x) *hint_x = x + o.x;
    if (hint_y) *hint_y = y + o.y;
    return 1;
}

// The close button is merely pressed here and acts on release, whereas an item's link opens on the
// press itself.
int mox_ad::on_mouse_down(HWND, int px, int py, app_win* window) {
    if (exit_button && exit_button->state == 0 && exit_button->hit_test(px, py)) {
        exit_button->state = 1;
        exit_button->frame = 1;
        if (window && window->body) window->body->invalidate();
        return 1;
    }
    if (current_item && current_item->loaded) {
        const POINT o = body_origin(window);
        if (current_item->click(px - o.x, py - o.y)) {
            if (window && window->body) window->body->invalidate();
            return 1;
        }
    }
    return 0;
}

int mox_ad::on_mouse_up(HWND hwnd, int, int, app_win* window) {
    // State 1 is set by a press on the button, so a release that began elsewhere is not taken.
    // Where the pointer is at the release does not matter.
    if (!exit_button || exit_button->state != 1) return 0;
    // The button is put back before the popup closes, so it is not left drawn as pressed.
    exit_button->state = 0;
    exit_button->frame = 0;
    if (window && window->body) window->body->invalidate();
    close_ad_popup(hwnd);
    return 1;
}

int mox_ad::on_timer(HWND, UINT_PTR timer_id, app_win* window) {
    if (!initialised || paused || timer_id != TIMER_UI || !ui_is_idle()) return 0;
    // Time goes on while the body is not open: an entry whose display time ran out meanwhile is
    // changed at the first tick after it opens.
    if (!window || !window->body || window->body->state != BODY_STATE_OPEN) return 0;
    // With a start of 0xFFFFFF00 and a present count of 0x00000100, the unsigned difference is
    // 0x200, or 512 ms.
    const DWORD now = GetTickCount();
    // Differences of the tick count, so that its wrap-around does not cut an entry short.
    if (now - entry_start > static_cast<DWORD>(current_total) && advance()) {
        // Loading restarts both the display and the animation clock, so a new item gets its full
        // times. When advance answers 0, control falls through to the animation step below.
        load_current();
        window->body->invalidate();
        return 1;
    }
    if (current_item && now - last_animation > static_cast<DWORD>(current_act)) {
        // The step's time is noted even when the item has nothing to animate, so such an item is
        // asked once per interval and not on every tick.
        last_animation = now;
        if (current_item->animate()) {
            window->body->invalidate();
            return 1;
        }
    }
    return 0;
}

void mox_ad::paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    // The button is drawn before the item is looked at, so the panel can be closed even when it
    // has nothing to show.
    if (exit_button) exit_button->draw(window_dc, clip, target, exit_button->frame);
    if (!current_item || !current_item->loaded) return;
    const POINT o = body_origin(window);
    // The title is drawn here for all kinds, and the DC's font, colour and mode are put back
    // before the item paints its own part.
    RECT title{AD_TITLE_RECT.left + o.x, AD_TITLE_RECT.top + o.y, AD_TITLE_RECT.right + o.x, AD_TITLE_RECT.bottom + o.y};
    HFONT font = ad_font();
    HGDIOBJ old_font = font ? SelectObject(target, font) : nullptr;
    const COLORREF old_colour = SetTextColor(target, AD_TITLE_COLOUR);
    const int old_mode = SetBkMode(target, TRANSPARENT);
    DrawTextA(target, current_item->title, -1, &title, DT_NOPREFIX);
    SetBkMode(target, old_mode);
    SetTextColor(target, old_colour);
    if (old_font) SelectObject(target, old_font);
    current_item->paint(target, window_dc, clip, o);
}

std::string ad_panel_state_json() {
    mox_ad* ad = get_ad_panel();
    if (!ad || !g_core.win_manager) return "null";
    std::string j = "{\"enabled\": " + std::to_string(g_core.win_manager->is_enabled(PANEL_AD)) +
                    ", \"initialised\": " + std::to_string(ad->initialised) +
                    ", \"paused\": " + std::to_string(ad->paused) +
                    ", \"current\": " + std::to_string(ad->current_index) +
                    ", \"picture_decodes\": " + std::to_string(ad->pictures ? ad->pictures->decodes() : 0) +
                    ", \"entries\": [";
    // The queue is tested in the loop because it is null once the panel has been released; the
    // list then comes out empty.
    for (int i = 0; ad->entries && i < ad->entry_count; ++i) {
        const auto* e = static_cast<const ad_entry*>(ad->entries->get_at(i));
        if (!e) continue;
        j += std::string(i ? ", " : "") + "{\"kind\": " + json_text(e->kind) + ", \"title\": " + json_text(e->title) +
             ", \"url\": " + json_text(e->url) + ", \"img\": " + json_text(e->img) + ", \"tip\": " + json_text(e->tip) +
             ", \"repeat\": " + std::to_string(e->repeat) + ", \"t_total\": " + std::to_string(e->t_total) +
             ", \"t_act\": " + std::to_string(e->t_act) + ", \"frame\": " + std::to_string(e->frame) + "}";
    }
    j += "], \"item\": ";
    const mox_ad_one* item = ad->current_item;
    if (!item) return j + "null}";
    j += "{\"kind\": " + json_text(item->kind) + ", \"title\": " + json_text(item->title) +
         ", \"loaded\": " + std::to_string(item->loaded) + ", \"ready\": " + std::to_string(item->ready);
    // The text kind derives from the notice, so this cast reports the words of both. The scrolling
    // line does not, and is described by its offset and phase instead.
    if (const auto* notice = dynamic_cast<const mox_ad_screen*>(item)) j += ", \"text\": " + json_text(notice->text);
    // An item whose picture could not be decoded still appears here, with 0 frames and 0 for
    // masked.
    if (const auto* picture = dynamic_cast<const mox_ad_img*>(item))
        j += ", \"frame\": " + std::to_string(picture->current_frame) +
             ", \"frames\": " + std::to_string(picture->frame_count()) +
             ", \"masked\": " + std::to_string(picture->picture && picture->picture->mask_strip ? 1 : 0);
    if (const auto* line = dynamic_cast<const mox_ad_texthor*>(item))
        j += ", \"offset\": " + std::to_string(line->offset) + ", \"text_width\": " + std::to_string(line->text_width) +
             ", \"phase\": " + std::to_string(line->colour_phase);
    return j + "}}";
}
