// The movie options dialog: the speed on a slider (0..100) and, for formats that can loop, a
// loop toggle.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "dialogs/dlg_input.h"
#include "document/file/movie_options.h"
#include "framework/system/app_system.h"
#include "platform/gdi/win_font.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"

#include <algorithm>

namespace {

constexpr const char* content_class = "ZEZUR_MOVIE";
constexpr RECT title_at{8, 15, 260, 35};
constexpr POINT ok_at{336, 5};
constexpr POINT cancel_at{371, 5};
constexpr POINT track_from{146, 83};
constexpr POINT track_to{266, 83};
constexpr int slider_page = 1;
// With a page of 1, the last position the slider can start at is 101 - 1 = 100, so the clamps in
// prepare and commit both come to 0..100.
constexpr int slider_total = 101;
constexpr POINT loop_at{90, 112};
constexpr int loop_frames = 2;
constexpr RECT speed_label_at{0, 80, 88, 100};
constexpr RECT loop_label_at{0, 130, 88, 150};

class dlg_movie_class : public dlg_base_class {
public:
    // Also runs on an object whose prepare failed halfway; whichever pointer was not yet set is
    // still null, and deleting null does nothing.
    ~dlg_movie_class() override {
        delete slider;
        delete loop;
    }

    // The OK and Cancel buttons are asked first, then the loop toggle if there is one. The
    // toggle's hint key follows its state, so the hint changes as soon as the toggle is clicked.
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) override {
        if (!initialised) return 0;
        if (buttons.hint_hit_test(px, py, hint_x, hint_y, key, style)) return 1;
        if (!loop) return 0;
        RECT r;
        loop->get_rect(&r);
        if (!point_in_rect(&r, px, py)) return 0;
        rect_bottom_center(&r, hint_x, hint_y);
        if (key) copy_bounded(key, DIALOG_HINT_KEY_SIZE, loop->state == 1 ? "dlg_movie_loop1" : "dlg_movie_loop0");
        if (style) *style = HINT_STYLE_KEY;
        return 1;
    }
    int on_mouse_down(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        if (buttons.mouse_down(hwnd, px, py)) return 1;
        RECT r;
        // The slider needs no null check here: initialised is set at the end of prepare, after the
        // slider has loaded. The loop toggle does need one, as it may not exist even then.
        if (slider->press(px, py)) {
            slider->get_track_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            return 1;
        }
        if (loop && loop->toggle(px, py)) {
            loop->get_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            return 1;
        }
        return 0;
    }
    int on_mouse_move(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        // Both the buttons and the slider see each move, with no early return, so a button's hover
        // look is kept up to date while the slider is dragged.
        int changed = buttons.mouse_move(hwnd, px, py);
        if (slider->drag(px, py)) {
            RECT r;
            slider->get_track_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            changed = 1;
        }
        return changed;
    }
    int on_mouse_up(HWND hwnd, int px, int py) override {
        if (dlg_base_class::on_mouse_up(hwnd, px, py)) return 1;
        if (initialised && slider->end_drag()) {
            RECT r;
            slider->get_track_rect(&r);
            InvalidateRect(hwnd, &r, FALSE);
            return 1;
        }
        return 0;
    }
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        HFONT font = get_font_by_role("info");
        char label[64];
        buttons.paint(back_dc, window_dc, paint_rect);
        dialog_text(label, sizeof label, "dlg_movie", "info0");
        draw_text_in_rect(back_dc, label, &speed_label_at, font);
        slider->draw(window_dc, paint_rect, back_dc);
        if (loop) {
            dialog_text(label, sizeof label, "dlg_movie", "info1");
            draw_text_in_rect(back_dc, label, &loop_label_at, font);
            loop->draw(window_dc, paint_rect, back_dc, loop->frame);
        }
    }

    // Returns 0 at the first picture that fails to load and frees nothing itself; the caller
    // deletes the object, and the destructor releases what was made.
    int prepare(const movie_options& options, HWND parent_window) {
        if (!open_skin("movie", 0, parent_window, DIALOG_MOVIE, "movie", title_at) ||
            !add_ok_cancel("movie", ok_at, cancel_at, "dlg_movie_yes", "dlg_movie_no"))
            return 0;
        kind = options.kind;
        speed = options.speed;
        loop_value = options.loop;
        slider = new app_common_roll;
        if (!slider->load("Rdlg\\movie\\roll.jpg", "Rdlg\\movie\\rolla.bmp", track_from.x, track_from.y, track_to.x,
                          track_to.y, slider_page))
            return 0;
        slider->set_total(slider_total);
        // Only the slider gets the clamped speed: 130 shows as 100 and -5 as 0, while the member
        // keeps the caller's number until commit.
        slider->set_position(std::clamp(speed, 0, slider_total - slider_page));
        // A negative loop value means that looping does not apply. No toggle is made, commit
        // leaves the value alone, and copy_back hands the same negative number back.
        if (loop_value >= 0) {
            loop = new app_common_button_radio;
            if (!loop->load_bitmap(loop_frames, "Rdlg\\movie\\loop.jpg", 0, loop_at.x, loop_at.y)) return 0;
            if (loop_value != 0) {
                loop->set_on();
            } else {
                loop->set_normal();
            }
        }
        timer_period = DIALOG_TIMER_MS;
        content_decides = 1;
        // Set last, because the mouse and paint handlers use the slider without checking it once
        // this is 1.
        initialised = 1;
        return 1;
    }

    // Moves the state of the controls into the members that copy_back reads. Needs a successful
    // prepare, since the slider is used unchecked.
    void commit() {
        speed = std::clamp(slider->get_first(), 0, slider_total - slider_page);
        if (loop) loop_value = loop->state == 1 ? 1 : 0;
    }

    // Only OK commits. After any other answer the members still hold what prepare took from the
    // caller, so copying them back changes nothing.
    void end_with(HWND content, int answer) override {
        if (answer == IDOK) commit();
        end_dialog_from_content(content, answer);
    }

    // loop_value is negative for no toggle, 0 for off and 1 for on; commit turns any other
    // positive value into 0 or 1.
    int32_t kind = 0, speed = 0, loop_value = -1;
    app_common_roll* slider = nullptr;
    app_common_button_radio* loop = nullptr;
};

// Handed to run_modal_dialog along with the caller's options, which come back here as the untyped
// context; both casts rely on show_movie_dialog passing exactly these two types.
void copy_back(app_dlg_class* object, void* context) {
    auto* d = static_cast<dlg_movie_class*>(object);
    auto* options = static_cast<movie_options*>(context);
    options->kind = d->kind;
    options->speed = d->speed;
    options->loop = d->loop_value;
}

} // namespace

int dialog_boxes::show_movie_dialog(movie_options* options, HWND owner) {
    if (!options) return 0;
    auto* d = new dlg_movie_class;
    // Until the dialog is run the object belongs to this function, so a failed prepare is deleted
    // here.
    if (!d->prepare(*options, owner)) {
        delete d;
        return 0;
    }
    return run_modal_dialog(d, content_class, dialog_base_content_procedure, copy_back, options) == 1 ? 1 : 0;
}
