// The board's special part: the sound-recording button (usable with a sound input device) and
// the button that takes a picture of the user's as the desktop background.
#include "panels/board/mox_board.h"

#include "framework/widgets/g_common_button.h"
#include "image/codecs/dib_jpeg.h"
#include "image/dib_core.h"
#include "panels/family/panel_helpers.h"
#include "platform/text_format.h"
#include "platform/window/win_window.h"
#include "program/notify/notify_queue.h"
#include "program/paths.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

namespace {

struct special_place {
    int x, y;
};
// Indexed like the buttons: entry 0 places the recording button, entry 1 the picture button.
constexpr special_place k_places[2] = {{6, 16}, {6, 40}};

} // namespace

mox_board_special::mox_board_special(mox_board* owner) : board(owner) {}
mox_board_special::~mox_board_special() = default;

// The file names come from the index, so button 1 loads spec1.jpg with the mask spec1a.bmp. When a
// load fails built stays 0, and the event and paint methods then do nothing.
int mox_board_special::create(app_win_body* body) {
    body_ = body;
    for (int i = 0; i < 2; ++i) {
        char picture[64], mask[64];
        text_format(picture, sizeof picture, "Rwin\\board\\spec%d.jpg", {i});
        text_format(mask, sizeof mask, "Rwin\\board\\spec%da.bmp", {i});
        buttons[i].owner = body;
        if (!buttons[i].load(picture, mask, 0, k_places[i].x, k_places[i].y, 4)) return 0;
    }
    built = 1;
    update_buttons();
    return 1;
}

// Sets both buttons afresh from the parameters. It also serves after a click, to take the used
// button out of its selected state.
void mox_board_special::update_buttons() {
    if (g_params.audio_input_present) {
        buttons[0].set_normal();
    } else {
        buttons[0].set_disabled();
    }
    buttons[1].set_normal();
}

int mox_board_special::on_mouse_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    for (app_common_button_move& b : buttons) {
        // Relies on the numeric order of the state constants: a button whose state lies above
        // BUTTON_RELEASING cannot be pressed.
        if (!b.live || b.state > BUTTON_RELEASING || !b.hit_test(x, y)) continue;
        b.set_selected();
        invalidate_button(hwnd, b);
        return 1;
    }
    return 0;
}

// Goes by the selected state that on_mouse_down left, not by the pointer position, which is
// ignored here. Without a selected button the event is passed on with 0.
int mox_board_special::on_mouse_up(HWND hwnd, int, int) {
    if (!built) return 0;
    int which = -1;
    for (int i = 0; i < 2 && which < 0; ++i)
        if (buttons[i].state == BUTTON_SELECTED) which = i;
    if (which < 0) return 0;
    if (which == 0) {
        show_audiorec_dialog(hwnd);
    } else {
        dib* alpha = nullptr;
        dib* picture = pick_image(hwnd, &alpha);
        // Only the colour picture goes into the JPEG, so the alpha picture is released at once.
        dib_free(alpha);
        if (picture) {
            // The user's picture lives in the user's own temporary tree.
            char path[512];
            custom_background_path(path);
            // An empty path skips the save. The picture is freed whether or not the save worked,
            // but the background change is announced only when the file was written.
            const int saved = path[0] && dib_save_jpeg(path, picture);
            dib_free(picture);
            if (saved) notify_post(NOTIFY_BACKGROUND, BACKGROUND_USER);
        }
    }
    // Reached after a cancelled choice or a failed save too, so the button never stays selected.
    update_buttons();
    if (hwnd) {
        RECT corner;
        get_owner_body_rect(&corner, body_);
        RECT r = part_rect;
        OffsetRect(&r, corner.left, corner.top);
        InvalidateRect(hwnd, &r, FALSE);
    }
    return 1;
}

int mox_board_special::on_mouse_move(HWND hwnd, int x, int y) {
    if (!built) return 0;
    int changed = 0;
    for (app_common_button_move& b : buttons) {
        // No early exit: when the pointer passes from one button to the other, both may change and
        // need a repaint.
        if (common_button_track(x, y, &b)) {
            invalidate_button(hwnd, b);
            changed = 1;
        }
    }
    return changed;
}

int mox_board_special::on_timer(HWND hwnd) {
    if (!built) return 0;
    int changed = 0;
    // The |= calls animate_button for both buttons even when the first already reported a change,
    // so neither animation stalls.
    for (app_common_button_move& b : buttons) changed |= animate_button(b, hwnd);
    return changed;
}

// A disabled button still gives its hint, with style 1 instead of 0. The text key follows the
// index, such as board_spec_but1, and style may be null.
int mox_board_special::hint(int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    if (!built) return 0;
    for (int i = 0; i < 2; ++i) {
        if (!buttons[i].hit_test(x, y)) continue;
        char key[32];
        text_format(key, sizeof key, "board_spec_but%d", {i});
        set_hint_text(text, key);
        RECT r;
        buttons[i].get_rect(&r);
        hint_below(r, hint_x, hint_y);
        if (style) *style = buttons[i].state == BUTTON_DISABLED ? 1 : 0;
        return 1;
    }
    return 0;
}

void mox_board_special::paint(HDC target, HDC reference, const RECT& clip) {
    if (!built) return;
    RECT corner;
    get_owner_body_rect(&corner, body_);
    RECT r = part_rect;
    OffsetRect(&r, corner.left, corner.top);
    // part_rect is moved by the body's corner before the test, because clip is compared in the
    // same coordinates as the window.
    if (!rects_meet(r, clip)) return;
    for (const app_common_button_move& b : buttons) b.draw(reference, clip, target, b.frame);
}
