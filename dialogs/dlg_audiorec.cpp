// The sound recording dialog: listen to the document's sound, record a new one from the first
// audio input, stop, delete it or take a WAV file instead; the exit button puts the result into
// the document, cancel leaves the document's sound as it was. The dialog works on a private
// temporary copy of the sound.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/mox_audiorec.h"
#include "document/layers/mox_file_data.h"
#include "document/mox_file.h"
#include "framework/system/app_system.h"
#include "framework/widgets/g_common_button.h"
#include "platform/gdi/win_gdi.h"
#include "platform/system/private_temp.h"
#include "platform/system/win_time.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_message.h"
#include "platform/window/win_window.h"
#include "program/paths.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

namespace {

constexpr const char* content_class = "ZEZUR_AUDIOREC";
constexpr RECT title_at{8, 15, 260, 35};
constexpr RECT info_at{55, 60, 351, 116};
constexpr UINT content_timer_ms = 1000;
constexpr uint32_t recording_limit_ms = 600000;
constexpr COLORREF recording_colour = 0x0C62D2;
constexpr COLORREF sound_colour = 0x404040;
constexpr COLORREF silent_colour = 0x808080;

enum button_id { BUT_PLAY, BUT_RECORD, BUT_STOP, BUT_DELETE, BUT_ADD, BUT_CANCEL, BUT_EXIT, BUTTON_COUNT };

struct button_place {
    const char* picture;
    POINT at;
};
constexpr button_place button_places[BUTTON_COUNT] = {
    {"Rdlg\\audiorec\\bplay.jpg", {103, 133}}, {"Rdlg\\audiorec\\brec.jpg", {43, 133}},
    {"Rdlg\\audiorec\\bstop.jpg", {163, 133}}, {"Rdlg\\audiorec\\bdel.jpg", {243, 133}},
    {"Rdlg\\audiorec\\badd.jpg", {303, 133}},  {"Rdlg\\audiorec\\bcancel.jpg", {371, 5}},
    {"Rdlg\\audiorec\\bexit.jpg", {336, 5}},
};

class dlg_audiorec_class : public dlg_base_class {
public:
    ~dlg_audiorec_class() override {
        delete recorder;
        for (app_common_button_move*& b : buttons) {
            delete b;
            b = nullptr;
        }
    }
    int prepare(HWND parent_window) {
        play_sound(nullptr);
        if (!open_skin("audiorec", 0, parent_window, DIALOG_AUDIOREC, "audiorec", title_at)) return 0;
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            buttons[i] = load_dialog_button(button_places[i].picture, 0, button_places[i].at.x, button_places[i].at.y);
            if (!buttons[i]) return 0;
        }
        timer_period = content_timer_ms;
        content_decides = 1;
        return 1;
    }

    // The content window exists: the temporary copy of the document's sound is made.
    void on_create(HWND content) {
        initialised = 1;
        callback = GetParent(content);
        pressed = -1;
        limit_ms = recording_limit_ms;
        start_tick = GetTickCount();
        path[0] = 0;
        make_temporary_file();
        take_document_sound();
        set_button_states();
        // Told once the dialog is up.
        failure_pending = working_copy ? 0 : 1;
    }

