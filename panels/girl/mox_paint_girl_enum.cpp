/*
 * Lets the user pick a character from a paged list and stamp it along a mouse stroke. A press
 * loads the set, pushes one undo step and stamps; moves add further stamps at a distance that
 * depends on the character's size. Actions with one frame go straight into the layer, while longer
 * ones run as animations over the canvas and are stamped when they finish. After the button is
 * released, the timer plays out what is left. A change of document or layer drops the running
 * animations.
 */
#include "panels/girl/mox_paint_girl_enum.h"

#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "framework/g_common_index.h"
#include "framework/widgets/app_common.h"
#include "library_formats/girl_instance.h"
#include "panels/family/panel_helpers.h"
#include "panels/girl/girl_stamp.h"
#include "panels/pen/pen_page_common.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/win_time.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <cmath>
#include <new>

namespace {

// The list page and the chosen character of each item, kept while the program runs.
struct stamp_item_memory_row {
    int32_t initialised;
    int32_t first_visible;
    int32_t selected;
};
stamp_item_memory_row stamp_item_memory[3] = {};

constexpr int scan_limit = 100;
constexpr int page_size = 6;

// Null for an item outside the table, which makes build fail and release skip the save.
stamp_item_memory_row* memory_of(int item) { return item >= 0 && item < 3 ? &stamp_item_memory[item] : nullptr; }

} // namespace

mox_paint_girl_enum::mox_paint_girl_enum(int item, mox_fun_class* group) : mox_enum_class(item, group) {}

mox_paint_girl_enum::~mox_paint_girl_enum() { release(); }

// Returns the page to its unbuilt state; build, reset_defaults and the destructor all start with
// it.
void mox_paint_girl_enum::release() {
    // The list position has to be read before the list is deleted. A page whose build failed
    // leaves the remembered row alone.
    if (built && list && list->index)
        if (stamp_item_memory_row* row = memory_of(item_index)) {
            row->first_visible = list->index->current;
            row->selected = selected_entry;
        }
    for (HBITMAP& b : thumbnails) {
        if (b) DeleteObject(b);
        b = nullptr;
    }
    delete list;
    list = nullptr;
    drop_animations();
    girl_set_free(set);
    set = nullptr;
    built = 0;
    thumb_width = thumb_height = 0;
    stroke_state = idle;
    last_tick = GetTickCount();
    last_x = last_y = -1;
}

int mox_paint_girl_enum::build(app_win_body* body) {
    release();
    stamp_item_memory_row* row = memory_of(item_index);
    if (!row) return 0;
    if (!row->initialised) *row = {1, 0, 0};
    if (!background || !background->load("blank")) return 0;
    list = new (std::nothrow) mox_enum_page(this);
    if (!list) return 0;
    char folder[64];
    std::snprintf(folder, sizeof folder, "Ggirl\\%d", item_index);
    if (!list->create(row->first_visible, scan_limit, page_size, folder, "", "i.jpg", 2, 0, body)) return 0;
    const int count = entry_count();
    // Keeps the remembered choice inside the list as it is now: with 5 entries a stored 7 becomes
    // 4, and an empty list gives 0.
    selected_entry = count <= 1 ? 0 : (row->selected < 0 ? 0 : row->selected >= count ? count - 1 : row->selected);
    built = 1;
    load_thumbnails();
    return 1;
}

void mox_paint_girl_enum::reset_defaults(app_win_body* body) {
    // release saves the current choice into the row, so the row is reset only after it.
    release();
    if (stamp_item_memory_row* row = memory_of(item_index)) *row = {1, 0, 0};
    build(body);
}

int mox_paint_girl_enum::entry_count() const { return list && list->index ? list->index->count : 0; }

// Turns the position in the list into the number the index found there, which need not be the
// same. -1 means that nothing can be chosen.
int mox_paint_girl_enum::selected_number() const {
    if (selected_entry < 0 || selected_entry >= entry_count()) return -1;
    return list->index->found[selected_entry];
}

// Runs again after each page turn, so the old bitmaps are deleted first.
void mox_paint_girl_enum::load_thumbnails() {
    for (HBITMAP& b : thumbnails) {
        if (b) DeleteObject(b);
        b = nullptr;
    }
    thumb_width = thumb_height = 0;
    if (!list || !list->index) return;
    for (int i = 0; i < list->visible_count(); i++) {
        char name[g_common_index::text_size];
        list->index->name_of(list->entry_number(i), name, sizeof name);
        thumbnails[i] = load_image_hbitmap(name, 0);
        BITMAP facts{};
        // The first thumbnail that loads sets the size used for all slots.
        if (thumbnails[i] && !thumb_width && GetObjectA(thumbnails[i], sizeof facts, &facts)) {
            thumb_width = facts.bmWidth;
            thumb_height = facts.bmHeight;
        }
    }
}

