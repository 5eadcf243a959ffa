/*
 * Routes the mouse, hint, timer and paint slots of a skinned dialog to its button row, and answers
 * 0 or draws nothing until the dialog is initialised. Both ways of closing meet in the virtual
 * end_with: a button that fires on mouse up, and the close message handled by the shared content
 * procedure. The remaining helpers run before that, loading the skin, then adding the buttons,
 * then creating the edit field in the content window.
 */
#include "dialogs/dlg_base.h"

#include "platform/text_format.h"
#include "platform/window/win_window.h"

HBITMAP dlg_base_class::get_backdrop() { return dlg_desktop_backdrop(); }

// Before initialisation the output arguments stay unwritten, so a caller may read them only after
// a nonzero result.
int dlg_base_class::hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) {
    return initialised ? buttons.hint_hit_test(px, py, hint_x, hint_y, key, style) : 0;
}

int dlg_base_class::on_mouse_down(HWND hwnd, int px, int py) {
    return initialised ? buttons.mouse_down(hwnd, px, py) : 0;
}

int dlg_base_class::on_mouse_move(HWND hwnd, int px, int py) {
    return initialised ? buttons.mouse_move(hwnd, px, py) : 0;
}

int dlg_base_class::on_mouse_up(HWND hwnd, int px, int py) {
    if (!initialised) return 0;
    const int answer = buttons.mouse_up(hwnd, px, py);
    if (!answer) return 0;
    // The call is virtual, so a derived dialog can commit its values before the window ends.
    end_with(hwnd, answer);
    return 1;
}

int dlg_base_class::on_timer(HWND hwnd) { return initialised ? buttons.timer(hwnd) : 0; }

void dlg_base_class::paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) {
    if (initialised) buttons.paint(back_dc, window_dc, paint_rect);
}

void dlg_base_class::end_with(HWND content, int answer) { end_dialog_from_content(content, answer); }

int dlg_base_class::open_skin(const char* folder, int with_language, HWND parent_window, int id, const char* title_key,
                              const RECT& title_at) {
    char picture[DIALOG_TITLE_SIZE], mask[DIALOG_TITLE_SIZE];
    text_format(picture, sizeof picture, "Rdlg\\%s\\back.jpg", {folder});
    text_format(mask, sizeof mask, "Rdlg\\%s\\backa.bmp", {folder});
    // Nothing on the dialog has been set at this point, so a failed load leaves placement, active
    // flag and title as they were.
    if (!load_skin(picture, mask, with_language)) return 0;
    set_placement(nullptr, nullptr, parent_window, id);
    active = 1;
    char caption[DIALOG_TITLE_SIZE];
    dialog_text(caption, sizeof caption, "dlg", title_key);
    set_title(caption, title_at.left, title_at.top, title_at.right, title_at.bottom);
    return 1;
}

int dlg_base_class::add_ok_cancel(const char* folder, POINT ok_at, POINT cancel_at, const char* ok_hint,
                                  const char* cancel_hint) {
    char ok[DIALOG_TITLE_SIZE], cancel[DIALOG_TITLE_SIZE];
    text_format(ok, sizeof ok, "Rdlg\\%s\\ok.jpg", {folder});
    text_format(cancel, sizeof cancel, "Rdlg\\%s\\cancel.jpg", {folder});
    // A failed OK picture stops the chain before Cancel is tried. If Cancel fails, OK is already
    // in the row, so the caller must give up the whole dialog.
    return buttons.add(ok, 0, ok_at.x, ok_at.y, ok_hint, IDOK) &&
           buttons.add(cancel, 0, cancel_at.x, cancel_at.y, cancel_hint, IDCANCEL);
}

LRESULT dialog_base_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == MSG_DIALOG_CLOSE) {
        // The content window's control id is the dialog id plus DIALOG_CONTENT_ID_BASE, so
        // subtracting the base gives the id to look up. The dynamic cast gives null for a dialog
        // of another family, and the message then falls through to the general procedure.
        auto* d = dynamic_cast<dlg_base_class*>(
            find_open_dialog<app_dlg_class>(GetDlgCtrlID(window) - DIALOG_CONTENT_ID_BASE));
        if (d) {
            d->end_with(window, wparam ? IDOK : IDCANCEL);
            return 0;
        }
    }
    return dialog_content_procedure(window, message, wparam, lparam);
}

int dlg_one_edit_class::prepare_one_edit(HWND parent_window) {
    // The folder name is passed twice because it also serves as the title key.
    if (!open_skin(look_.folder, 0, parent_window, look_.id, look_.folder, look_.title_at) ||
        !add_ok_cancel(look_.folder, look_.ok_at, look_.cancel_at, look_.ok_hint, look_.cancel_hint))
        return 0;
    timer_period = DIALOG_TIMER_MS;
    content_decides = 1;
    return 1;
}

void dlg_one_edit_class::create_edit(HWND content, DWORD style, int limit, const char* text) {
    const RECT& r = look_.edit_at;
    // The look stores edges, while the edit wants a size: left 10 and right 60 give a width of 50.
    edit = create_dialog_edit(content, 1, r.left, r.top, r.right - r.left, r.bottom - r.top, style, limit, "normal",
                              text);
}
