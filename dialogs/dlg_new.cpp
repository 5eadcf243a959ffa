// The canvas size dialog: the width and height of a new canvas (mode 0) or the new size of the
// current one, typed as digits into two fields.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "dialogs/dlg_input.h"
#include "image/dib_core.h"
#include "platform/gdi/win_font.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"

namespace {

constexpr const char* content_class = "ZEZUR_NEW";
constexpr RECT title_at{8, 15, 260, 35};
constexpr POINT ok_at{336, 5};
constexpr POINT cancel_at{371, 5};
constexpr POINT width_at{74, 89};
constexpr POINT height_at{256, 89};
constexpr SIZE edit_size{90, 18};
// Six digits allow at most 999999 to be typed, far above what commit may accept but well inside
// the range of a long.
constexpr int edit_limit = 6;
constexpr RECT width_label_at{15, 90, 50, 106};
constexpr RECT height_label_at{205, 90, 240, 106};

class dlg_new_class : public dlg_base_class {
public:
    // Draws only the labels and buttons; the two edit fields are child windows and paint
    // themselves.
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        HFONT font = get_font_by_role("info");
        char label[64];
        dialog_text(label, sizeof label, "dlg_new", "info0");
        draw_text_in_rect(back_dc, label, &width_label_at, font);
        dialog_text(label, sizeof label, "dlg_new", "info1");
        draw_text_in_rect(back_dc, label, &height_label_at, font);
        buttons.paint(back_dc, window_dc, paint_rect);
    }

    // Leaves initialised at 0 on purpose, since the edit fields do not exist yet. WM_CREATE in
    // new_content_procedure sets it once they do.
    int prepare(const canvas_size_record& record, HWND parent_window) {
        if (!open_skin("new", 0, parent_window, DIALOG_NEW, record.title_flag == 0 ? "new" : "size", title_at) ||
            !add_ok_cancel("new", ok_at, cancel_at, "dlg_new_yes", "dlg_new_no"))
            return 0;
        width_value = record.width;
        height_value = record.height;
        mode = record.title_flag;
        timer_period = DIALOG_TIMER_MS;
        content_decides = 1;
        return 1;
    }

    // OK: the typed size, each value only when above 0 (0 keeps the old one). A size the picture
    // limits do not allow is refused: the dialog stays open with the field to mend selected.
    int commit() {
        // keep_edit_digits may rewrite a field, which sends EN_UPDATE straight back to
        // new_content_procedure. The flag makes that nested message do nothing.
        filtering = 1;
        const long w = edits[0] ? keep_edit_digits(edits[0]) : 0;
        const long h = edits[1] ? keep_edit_digits(edits[1]) : 0;
        filtering = 0;
        // With an old size of 800 x 600, typing 0 and 450 gives 800 x 450.
        const long new_w = w > 0 ? w : width_value, new_h = h > 0 ? h : height_value;
        if (new_w > DIB_MAX_SIDE || new_h > DIB_MAX_SIDE || !dib_size_allowed(new_w, new_h, 24)) {
            MessageBeep(0);
            // Picks the field to mend: the width if it is too long, else the height if that is.
            // When each side is within its limit but the two together are refused, it is the
            // height if one was typed, otherwise the width.
            const int bad = new_w > DIB_MAX_SIDE ? 0 : new_h > DIB_MAX_SIDE ? 1 : (h > 0 ? 1 : 0);
            focus_edit_all(edits[bad]);
            return 0;
        }
        width_value = static_cast<int32_t>(new_w);
        height_value = static_cast<int32_t>(new_h);
        return 1;
    }

    // A refused size returns before anything is posted, so the dialog stays open. Cancel skips
    // commit and leaves the old size in the members.
    void end_with(HWND content, int answer) override {
        if (answer == IDOK && !commit()) return;
        end_dialog_from_content(content, answer);
    }

    int32_t width_value = 0, height_value = 0, mode = 0;
    // Non-zero while the code itself may be rewriting a field, as opposed to the user typing.
    int32_t filtering = 0;
    // The field that gets the focus next time, not the one that has it now.
    int32_t focus_index = 0;
    // Indexed by control id minus 1: the width has id 1 and the height id 2.
    HWND edits[2] = {nullptr, nullptr};
};

dlg_new_class* find_new() { return find_open_dialog<dlg_new_class>(DIALOG_NEW); }

LRESULT new_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The dialog is looked up among the open ones for each message, so messages that come when it
    // is not listed get the default handling.
    dlg_new_class* d = find_new();
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE: {
        dialog_content_procedure(window, message, wparam, lparam);
        char number[16];
        text_format(number, sizeof number, "%d", {d->width_value});
        const DWORD style = WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL;
        d->edits[0] = create_dialog_edit(window, 1, width_at.x, width_at.y, edit_size.cx, edit_size.cy, style,
                                         edit_limit, "number", number);
        text_format(number, sizeof number, "%d", {d->height_value});
        d->edits[1] = create_dialog_edit(window, 2, height_at.x, height_at.y, edit_size.cx, edit_size.cy, style,
                                         edit_limit, "number", number);
        // Set after both handles are stored. Filling a field with its first number already sends
        // EN_UPDATE, and the handler below would otherwise use a handle that is still null.
        d->initialised = 1;
        return 0;
    }
    case WM_DESTROY:
        // The fields go first and their handles are cleared, before the shared handling of the
        // content window's end.
        destroy_dialog_edits(d->edits, 2);
        return dialog_content_procedure(window, message, wparam, lparam);
    case WM_SETFOCUS:
        // Each time the content window itself gets the focus it passes it on, in turn: width,
        // height, width and so on.
        if (d->initialised) focus_next_edit(d->edits, 2, &d->focus_index);
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // The ids 1 and 2 are also the values of IDOK and IDCANCEL. Checking for EN_UPDATE, and
        // returning 0 for every command, keeps a field's notification from being taken for an
        // answer.
        if (HIWORD(wparam) == EN_UPDATE && (id == 1 || id == 2) && d->initialised && !d->filtering) {
            d->filtering = 1;
            keep_edit_digits(d->edits[id - 1]);
            d->filtering = 0;
        }
        return 0;
    }
    default:
        // Enter and Escape go through end_with.
        return dialog_base_content_procedure(window, message, wparam, lparam);
    }
}

void copy_back(app_dlg_class* object, void* context) {
    auto* d = static_cast<dlg_new_class*>(object);
    auto* record = static_cast<canvas_size_record*>(context);
    record->width = d->width_value;
    record->height = d->height_value;
    // The mode goes back as it came; the dialog uses it only to choose its title.
    record->title_flag = d->mode;
}

} // namespace

int run_new_dialog(canvas_size_record* size, HWND parent) {
    if (!size) return 0;
    auto* d = new dlg_new_class;
    if (!d->prepare(*size, parent)) {
        delete d;
        return 0;
    }
    // The result is 1 only for OK; a cancelled dialog and one that could not be run both give 0.
    return run_modal_dialog(d, content_class, new_content_procedure, copy_back, size) == 1 ? 1 : 0;
}

// The box serves New and Canvas size alike, and opens for either only while New is offered.
int dialog_boxes::show_new_dialog(canvas_size_record* size, HWND parent) {
    if (!dialog_menu_allows(MENU_NEW)) return 0;
    return run_new_dialog(size, parent);
}
