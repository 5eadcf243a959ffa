// The print progress window: modeless, listed with the dialog manager so that the main window
// stays in the modal state while a job prints. It offers no way to cancel.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_info.h"
#include "platform/gdi/win_font.h"
#include "platform/json_text.h"
#include "platform/system/win_library.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

namespace {

constexpr const char* content_class = "ZEZUR_PRINT";
constexpr RECT title_at{8, 15, 260, 35};

// Read afresh at each use and possibly null, so callers test it before going on.
app_dlg_manager* manager() { return g_core.dlg_manager; }

dlg_print_class* open_print_dialog() { return find_open_dialog<dlg_print_class>(DIALOG_PRINT); }

// Every WM_COMMAND stops here, with or without effect; only other messages reach the shared dialog
// procedure.
INT_PTR print_dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) {
        // Ends the window as a modal one would be ended; the job closes it itself.
        if (LOWORD(wparam) == IDOK) EndDialog(window, 1);
        if (LOWORD(wparam) == IDCANCEL) EndDialog(window, 0);
        return 1;
    }
    return dialog_window_procedure(window, message, wparam, lparam);
}

// Only painting and edit colours use the shared content handling. Mouse and keyboard messages fall
// to the default procedure, so the window does not react to them itself.
LRESULT print_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
    case WM_DESTROY: return 0;
    case WM_PAINT:
    case WM_CTLCOLOREDIT: return dialog_content_procedure(window, message, wparam, lparam);
    default: return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

dlg_print_class::dlg_print_class() = default;
dlg_print_class::~dlg_print_class() = default;

int dlg_print_class::prepare(HWND parent_window) {
    if (!open_skin("print", 0, parent_window, DIALOG_PRINT, "print", title_at)) return 0;
    // The text is read once and kept, so paint and state_json give the same words for as long as
    // the window lives.
    dialog_text(text, sizeof text, "dlg_print", "info");
    text_rect = RECT{18, 58, 390, 170};
    initialised = 1;
    return 1;
}

void dlg_print_class::paint(HDC back_dc, HDC, const RECT&) {
    if (!initialised) return;
    draw_text_in_rect(back_dc, text, &text_rect, get_font_by_role("normal"));
}

std::string dlg_print_class::state_json() const { return ", \"text\": " + json_text(text); }

// Lists the object with the manager before creating the window, so it can be found by its id as
// soon as messages arrive. Returns null on any failure, with nothing left listed or registered.
HWND dialog_boxes::open_print_window(HWND owner) {
    if (!manager()) return nullptr;
    auto* window_object = new dlg_print_class;
    if (!window_object->prepare(owner)) {
        delete window_object;
        return nullptr;
    }
    if (!manager()->add(window_object)) {
        // The manager did not take the object, so it is still this function's to delete. Once it
        // is listed, close_print_window gives it up through the manager instead.
        delete window_object;
        return nullptr;
    }
    register_dialog_content_class(content_class, print_content_procedure);
    register_dialog_template(DIALOG_PRINT, content_class);
    HWND window = CreateDialogParamA(g_env.instance, MAKEINTRESOURCEA(DIALOG_PRINT), owner, print_dialog_procedure,
                                     static_cast<LPARAM>(DIALOG_PRINT));
    if (!window) {
        // With a null window this skips the destruction but still undoes the class registration
        // and the listing made above.
        close_print_window(nullptr);
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    // Paints the window now, without waiting for the caller to get back to its message loop.
    UpdateWindow(window);
    return window;
}

void dialog_boxes::close_print_window(HWND window) {
    // The order matters: Windows does not unregister a class while a window of it exists, and the
    // object must stay listed while the window's last messages are handled.
    if (window && IsWindow(window)) DestroyWindow(window);
    unregister_dialog_content_class(content_class);
    if (manager()) manager()->remove(DIALOG_PRINT);
}

int dialog_boxes::print_window_continue() {
    dlg_print_class* p = open_print_dialog();
    if (!p || !p->initialised || !p->dialog) return 1;
    return p->cancelled;
}
