#pragma once
#include "dialogs/dlg_shared.h"
#include "program/records/core_record.h"

#include <string>

// What every skinned dialog of the program adds to the dialog base the same way: the
// initialised flag (every slot does nothing and answers 0 until the dialog is ready), the
// desktop as backdrop, and its OK, Cancel, Yes and No buttons run by the dialogs' button
// protocol. A dialog derives from this, adds its own fields and overrides only the slots where
// it does more than its buttons; a fired button (and Enter and Escape where the content
// decides) goes through end_with, which a dialog with values to commit overrides.
class dlg_base_class : public app_dlg_class {
public:
    dlg_base_class() = default;
    ~dlg_base_class() override = default;

    HBITMAP get_backdrop() override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) override;
    int on_mouse_down(HWND hwnd, int px, int py) override;
    int on_mouse_move(HWND hwnd, int px, int py) override;
    // The selected button fires: end_with its answer.
    int on_mouse_up(HWND hwnd, int px, int py) override;
    int on_timer(HWND hwnd) override;
    // The buttons; dialogs with texts and pictures of their own draw them around these.
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override;

    // How a button, Enter or Escape ends the dialog (answer IDOK or IDCANCEL): by default it
    // ends at once with that answer.
    virtual void end_with(HWND content, int answer);

    // The first steps of every prepare: the skin "Rdlg\<folder>\back.jpg" with its mask
    // "backa.bmp" (in the language's folder when with_language), placed centred in the parent
    // under the dialog id, active, and the title from key title_key of section "dlg" in the
    // rect. 0 when the skin is missing.
    int open_skin(const char* folder, int with_language, HWND parent_window, int id, const char* title_key,
                  const RECT& title_at);
    // The OK and Cancel pair of the input dialogs: "Rdlg\<folder>\ok.jpg" and "cancel.jpg" with
    // their hint keys; 0 when either is missing.
    int add_ok_cancel(const char* folder, POINT ok_at, POINT cancel_at, const char* ok_hint, const char* cancel_hint);

    // Fields of the dialog's own for the state dump (developer tools and tests), each
    // preceded by ", "; empty by default.
    virtual std::string state_json() const { return std::string(); }

    int32_t initialised = 0;
    dialog_button_row buttons;
};

// Where a dialog of one text field has its parts: the skin folder (also the folder of its OK
// and Cancel and its title key), the dialog id, the title, the buttons with their hint keys and
// the field.
struct one_edit_look {
    const char* folder;
    int id;
    RECT title_at;
    POINT ok_at, cancel_at;
    const char* ok_hint;
    const char* cancel_hint;
    RECT edit_at;
};

// A dialog of one text field, OK and Cancel; its content decides on Enter and Escape. What the
// field holds, and when it is taken, is the dialog's own.
class dlg_one_edit_class : public dlg_base_class {
public:
    explicit dlg_one_edit_class(const one_edit_look& look) : look_(look) {}

    // The skin, the buttons and the timer; 0 when a picture is missing.
    int prepare_one_edit(HWND parent_window);
    // The field in the content window (control id 1) with the style given (WS_CHILD and
    // WS_VISIBLE added), at most limit bytes, showing text.
    void create_edit(HWND content, DWORD style, int limit, const char* text);

    HWND edit = nullptr;

private:
    const one_edit_look& look_;
};

// The open dialog of that id as its class (the procedures find their object this way on every
// message), or null.
template <class dialog_type> dialog_type* find_open_dialog(int id) {
    return g_core.dlg_manager ? static_cast<dialog_type*>(g_core.dlg_manager->find(id, nullptr)) : nullptr;
}

// The content procedure shared by the dialogs whose content only ends them through end_with:
// MSG_DIALOG_CLOSE (Enter 1, Escape 0) ends the open dialog of the content's id; everything
// else is dialog_content_procedure's.
LRESULT dialog_base_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