// Loads the set at the first press and keeps it until another character is picked or the page is
// released.
bool mox_paint_girl_enum::load_set() {
    if (set) return true;
    const int number = selected_number();
    if (number < 0) return false;
    drop_animations();
    set = girl_set_load(item_index, number, 0);
    return set != nullptr;
}

void mox_paint_girl_enum::drop_animations() {
    girl_instance_list_free(animations);
    animations = nullptr;
}

// Stamps the set's current action at a point in area coordinates and moves on to the next action.
// *out gets the screen rect to repaint and stays empty when there is nothing to stamp.
void mox_paint_girl_enum::stamp_at(LONG x, LONG y, RECT* out) {
    if (out) *out = RECT{0, 0, 0, 0};
    mox_file* doc = pen_page_document();
    if (!set || !doc || set->action_count < 1) return;
    const int action = set->current_action;
    // An action number out of range is put back to 0, and this call stamps nothing.
    if (action < 0 || action >= set->action_count) {
        set->current_action = 0;
        return;
    }
    // An action with several frames only starts here; animate puts it into the layer once it has
    // finished.
    if (set->frame_counts[action] > 1) {
        animations = girl_instance_list_append(animations, girl_instance_new(set, x, y));
    } else {
        RECT painted;
        if (girl_stamp_frame(y, set, doc->current_layer_bitmap(), x, action, 0, doc->selection(), g_params.opacity,
                             &painted, doc->view)) {
            doc->data->mark_dirty_rect(&painted, true);
            pen_page_stroke_done();
        }
    }
    if (out) {
        // Uses frame 0 in both cases, so a newly started animation gets its first repaint too.
        girl_frame_rect(set, action, x, y, 0, out);
        doc->rect_to_screen(out);
    }
    // With three actions the stamps go 0, 1, 2, 0.
    set->current_action = action + 1 < set->action_count ? action + 1 : 0;
}

// Moves the animations one tick on and stamps the finished ones. Returns 1 when something changed
// on the canvas or the whole list has ended.
int mox_paint_girl_enum::animate(HWND hwnd) {
    if (!animations) return 0;
    mox_file* doc = pen_page_document();
    int changed = 0;
    RECT r;
    // The tick comes before the stamping, so an instance that finishes now can be stamped in this
    // same call.
    if (girl_instance_list_tick(animations, &r, set) && r.right > r.left) {
        if (doc) doc->rect_to_screen(&r);
        invalidate_canvas_rect(hwnd, &r);
        changed = 1;
    }
    if (doc && girl_instance_list_stamp(set, doc->selection(), animations, doc->current_layer_bitmap(),
                                        g_params.opacity, &r, doc->view)) {
        doc->data->mark_dirty_rect(&r, true);
        pen_page_stroke_done();
        // The stamped rect is in document coordinates, unlike the tick's rect above, so it needs
        // the other conversion.
        doc->doc_rect_to_screen(&r);
        invalidate_canvas_rect(hwnd, &r);
        changed = 1;
    }
    if (girl_instance_list_finished(animations)) {
        drop_animations();
        invalidate_document();
        stroke_state = idle;
        return 1;
    }
    return changed;
}

// Runs the animations to their end at once, without waiting for the timer, so their stamps are in
// the layer before the undo acts. Returns 1 when there was something to finish.
int mox_paint_girl_enum::finish_before_undo() {
    if (!built || !animations) return 0;
    // Every tick moves each running instance on, so they all finish within the longest one's
    // frames times its delay; the bound only guards against a broken set.
    constexpr int most_ticks = 1 << 20;
    for (int tick = 0; animations && tick < most_ticks; tick++) animate(g_env.main_hwnd);
    // What still runs after the last allowed tick is dropped without being stamped.
    if (animations) {
        drop_animations();
        stroke_state = idle;
    }
    return 1;
}

int mox_paint_girl_enum::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !pen_page_press_allowed(x, y)) return 0;
    mox_file* doc = pen_page_document();
    if (stroke_state == idle) {
        // A character whose set cannot be loaded stamps nothing: the press pushes no undo step
        // (which would clear the redo steps and push real ones out of the ring) and starts no
        // stroke.
        if (!load_set()) return 0;
        last_tick = GetTickCount();
        // Pushed before the first stamp, so the step holds the layer as it was. Stamps made later
        // in the stroke push none of their own.
        doc->push_undo(UNDO_CURRENT_LAYER);
        stroke_state = stamping;
        last_x = doc->screen_to_area_x(x, y);
        last_y = doc->screen_to_area_y(x, y);
        RECT r;
        stamp_at(last_x, last_y, &r);
        invalidate_canvas_rect(hwnd, &r);
        return 1;
    }
    if (stroke_state == playing_out) {
        // The stroke goes on while its animations play: no new undo step.
        last_tick = GetTickCount();
        stroke_state = stamping;
        last_x = doc->screen_to_area_x(x, y);
        last_y = doc->screen_to_area_y(x, y);
        stamp_at(last_x, last_y, nullptr);
    }
    return 0;
}