    void on_destroy() {
        play_sound(nullptr);
        stop_recording(true);
        if (path[0]) delete_file_if_exists(path);
        path[0] = 0;
        callback = nullptr;
        initialised = 0;
    }

    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) override {
        if (!initialised) return 0;
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            RECT r;
            buttons[i]->get_rect(&r);
            if (!point_in_rect(&r, px, py)) continue;
            rect_bottom_center(&r, hint_x, hint_y);
            if (key) text_format(key, DIALOG_HINT_KEY_SIZE, "dlg_audiorec_but%d", {i});
            if (style) *style = buttons[i]->state == BUTTON_DISABLED ? HINT_STYLE_GREYED : HINT_STYLE_KEY;
            return 1;
        }
        return 0;
    }

    int on_mouse_down(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        for (int i = 0; i < BUTTON_COUNT; ++i) {
            if (buttons[i]->state == BUTTON_DISABLED || !buttons[i]->hit_test(px, py)) continue;
            play_sound(nullptr);
            pressed = i;
            buttons[i]->set_selected();
            InvalidateRect(hwnd, nullptr, FALSE);
            return 1;
        }
        return 0;
    }

    int on_mouse_move(HWND hwnd, int px, int py) override {
        if (!initialised || pressed >= 0) return 0;
        int changed = 0;
        for (app_common_button_move* b : buttons) {
            if (b->state == BUTTON_DISABLED || b->state == BUTTON_SELECTED || !common_button_track(px, py, b)) continue;
            RECT r;
            b->get_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            changed = 1;
        }
        return changed;
    }

    int on_mouse_up(HWND hwnd, int, int) override {
        if (!initialised || pressed < 0) return 0;
        const int which = pressed;
        pressed = -1;
        act(hwnd, which);
        return 1;
    }

    int on_timer(HWND hwnd) override {
        if (!initialised) return 0;
        if (failure_pending) {
            failure_pending = 0;
            tell_write_failure();
        }
        if (recording) {
            // A recording that cannot be written any more (the disk is full) ends at once.
            if (recorder && recorder->write_failed) {
                play_sound(nullptr);
                stop_recording();
                recording = 0;
                set_button_states();
            } else if (GetTickCount() - start_tick > limit_ms && buttons[BUT_STOP]->state != BUTTON_DISABLED) {
                play_sound(nullptr);
                stop_recording();
                recording = 0;
                set_button_states();
            }
            // The elapsed time is shown.
            InvalidateRect(hwnd, nullptr, FALSE);
            return 1;
        }
        int changed = 0;
        for (app_common_button_move* b : buttons) {
            if (b->state == BUTTON_DISABLED || b->state == BUTTON_SELECTED || !b->tick()) continue;
            RECT r;
            b->get_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            changed = 1;
        }
        return changed;
    }

    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        for (app_common_button_move* b : buttons) b->draw(window_dc, paint_rect, back_dc, b->frame);
        char pattern[DIALOG_TEXT_SIZE], line[128];
        COLORREF colour = silent_colour;
        if (recording) {
            dialog_text(pattern, sizeof pattern, "dlg_audiorec", "info2");
            const unsigned elapsed = unsigned((GetTickCount() - start_tick) / 1000);
            format_bounded(line, sizeof line, pattern, {unsigned(limit_ms / 1000), elapsed});
            colour = recording_colour;
        } else {
            dialog_text(line, sizeof line, "dlg_audiorec", has_sound ? "info1" : "info0");
            colour = has_sound ? sound_colour : silent_colour;
        }
        HGDIOBJ old_font = SelectObject(back_dc, get_font_by_role("normal"));
        const COLORREF old_colour = SetTextColor(back_dc, colour);
        const int old_mode = SetBkMode(back_dc, TRANSPARENT);
        RECT r = info_at;
        DrawTextA(back_dc, line, -1, &r, 0);
        SetBkMode(back_dc, old_mode);
        SetTextColor(back_dc, old_colour);
        if (old_font) SelectObject(back_dc, old_font);
    }

    // Enter acts as exit, Escape as cancel.
    void end_with(HWND content, int answer) override { act(content, answer == IDOK ? BUT_EXIT : BUT_CANCEL); }

    void give_recorder(UINT message, WPARAM wparam, LPARAM lparam) {
        if (initialised && recording && recorder && recorder->ready) recorder->on_message(message, wparam, lparam);
    }

