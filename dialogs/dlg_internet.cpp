// The internet address dialog: one field for the address of a picture to open. Whatever was
// typed reaches the caller on every exit; the result tells it whether to use it.
#include "dialogs/dlg_input.h"

#include "framework/app_system.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "shell/app_core.h"

#include <cstring>

namespace {

constexpr const char* content_class = "ZEZUR_INTERNET";
constexpr RECT title_at{8, 15, 260, 35};
constexpr POINT ok_at{336, 5};
constexpr POINT cancel_at{371, 5};
constexpr RECT edit_at{45, 95, 45 + 320, 95 + 17};

class dlg_internet_class : public app_dlg_class {
public:
    HBITMAP get_backdrop() override { return dlg_desktop_backdrop(); }
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) override {
        return initialised ? buttons.hint_hit_test(px, py, hint_x, hint_y, key, style) : 0;
    }
    int on_mouse_down(HWND hwnd, int px, int py) override { return initialised ? buttons.mouse_down(hwnd, px, py) : 0; }
    int on_mouse_move(HWND hwnd, int px, int py) override { return initialised ? buttons.mouse_move(hwnd, px, py) : 0; }
    int on_mouse_up(HWND hwnd, int px, int py) override {
        if (!initialised) return 0;
        const int answer = buttons.mouse_up(hwnd, px, py);
        if (!answer) return 0;
        end_dialog_from_content(hwnd, answer);
        return 1;
    }
    int on_timer(HWND hwnd) override { return initialised ? buttons.timer(hwnd) : 0; }
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (initialised) buttons.paint(back_dc, window_dc, paint_rect);
    }

    int prepare(const char* given, HWND parent_window) {
        if (!load_skin("Rdlg\\internet\\back.jpg", "Rdlg\\internet\\backa.bmp", 0)) return 0;
        set_placement(nullptr, nullptr, parent_window, DIALOG_INTERNET);
        active = 1;
        char caption[DIALOG_TITLE_SIZE];
        dialog_text(caption, sizeof caption, "dlg", "internet");
        set_title(caption, title_at.left, title_at.top, title_at.right, title_at.bottom);
        if (!buttons.add("Rdlg\\internet\\ok.jpg", 0, ok_at.x, ok_at.y, "dlg_internet_yes", IDOK) ||
            !buttons.add("Rdlg\\internet\\cancel.jpg", 0, cancel_at.x, cancel_at.y, "dlg_internet_no", IDCANCEL))
            return 0;
        copy_bounded(address, sizeof address, given);
        timer_period = DIALOG_TIMER_MS;
        content_decides = 1;
        return 1;
    }

    int32_t initialised = 0;
    int32_t created = 0;
    char address[DIALOG_TEXT_SIZE] = {};
    HWND edit = nullptr;
    dialog_button_row buttons;
};

dlg_internet_class* find_internet() {
    return g_core.dlg_manager ? static_cast<dlg_internet_class*>(g_core.dlg_manager->find(DIALOG_INTERNET, nullptr))
                              : nullptr;
}

LRESULT internet_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    dlg_internet_class* d = find_internet();
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE:
        dialog_content_procedure(window, message, wparam, lparam);
        d->edit = create_dialog_edit(window, 1, edit_at.left, edit_at.top, edit_at.right - edit_at.left,
                                     edit_at.bottom - edit_at.top, WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL,
                                     static_cast<int>(DIALOG_TEXT_SIZE - 1), "normal", d->address);
        d->created = 1;
        d->initialised = 1;
        return 0;
    case WM_DESTROY:
        if (d->edit) {
            GetWindowTextA(d->edit, d->address, sizeof d->address);
            DestroyWindow(d->edit);
        }
        d->edit = nullptr;
        return dialog_content_procedure(window, message, wparam, lparam);
    case WM_SETFOCUS:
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

int run_internet_dialog(HWND parent, char* address) {
    if (!address) return 0;
    auto* d = new dlg_internet_class;
    if (!d->prepare(address, parent)) {
        delete d;
        return 0;
    }
    return run_modal_dialog(d, content_class, internet_content_procedure, copy_back, address) == 1 ? 1 : 0;
}

int show_internet_dialog(HWND parent, char* address) {
    if (!dialog_menu_allows(MENU_COMMAND_ADDRESS)) return 0;
    return run_internet_dialog(parent, address);
}
