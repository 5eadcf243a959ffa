// The macro panel: its parts, buttons, slider, rows and the playback timer.
#include "macro/mox_macro.h"

#include "document/mox_file.h"
#include "framework/app_list.h"
#include "framework/app_ui.h"
#include "framework/widgets/g_common_button.h"
#include "macro/macro_player.h"
#include "macro_records/macro_recorder.h"
#include "macro_records/mox_macro_data.h"
#include "panels/family/panel_helpers.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <cstring>
#include <new>

namespace {

// Runs the macro panel as a small state machine over the macro store it owns. create builds the
// parts and registers the store; release undoes that and also clears up after a create that failed
// halfway. Button presses go through run_button, which changes the state and then lets
// update_controls derive the look of the buttons and the slider from state and store. While
// playing, on_play_timer plays one record a tick until the end is reached or stop_on_input or the
// stop button intervenes. Painting reads the same state, so a change must be followed by an
// invalidation to show.
struct button_row {
    const char* image;
    int x, y;
};
// Indexed by button_id, so the order must match the enum: load, save, home, end, play, record,
// stop. It is not the order on screen, where save sits between home and end.
constexpr button_row k_buttons[mox_macro::button_count] = {
    {"Rwin\\macro\\bload.jpg", 15, 7},   {"Rwin\\macro\\bsave.jpg", 60, 164}, {"Rwin\\macro\\bhome.jpg", 25, 164},
    {"Rwin\\macro\\bend.jpg", 97, 164},  {"Rwin\\macro\\bplay.jpg", 25, 125}, {"Rwin\\macro\\brecord.jpg", 60, 125},
    {"Rwin\\macro\\bstop.jpg", 97, 125},
};
constexpr int k_button_frames = 4;
// Relative to the corner of the panel's body; draw_status adds that corner. The rectangle for the
// changing rows below must go on spanning rows 1 and 2, here from 56 to 92.
constexpr RECT k_rows[3] = {{23, 38, 123, 56}, {23, 56, 123, 74}, {23, 74, 123, 92}};
// Rows 1 and 2, which change while a macro plays.
constexpr RECT k_changing_rows = {23, 56, 123, 92};
constexpr COLORREF k_name_colour = 0x404040;
constexpr COLORREF k_name_shadow = 0xFFFFFF;
// A COLORREF keeps red in its lowest byte, so this is red D2, green 62, blue 0C: an orange.
constexpr COLORREF k_state_colour = 0x0C62D2;
constexpr COLORREF k_action_colour = 0x404040;

// The state of a button: normal, selected or disabled.
void set_button(app_common_button& b, int32_t wanted) {
    // When normal is wanted, only a selected or disabled button is reset. One in another state
    // keeps it, so refreshing the controls does not cut off an animation under way.
    if (wanted == BUTTON_SELECTED)
        b.set_selected();
    else if (wanted == BUTTON_DISABLED)
        b.set_disabled();
    else if (b.state == BUTTON_SELECTED || b.state == BUTTON_DISABLED)
        b.set_normal();
}

// Leaves the DC as it was found: font, text colour and background mode are put back. Without a
// font the one already selected is used.
void draw_row_text(HDC dc, const RECT& r, const char* text, HFONT font, COLORREF colour) {
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    const COLORREF old_colour = SetTextColor(dc, colour);
    // Transparent, so that the name drawn over its shadow does not wipe the shadow out with a
    // filled background.
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    RECT box = r;
    char shown[mox_macro::status_size];
    // A text that is wider than its row is cut (between whole characters) and ends in an ellipsis.
    ui_fit_text(text, nullptr, dc, r.right - r.left, shown, sizeof shown);
    // DT_NOPREFIX keeps an ampersand in a macro's name from turning into an underline.
    DrawTextA(dc, shown, -1, &box, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    if (old_font) SelectObject(dc, old_font);
}

} // namespace

mox_macro::mox_macro() = default;

mox_macro::~mox_macro() { release(); }

void mox_macro::release() {
    delete roll;
    roll = nullptr;
    for (app_common_button_move& b : buttons) b.free_images();
    // get_macro_data is the panel's own method here and gives the store only while created is set.
    // So created must be cleared after this test, and the registration withdrawn before the store
    // is deleted, or a dangling pointer would stay registered.
    if (store && get_macro_data() == store) register_macro_data(nullptr);
    delete store;
    store = nullptr;
    created = 0;
    state = idle;
}

int mox_macro::is_enabled() {
    return g_core.running && (g_core.tool_mode == TOOL_MODE_NORMAL || g_core.tool_mode == TOOL_MODE_MACRO_PLAY) ? 1 : 0;
}

mox_macro_data* mox_macro::get_macro_data() { return created ? store : nullptr; }

// May be called again, as it starts by releasing what is there. A return of 0 can leave some parts
// built, but created is still 0, so the input and paint methods do nothing; the next create or the
// destructor frees the parts.
int mox_macro::create(app_win*, app_win_body* body) {
    release();
    body_ = body;
    for (int i = 0; i < 3; i++) {
        char key[32];
        // The keys end in 0, 1 and 2, the values of panel_state, so status_text can be indexed by
        // state.
        text_format(key, sizeof key, "macro_status%d", {i});
        config_text(sizeof status_text[i], status_text[i], "hotspot", key);
    }
    for (int i = 0; i < button_count; i++) {
        buttons[i].owner = body;
        if (!buttons[i].load_bitmap(k_button_frames, k_buttons[i].image, 0, k_buttons[i].x, k_buttons[i].y)) return 0;
    }
    roll = new (std::nothrow) app_common_roll;
    if (!roll) return 0;
    roll->init_with_owner(body);
    if (!roll->load("Rwin\\macro\\roll.jpg", "Rwin\\macro\\rolla.bmp", 15, 110, 138, 110, 1)) return 0;
    store = new (std::nothrow) mox_macro_data;
    if (!store || !store->usable()) return 0;
    store->clear();
    store->set_name("");
    store->valid = 1;
    char text[mox_board_desc::text_size];
    rows[0].set_text("", k_rows[0].left, k_rows[0].top, k_rows[0].right, k_rows[0].bottom);
    config_text(sizeof text, text, "hotspot", "macro_info");
    // This text serves as a format: draw_status fills in the state's text and the record number.
    // The text of row 2 takes the last action in the same way.
    rows[1].set_text(text, k_rows[1].left, k_rows[1].top, k_rows[1].right, k_rows[1].bottom);
    config_text(sizeof text, text, "hotspot", "macro_op");
    rows[2].set_text(text, k_rows[2].left, k_rows[2].top, k_rows[2].right, k_rows[2].bottom);
    // Has to be set before update_controls, which returns at once while the panel is not created.
    created = 1;
    // The tool pages record into the store from now on.
    register_macro_data(store);
    update_controls(1);
    return 1;
}

void mox_macro::invalidate_body() const {
    if (body_) body_->invalidate();
}

// Keeps the store's recording flag in step with the state, so entering playing or idle also ends
// recording. Assigning state directly would miss that.
void mox_macro::set_state(int new_state) {
    state = new_state;
    if (store) store->recording = state == recording ? 1 : 0;
}

void mox_macro::update_controls(int update_slider) {
    if (!created) return;
    // A store that is not valid counts as empty, which disables save, home, end and play when
    // idle.
    const int count = store->valid ? store->count : 0;
    const bool any = count > 0;
    int32_t wanted[button_count];
    switch (state) {
    case playing:
        for (int32_t& w : wanted) w = BUTTON_DISABLED;
        wanted[play] = BUTTON_SELECTED;
        wanted[stop] = BUTTON_NORMAL;
        break;
    case recording:
        for (int32_t& w : wanted) w = BUTTON_DISABLED;
        wanted[record] = BUTTON_SELECTED;
        wanted[stop] = BUTTON_NORMAL;
        break;
    default:
        wanted[load] = BUTTON_NORMAL;
        wanted[save] = any ? BUTTON_NORMAL : BUTTON_DISABLED;
        // With 5 records, position 0 disables home and position 4 disables end; in between both
        // are usable.
        wanted[home] = any && store->position > 0 ? BUTTON_NORMAL : BUTTON_DISABLED;
        wanted[end] = any && store->position < count - 1 ? BUTTON_NORMAL : BUTTON_DISABLED;
        wanted[play] = any ? BUTTON_NORMAL : BUTTON_DISABLED;
        wanted[record] = BUTTON_NORMAL;
        wanted[stop] = BUTTON_DISABLED;
        break;
    }
    for (int i = 0; i < button_count; i++) set_button(buttons[i], wanted[i]);
    // Callers that follow the slider itself pass 0, because end_drag below would break off the
    // drag the user is making.
    if (update_slider && roll) {
        roll->set_total(count);
        roll->end_drag();
        // The position can equal the count, for instance right after the last record was played,
        // so it is held within the slider: with 5 records, position 5 shows as 4.
        const int at = count > 0 ? (store->position < 0           ? 0
                                    : store->position > count - 1 ? count - 1
                                                                  : store->position)
                                 : 0;
        roll->set_position(at);
    }
}

void mox_macro::report(HWND window, const char* key) const {
    char text[512];
    config_text(sizeof text, text, "msg", key);
    if (text[0]) show_message_box(text, window, MESSAGE_BOX_OK);
}

// Does not touch the panel's state; callers set it to idle themselves and then refresh the
// controls. The tool mode is restored even when the application is no longer running, but the
// document is only marked while it is.
void mox_macro::stop_playing() {
    set_tool_mode(TOOL_MODE_NORMAL);
    if (g_core.running) {
        if (g_core.document) g_core.document->modified = 1;
        notify_post(NOTIFY_LAYER_PIXELS, 0);
    }
}

void mox_macro::run_button(HWND window, int index) {
    if (!created) return;
    char path[MACRO_PATH_SIZE];
    switch (index) {
    case load:
        store->default_path(path, sizeof path);
        // A file that is no macro is refused with a message; the open macro stays.
        if (choose_macro_to_open(path, window) == 1 && !store->load(path)) report(window, "macro_noload");
        break;
    case save:
        store->default_path(path, sizeof path);
        // The tests run from left to right, so cancelling the file choice or declining to
        // overwrite ends quietly, and only a failed save is reported.
        if (choose_macro_to_save(path, window) == 1 && confirm_overwrite(path, window) == 1 && !store->save(path))
            report(window, "macro_nosave");
        break;
    case home: store->go_home(); break;
    case end: store->go_end(); break;
    case play:
        // The whole playback is one undo step of the current layer.
        if (g_core.document) g_core.document->push_undo(UNDO_CURRENT_LAYER);
        store->reset_player();
        set_tool_mode(TOOL_MODE_MACRO_PLAY);
        set_state(playing);
        break;
    case record:
        if (store->valid) store->truncate_at_position();
        set_state(recording);
        break;
    case stop:
        // Only playback changed the tool mode and the document. A recording ends simply by
        // set_state clearing the store's flag.
        if (state == playing) stop_playing();
        set_state(idle);
        break;
    default: return;
    }
    // Also undoes the selected look on_mouse_down gave the pressed button: after a load, for
    // example, the load button goes back to normal.
    update_controls(1);
    invalidate_body();
}

// Returns 1 only when it really stopped a playback; in the idle and recording states the input is
// left to others.
int mox_macro::stop_on_input(HWND) {
    if (!created || !is_enabled() || state != playing) return 0;
    stop_playing();
    set_state(idle);
    update_controls(1);
    invalidate_body();
    return 1;
}

int mox_macro::on_play_timer(UINT_PTR timer_id, HWND window) {
    if (!created || timer_id != TIMER_MACRO || state != playing) return 0;
    if (store->valid && store->position < store->count) {
        // The result is not looked at: a record that paints nothing still moves the position on,
        // so it can't hold up the playback.
        macro_play_current(store, window);
        store->position++;
        draw_status(window, nullptr, nullptr);
    }
    // With 3 records, the tick at position 2 plays the last one, moves to 3 and falls through to
    // the ending in the same tick. An empty store ends on its first tick.
    if (store->count > 0 && store->position < store->count) return 1;
    // Comes before update_controls, so that slider and buttons are set from the parked position
    // and not from one past the last record.
    store->park_at_end();
    stop_playing();
    set_state(idle);
    update_controls(1);
    invalidate_body();
    return 1;
}

// ---- input ----

int mox_macro::on_mouse_down(HWND hwnd, int px, int py, app_win*) {
    if (!created) return 0;
    for (int i = 0; i < button_count; i++) {
        app_common_button_move& b = buttons[i];
        // A button in a state beyond BUTTON_RELEASING takes no press, and the search goes on to
        // the next one.
        if (!b.live || b.state > BUTTON_RELEASING || !b.hit_test(px, py)) continue;
        b.set_selected();
        // Marked for repainting before the action runs, since load and save first wait for the
        // user to choose a file.
        invalidate_button(hwnd, b);
        run_button(hwnd, i);
        return 1;
    }
    if (state != idle || !roll->press(px, py)) return 0;
    // The slider leads here and the store follows; the 0 below keeps the drag just begun alive.
    store->set_position(roll->get_first());
    update_controls(0);
    invalidate_body();
    return 1;
}

int mox_macro::on_mouse_move(HWND hwnd, int px, int py, app_win*) {
    if (!created) return 0;
    int changed = 0;
    if (state == idle && roll->dragging && roll->drag(px, py)) {
        store->set_position(roll->get_first());
        update_controls(0);
        invalidate_body();
        changed = 1;
    }
    // There is no early exit, because the button the pointer leaves has to be updated as well as
    // the one it enters.
    for (app_common_button_move& b : buttons)
        if (common_button_track(px, py, &b)) {
            invalidate_button(hwnd, b);
            changed = 1;
        }
    return changed;
}

int mox_macro::on_mouse_up(HWND, int, int, app_win*) {
    // The position needs no update here, as the press and each move have already stored it.
    if (!created || state != idle || !roll->end_drag()) return 0;
    invalidate_body();
    return 1;
}

int mox_macro::on_timer(HWND hwnd, UINT_PTR timer_id, app_win*) {
    if (!created || timer_id != TIMER_UI) return 0;
    int changed = 0;
    // The bitwise form matters: a short-circuiting "or" would stop animating the remaining buttons
    // after the first change.
    for (app_common_button_move& b : buttons) changed |= animate_button(b, hwnd);
    return changed;
}

int mox_macro::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* greyed, app_win*) {
    if (!created) return 0;
    for (int i = 0; i < button_count; i++) {
        const app_common_button_move& b = buttons[i];
        // The button's state is not tested, so a disabled button still shows its hint, with greyed
        // set for it.
        if (!b.live || !b.hit_test(px, py)) continue;
        char name[32];
        text_format(name, sizeof name, "macro_but%d", {i});
        set_hint_text(key, name);
        RECT r;
        b.get_rect(&r);
        hint_below(r, hint_x, hint_y);
        if (greyed) *greyed = b.state == BUTTON_SELECTED || b.state == BUTTON_DISABLED ? 1 : 0;
        return 1;
    }
    return 0;
}