private:
    void make_temporary_file() {
        // The temporary folder of the user's tree, which only the user can enter.
        char folder[RESOURCE_PATH_SIZE];
        build_resource_path(g_env.cd_path, folder, g_env.install_path, nullptr, "HT");
        if (!create_private_temp_file(folder, "{audiorec}", ".wav", path, sizeof path)) path[0] = 0;
    }

    // The working copy starts as the document's sound. When it cannot be made the dialog shows
    // no sound, and keeping changes the document's sound only after the user records, adds or
    // deletes one.
    void take_document_sound() {
        const mox_file* doc = g_core.document;
        const bool document_sound = doc && doc->data && doc->data->has_sound && doc->data->sound_file_exists();
        has_sound = path[0] && document_sound && doc->data->export_sound(path) ? 1 : 0;
        working_copy = path[0] && has_sound == (document_sound ? 1 : 0) ? 1 : 0;
    }

    // A sound file that could not be written: the user is told; the document's sound is as it
    // was.
    void tell_write_failure() {
        char text[DIALOG_TEXT_SIZE];
        dialog_text(text, sizeof text, "msg", "sound_nowrite");
        show_message_box(text, dialog, MESSAGE_BOX_OK);
    }

    void act(HWND content, int which) {
        play_sound(nullptr);
        switch (which) {
        case BUT_PLAY:
            if (file_is_nonempty(path)) play_sound(path);
            break;
        case BUT_RECORD:
            stop_recording();
            if (path[0]) delete_file_if_exists(path);
            has_sound = 0;
            working_copy = 0;
            recorder = new mox_audiorec;
            recorder->init();
            if (path[0] && recorder->open(callback, path)) {
                start_tick = GetTickCount();
                recorder->start();
            } else {
                delete recorder;
                recorder = nullptr;
                tell_write_failure();
            }
            recording = 1;
            break;
        case BUT_STOP:
            stop_recording();
            recording = 0;
            break;
        case BUT_DELETE:
            if (path[0]) delete_file_if_exists(path);
            has_sound = 0;
            working_copy = path[0] ? 1 : 0;
            break;
        case BUT_ADD: {
            char chosen[DIALOG_TEXT_SIZE] = {};
            if (!path[0] || !choose_file_to_add("wav", content, chosen, 0) || !chosen[0]) break;
            if (copy_file_over(chosen, path)) {
                has_sound = 1;
                working_copy = 1;
            } else {
                tell_write_failure();
            }
            break;
        }
        case BUT_CANCEL: dlg_base_class::end_with(content, IDOK); break;
        case BUT_EXIT: {
            // A recording still running is finished first, so that all of it is kept.
            if (recorder) {
                stop_recording();
                recording = 0;
            }
            mox_file* doc = g_core.document;
            if (working_copy && doc && doc->data && !doc->data->attach_sound(has_sound, path)) {
                // The new sound could not be copied in: the document keeps its sound, and the
                // dialog stays with the new one for another try or a cancel.
                tell_write_failure();
                break;
            }
            dlg_base_class::end_with(content, IDOK);
            break;
        }
        default: break;
        }
        set_button_states();
        InvalidateRect(content, nullptr, FALSE);
    }

    // Ends a running recording; one whose file could not be written whole is dropped and the
    // user told (unless the dialog is closing).
    void stop_recording(bool closing = false) {
        if (!recorder) return;
        recorder->stop();
        const bool whole = !recorder->write_failed;
        delete recorder;
        recorder = nullptr;
        if (whole && path[0] && file_exists(path)) {
            has_sound = 1;
            working_copy = 1;
            return;
        }
        if (path[0]) delete_file_if_exists(path);
        has_sound = 0;
        working_copy = 0;
        if (!whole && !closing) tell_write_failure();
    }

    void set_state(int which, int state) {
        app_common_button_move* b = buttons[which];
        if (state == BUTTON_DISABLED) {
            b->set_disabled();
        } else if (state == BUTTON_SELECTED) {
            b->set_selected();
        } else if (b->state == BUTTON_DISABLED || b->state == BUTTON_SELECTED) {
            b->set_normal();
        }
    }

    void set_button_states() {
        const int normal = BUTTON_NORMAL, off = BUTTON_DISABLED;
        set_state(BUT_PLAY, !recording && has_sound ? normal : off);
        set_state(BUT_RECORD, recording ? BUTTON_SELECTED : normal);
        set_state(BUT_STOP, recording ? normal : off);
        set_state(BUT_DELETE, !recording && has_sound ? normal : off);
        set_state(BUT_ADD, recording ? off : normal);
        set_state(BUT_CANCEL, normal);
        set_state(BUT_EXIT, normal);
    }

public:
    int32_t recording = 0;
    app_common_button_move* buttons[BUTTON_COUNT] = {};
    int32_t pressed = -1;
    int32_t has_sound = 0;
    // The temporary file holds what the dialog shows (the document's sound, or what the user
    // recorded, added or deleted since), so keeping may hand it to the document.
    int32_t working_copy = 0;
    int32_t failure_pending = 0; // the working copy could not be made: told on the first tick
    HWND callback = nullptr;
    char path[DIALOG_TEXT_SIZE] = {};
    uint32_t limit_ms = recording_limit_ms;
    DWORD start_tick = 0;
    mox_audiorec* recorder = nullptr;
};

dlg_audiorec_class* find_audiorec() { return find_open_dialog<dlg_audiorec_class>(DIALOG_AUDIOREC); }

LRESULT audiorec_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    dlg_audiorec_class* d = find_audiorec();
    if (!d) return dialog_base_content_procedure(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = dialog_content_procedure(window, message, wparam, lparam);
        d->on_create(window);
        return result;
    }
    case WM_DESTROY: d->on_destroy(); return dialog_content_procedure(window, message, wparam, lparam);
    default: return dialog_base_content_procedure(window, message, wparam, lparam);
    }
}

// The recorder's buffers come back to the dialog window.
INT_PTR audiorec_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (dlg_audiorec_class* d = find_audiorec()) d->give_recorder(message, wparam, lparam);
    return dialog_window_procedure(window, message, wparam, lparam);
}

} // namespace

int dialog_boxes::show_audiorec_dialog(HWND parent) {
    if (!dialog_menu_allows(MENU_SOUND)) return 0;
    auto* d = new dlg_audiorec_class;
    if (!d->prepare(parent)) {
        delete d;
        return 0;
    }
    run_modal_dialog(d, content_class, audiorec_content_procedure, nullptr, nullptr, audiorec_window_procedure);
    return 1;
}