int mox_paint_girl_enum::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || stroke_state != stamping || !set || !pen_page_press_allowed(x, y)) return 0;
    mox_file* doc = pen_page_document();
    const DWORD now = GetTickCount();
    // Limits the animation and the new stamps alike, however fast the mouse messages come in.
    if (!girl_step_due(now, last_tick)) return 0;
    last_tick = now;
    int changed = animate(hwnd);
    // Stamps lie at least a third of the larger side apart: a 90 by 150 character gives 50, so a
    // move of 30 across and 40 down is just enough.
    const LONG step = (set->max_width > set->max_height ? set->max_width : set->max_height) / 3;
    LONG sx = last_x, sy = last_y;
    // The last point is kept in area coordinates and has to be converted before it is compared
    // with the mouse position.
    canvas_area_to_screen(&sx, &sy);
    const double distance = std::hypot(double(x - sx), double(y - sy));
    if (distance < double(step)) return changed;
    last_x = doc->screen_to_area_x(x, y);
    last_y = doc->screen_to_area_y(x, y);
    RECT r;
    stamp_at(last_x, last_y, &r);
    invalidate_canvas_rect(hwnd, &r);
    return 1;
}

// Animations still running keep the stroke open in playing_out, where canvas_timer drives them;
// otherwise it ends here.
int mox_paint_girl_enum::canvas_lbutton_up(HWND, int, int) {
    if (stroke_state == stamping) stroke_state = animations ? playing_out : idle;
    return 0;
}

int mox_paint_girl_enum::canvas_timer(HWND hwnd, UINT_PTR id) {
    // While the stroke is still stamping, canvas_mouse_move advances the animations instead.
    if (id != TIMER_UI || !built || stroke_state != playing_out) return 0;
    return animate(hwnd);
}

int mox_paint_girl_enum::on_notify(HWND hwnd, DWORD key, DWORD) {
    // Another document, another current layer or an undo: animations still running belong to
    // what was there before and are dropped, never stamped into what is there now.
    if (!built || !(key & (NOTIFY_LAYERS | NOTIFY_DOCUMENT)) || !animations) return 0;
    drop_animations();
    stroke_state = idle;
    pen_page_invalidate_all(hwnd);
    return 1;
}

// Draws the running animations into the back buffer only; the layer is not touched until they
// finish.
void mox_paint_girl_enum::canvas_paint(dib* back_buffer, const RECT* update) {
    if (!built || !set || !animations) return;
    girl_instance_list_draw(animations, back_buffer, set, update);
}

int mox_paint_girl_enum::canvas_key_down(HWND hwnd, int key) {
    // A key the list does not use leaves the thumbnails as they are.
    if (!built || !list || !list->on_key(hwnd, key)) return 0;
    load_thumbnails();
    return 1;
}

int mox_paint_girl_enum::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    return built && list ? list->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_paint_girl_enum::panel_mouse_down(HWND hwnd, int x, int y, app_win*) {
    if (!built || !list) return 0;
    // The list's own controls come first; only a press they leave is tested against the slots.
    if (list->on_mouse_down(hwnd, x, y)) return 1;
    for (int i = 0; i < list->visible_count(); i++) {
        RECT r;
        list->slot_rect(i, &r);
        if (!pen_page_hit(r, x, y)) continue;
        // Slots count from the first visible entry: slot 2 on a page that starts at entry 6 picks
        // entry 8.
        selected_entry = list->index->current + i;
        // The next stroke loads the new character; what the old one still plays is dropped.
        stroke_state = idle;
        drop_animations();
        // With the set gone, the next press loads the newly picked character.
        girl_set_free(set);
        set = nullptr;
        pen_page_invalidate_all(hwnd);
        return 1;
    }
    return 0;
}

int mox_paint_girl_enum::panel_mouse_up(HWND hwnd, int, int, app_win*) {
    if (!built || !list || !list->on_mouse_up(hwnd)) return 0;
    load_thumbnails();
    return 1;
}

void mox_paint_girl_enum::panel_paint(HDC target, HDC reference, const RECT& clip, app_win*) {
    if (!built || !list) return;
    list->paint(target, reference, clip);
    // The selected entry is marked only while its page is showing; on other pages no slot matches.
    for (int i = 0; i < list->visible_count(); i++)
        list->paint_slot(thumbnails[i], i, target, reference, list->index->current + i == selected_entry, thumb_width,
                         thumb_height);
}