// ---- painting ----

void mox_macro::paint(HDC target, HDC window_dc, const RECT& clip, app_win*) {
    if (!created) return;
    for (const app_common_button_move& b : buttons) b.draw(window_dc, clip, target, b.frame);
    // The slider is hidden while playing or recording, the states in which it takes no input
    // either.
    if (state == idle) roll->draw(window_dc, clip, target);
    draw_status(nullptr, target, &clip);
}

void mox_macro::draw_status(HWND window, HDC dc, const RECT* clip) {
    if (!created) return;
    RECT corner;
    get_owner_body_rect(&corner, body_);
    auto placed = [&corner](const RECT& r) {
        return RECT{r.left + corner.left, r.top + corner.top, r.right + corner.left, r.bottom + corner.top};
    };
    // With a window nothing is drawn now; the rows are only marked, and the later paint comes back
    // here with a DC.
    if (window) {
        const RECT r = placed(k_changing_rows);
        InvalidateRect(window, &r, FALSE);
        return;
    }
    if (!dc) return;
    HFONT font = label_font();
    // Without a clip rectangle every row counts as visible.
    auto visible = [clip](const RECT& r) { return !clip || rects_meet(r, *clip); };

    // Row 0: the macro's name without folder or extension, with a light shadow.
    char path[MACRO_PATH_SIZE];
    store->default_path(path, sizeof path);
    const app_filename name(path);
    const RECT r0 = placed(k_rows[0]);
    if (visible(r0)) {
        // Shifted one pixel right and down and drawn first, so the name itself lies on top.
        const RECT shadow{r0.left + 1, r0.top + 1, r0.right + 1, r0.bottom + 1};
        draw_row_text(dc, shadow, name.name, font, k_name_shadow);
        draw_row_text(dc, r0, name.name, font, k_name_colour);
    }

    // Row 1: the state, and the number of the current record.
    char text[status_size];
    if (state == recording) {
        text_format(text, sizeof text, "%s", {status_text[recording]});
    } else {
        const int count = store->count;
        // Positions count from 0 but are shown from 1, capped at the count: with 5 records,
        // position 0 shows 1, position 5 shows 5, and an empty store shows 0.
        const int shown = count > 0 ? (store->position + 1 < count ? store->position + 1 : count) : 0;
        text_format(text, sizeof text, rows[1].text, {status_text[state], shown});
    }
    const RECT r1 = placed(k_rows[1]);
    if (visible(r1)) draw_row_text(dc, r1, text, font, k_state_colour);

    // Row 2: the action played last.
    char action[MACRO_STATUS_SIZE];
    // Without a last action, or while recording, row 2 is left blank.
    if (state != recording && store->get_status(action, sizeof action)) {
        text_format(text, sizeof text, rows[2].text, {action});
        const RECT r2 = placed(k_rows[2]);
        if (visible(r2)) draw_row_text(dc, r2, text, font, k_action_colour);
    }
}
