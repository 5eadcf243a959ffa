// The layer name dialog: one field holding the name; OK takes it (an empty field gives four
// blanks, so that no layer is left without a name).
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "dialogs/dlg_input.h"
#include "framework/system/app_system.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"

#include <cstring>

namespace {

constexpr const char* content_class = "ZEZUR_LAYERNAME";
constexpr one_edit_look look{.folder = "layername",
                             .id = DIALOG_LAYERNAME,
                             .title_at = {25, 15, 260, 35},
                             .ok_at = {266, 10},
                             .cancel_at = {301, 10},
                             .ok_hint = "dlg_layername_yes",
                             .cancel_hint = "dlg_layername_no",
                             .edit_at = {26, 70, 26 + 298, 70 + 20}};
constexpr const char* empty_name = "    ";

// Set while the dialog ends itself, so that its content going away otherwise counts as OK.
bool g_ending = false;

class dlg_layername_class : public dlg_one_edit_class {
public:
    dlg_layername_class() : dlg_one_edit_class(look) {}

    int prepare(const char* given, HWND parent_window) {
        if (!prepare_one_edit(parent_window)) return 0;
        copy_bounded(name, sizeof name, given);
        return 1;
    }

    void commit() {
        if (!edit) return;
        char typed[LAYER_NAME_SIZE] = {};
        GetWindowTextA(edit, typed, sizeof typed);
        copy_bounded(name, sizeof name, typed[0] ? typed : empty_name);
    }

    void end_with(HWND content, int answer) override {
        if (answer == IDOK) commit();
        g_ending = true;
        end_dialog_from_content(content, answer);
    }

    char name[LAYER_NAME_SIZE] = {};
};

dlg_layername_class* find_layername() { return find_open_dialog<dlg_layername_class>(DIALOG_LAYERNAME); }

LRESULT layername_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    dlg_layername_class* d = find_layername();
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE:
        dialog_content_procedure(window, message, wparam, lparam);
        d->create_edit(window, ES_AUTOHSCROLL, static_cast<int>(LAYER_NAME_SIZE - 1), d->name);
        d->initialised = 1;
        return 0;
    case WM_DESTROY:
        if (!g_ending) {
            // Going away without having ended itself (from outside): the dialog is told to end.
            PostMessageA(GetParent(window), WM_COMMAND, IDOK, 1);
        }
        if (d->edit) DestroyWindow(d->edit);
        d->edit = nullptr;
        return dialog_content_procedure(window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (d->initialised && d->edit) SetFocus(d->edit);
        return 0;
    default:
        // Enter and Escape go through end_with.
        return dialog_base_content_procedure(window, message, wparam, lparam);
    }
}

void copy_back(app_dlg_class* object, void* context) {
    std::memcpy(static_cast<char*>(context), static_cast<dlg_layername_class*>(object)->name, LAYER_NAME_SIZE);
}

} // namespace

int dialog_boxes::show_layername_dialog(char* name, HWND parent) {
    if (!name) return 0;
    auto* d = new dlg_layername_class;
    if (!d->prepare(name, parent)) {
        delete d;
        return 0;
    }
    g_ending = false;
    const INT_PTR result = run_modal_dialog(d, content_class, layername_content_procedure, copy_back, name);
    g_ending = false;
    return result == 1 ? 1 : 0;
}
