// The internet address dialog: one field for the address of a picture to open. Whatever was
// typed reaches the caller on every exit; the result tells it whether to use it.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "dialogs/dlg_input.h"
#include "framework/system/app_system.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"

#include <cstring>

namespace {

// Runs a one-field modal dialog over a text buffer that the caller owns. The buffer's text is
// copied into the dialog object, shown in an edit control, read back when the content window is
// destroyed, and handed to the caller by copy_back. The window procedure finds its object through
// the open-dialog lookup, so the object holds the text between these steps.
constexpr const char* content_class = "ZEZUR_INTERNET";
constexpr one_edit_look look{.folder = "internet",
                             .id = DIALOG_INTERNET,
                             .title_at = {8, 15, 260, 35},
                             .ok_at = {336, 5},
                             .cancel_at = {371, 5},
                             .ok_hint = "dlg_internet_yes",
                             .cancel_hint = "dlg_internet_no",
                             .edit_at = {45, 95, 45 + 320, 95 + 17}};

// Only its buttons end it, with nothing to commit: the base's slots serve as they are.
class dlg_internet_class : public dlg_one_edit_class {
public:
    dlg_internet_class() : dlg_one_edit_class(look) {}

    int prepare(const char* given, HWND parent_window) {
        if (!prepare_one_edit(parent_window)) return 0;
        copy_bounded(address, sizeof address, given);
        return 1;
    }

    // Set once the field has been made. Until then copy_back leaves the caller's buffer as it was.
    int32_t created = 0;
    char address[DIALOG_TEXT_SIZE] = {};
};

dlg_internet_class* find_internet() { return find_open_dialog<dlg_internet_class>(DIALOG_INTERNET); }

LRESULT internet_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    dlg_internet_class* d = find_internet();
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE:
        dialog_content_procedure(window, message, wparam, lparam);
        // The limit is one below the buffer size, which leaves room for the terminator when the
        // text is read back.
        d->create_edit(window, WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, static_cast<int>(DIALOG_TEXT_SIZE - 1),
                       d->address);
        d->created = 1;
        d->initialised = 1;
        return 0;
    case WM_DESTROY:
        if (d->edit) {
            // The text must be fetched before the field is destroyed, since copy_back reads only
            // the object's copy.
            GetWindowTextA(d->edit, d->address, sizeof d->address);
            DestroyWindow(d->edit);
        }
        d->edit = nullptr;
        return dialog_content_procedure(window, message, wparam, lparam);
    case WM_SETFOCUS:
        // Focus can arrive before WM_CREATE has made the field, hence the check.
        if (d->initialised) focus_edit_all(d->edit);
        return 0;
    default:
        // MSG_DIALOG_CLOSE ends it at once: there is nothing to check.
        return dialog_content_procedure(window, message, wparam, lparam);
    }
}

void copy_back(app_dlg_class* object, void* context) {
    auto* d = static_cast<dlg_internet_class*>(object);
    if (d->created) copy_bounded(static_cast<char*>(context), DIALOG_TEXT_SIZE, d->address);
}

} // namespace

// The buffer must hold DIALOG_TEXT_SIZE bytes, because copy_back writes up to that bound. Only an
// answer of 1 (IDOK) gives 1; a failed preparation leaves the buffer untouched.
int run_internet_dialog(HWND parent, char* address) {
    if (!address) return 0;
    auto* d = new dlg_internet_class;
    if (!d->prepare(address, parent)) {
        delete d;
        return 0;
    }
    return run_modal_dialog(d, content_class, internet_content_procedure, copy_back, address) == 1 ? 1 : 0;
}

int dialog_boxes::show_internet_dialog(HWND parent, char* address) {
    if (!dialog_menu_allows(MENU_OPEN_ADDRESS)) return 0;
    return run_internet_dialog(parent, address);
}
