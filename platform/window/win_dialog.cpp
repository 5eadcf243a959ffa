/*
 * Builds dialog windows from templates, runs the loop that makes one modal, and turns Tab, Enter
 * and Escape into focus moves and WM_COMMAND messages. Creation makes the frame, then its
 * controls, and hands WM_INITDIALOG to the dialog procedure only when the controls exist. A modal
 * call then holds the owner disabled, pumps messages until EndDialog marks the window as ended,
 * releases the owner and destroys the dialog. Other messages reach the dialog procedure first and
 * fall back to DefDlgProcA when it returns zero. Handlers may destroy windows, so IsWindow is
 * checked again after calls that run them.
 */
#include "platform/window/win_dialog.h"

#include "platform/backends/backend.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <map>
#include <memory>

// Dialog windows, their templates, the modal loop and the dialog keys.

using namespace platform_internal;

namespace {

constexpr const char* dialog_class = "#32770";
constexpr int pixels_per_unit = 2;

// Keyed by the integer packed into a MAKEINTRESOURCEA name. Registering an id again overwrites its
// entry, and pointers from find_template stay valid while other ids are added.
std::map<int, dialog_template> g_templates;

// Carried through lpCreateParams to WM_NCCREATE. It lives on the stack of create_dialog, so
// nothing may keep a pointer to it after CreateWindowExA returns.
struct creation {
    DLGPROC procedure;
    LPARAM param;
};

// A window counts as its own descendant. The climb ends at the first window without WS_CHILD, so a
// popup owned by the dialog is not part of it.
bool is_descendant(HWND w, HWND ancestor) {
    for (HWND p = w; p; p = (p->style & WS_CHILD) ? p->parent : nullptr) {
        if (p == ancestor) return true;
    }
    return false;
}

// The dialog's direct child that holds w (w itself when it is one).
HWND control_of(HWND dialog, HWND w) {
    while (w && (w->style & WS_CHILD) && w->parent != dialog) w = w->parent;
    return (w && (w->style & WS_CHILD) && w->parent == dialog) ? w : nullptr;
}

// Prefers the first visible, enabled child with WS_TABSTOP and falls back to the first visible,
// enabled one; null when there is none.
HWND first_focusable(HWND dialog) {
    HWND first = nullptr;
    for (HWND c : dialog->children) {
        if (!(c->style & WS_VISIBLE) || !IsWindowEnabled(c)) continue;
        if (c->style & WS_TABSTOP) return c;
        if (!first) first = c;
    }
    return first;
}

HWND next_tab_stop(HWND dialog, HWND from, bool backwards) {
    std::vector<HWND> stops;
    for (HWND c : dialog->children) {
        if ((c->style & WS_VISIBLE) && IsWindowEnabled(c) && (c->style & WS_TABSTOP)) stops.push_back(c);
    }
    if (stops.empty()) return first_focusable(dialog);
    auto it = std::find(stops.begin(), stops.end(), from);
    if (it == stops.end()) return backwards ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(it - stops.begin());
    // Adding the size before subtracting one keeps the unsigned index from wrapping: with three
    // stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
    return backwards ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

void focus_dialog(HWND dialog) {
    HWND target = IsWindow(dialog->dialog_focus) && is_descendant(dialog->dialog_focus, dialog)
                      ? dialog->dialog_focus
                      : first_focusable(dialog);
    HWND focus = GetFocus();
    if (focus && is_descendant(focus, dialog) && focus != dialog) return;
    SetFocus(target ? target : dialog);
}

LRESULT CALLBACK_dialog_procedure(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
        auto* c = static_cast<creation*>(cs->lpCreateParams);
        w->is_dialog = true;
        w->dialog_procedure = c ? c->procedure : nullptr;
        return TRUE;
    }
    // WM_INITDIALOG is left out because create_dialog calls the procedure with it directly and
    // uses the raw return value to decide the focus.
    if (w->dialog_procedure && message != WM_INITDIALOG) {
        // Cleared before each call so that a result left by an earlier message is not returned for
        // this one.
        w->dialog_result_slot = 0;
        INT_PTR handled = w->dialog_procedure(w, message, wparam, lparam);
        if (!IsWindow(w)) return 0;
        if (handled) {
            // These messages return the procedure's own result; the others the DWLP_MSGRESULT slot.
            if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORDLG) return handled;
            return w->dialog_result_slot;
        }
    }
    return DefDlgProcA(w, message, wparam, lparam);
}

HWND create_dialog(const dialog_template* t, HWND parent, DLGPROC procedure, LPARAM param) {
    if (!t) return nullptr;
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CALLBACK_dialog_procedure;
        wc.lpszClassName = dialog_class;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        registered = RegisterClassA(&wc) != 0;
    }
    HWND owner = parent ? top_level_of(parent) : nullptr;
    creation c{procedure, param};
    // Created hidden whatever the template says, so that the controls exist and WM_INITDIALOG has
    // run before it is shown.
    DWORD style = (t->style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog = CreateWindowExA(0, dialog_class, t->title.c_str(), style, t->x * pixels_per_unit,
                                  t->y * pixels_per_unit, t->cx * pixels_per_unit, t->cy * pixels_per_unit, owner,
                                  nullptr, nullptr, &c);
    if (!dialog) return nullptr;
    for (const auto& item : t->items) {
        HWND control = CreateWindowExA(0, item.class_name.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                       item.x * pixels_per_unit, item.y * pixels_per_unit, item.cx * pixels_per_unit,
                                       item.cy * pixels_per_unit, dialog,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), nullptr, nullptr);
        if (!control || !IsWindow(dialog)) {
            if (IsWindow(dialog)) DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = first_focusable(dialog);
    // A nonzero result asks for the default focus; zero means the procedure has placed it. Without
    // a procedure the default applies.
    INT_PTR set_focus = procedure ? procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) : TRUE;
    if (!IsWindow(dialog)) return nullptr;
    if (t->style & WS_VISIBLE) ShowWindow(dialog, SW_SHOW);
    if (set_focus && IsWindow(dialog) && IsWindowVisible(dialog)) {
        if (first) {
            SetFocus(first);
        } else {
            SetFocus(dialog);
        }
    }
    return IsWindow(dialog) ? dialog : nullptr;
}

const dialog_template* find_template(const char* name) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    auto it = g_templates.find(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
    return it == g_templates.end() ? nullptr : &it->second;
}

// Counts the modal loops over one owner. WM_ENABLE goes out only when the enabled state really
// flips: for two nested dialogs over an enabled owner, the count going from 0 to 1 sends it and
// from 1 to 2 does not.
void hold_owner(HWND owner, int change) {
    if (!IsWindow(owner)) return;
    bool before = IsWindowEnabled(owner) != FALSE;
    owner->modal_holds += change;
    bool after = IsWindowEnabled(owner) != FALSE;
    if (before != after) SendMessageA(owner, WM_ENABLE, after ? TRUE : FALSE, 0);
}

INT_PTR run_modal(HWND dialog) {
    if (!dialog) return -1;
    // Read now because the dialog may be gone when the loop ends.
    HWND owner = dialog->owner;
    hold_owner(owner, +1);
    if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOW);
    if (GetFocus() == nullptr || !is_descendant(GetFocus(), dialog)) focus_dialog(dialog);
    int answer;
    if (take_dialog_answer(&answer)) {
        // Posted, so the loop below delivers it as it would a button's command.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    } else if (platform_backend* b = platform_current_backend(); b && b->unattended()) {
        // Nobody can answer it: it is dismissed as Escape would.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    MSG msg;
    bool quit = false;
    int quit_code = 0;
    while (IsWindow(dialog) && !dialog->dialog_ended) {
        // WM_QUIT ends this loop too. Its code is kept and posted again after the cleanup, so that
        // the loop outside also sees it.
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            quit = true;
            quit_code = static_cast<int>(msg.wParam);
            break;
        }
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    INT_PTR result = IsWindow(dialog) && dialog->dialog_ended ? dialog->dialog_result : (IsWindow(dialog) ? 0 : 0);
    // The owner comes back before the dialog goes, so that activation returns to it.
    hold_owner(owner, -1);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (quit) PostQuitMessage(quit_code);
    return result;
}

} // namespace

void platform_register_dialog_template(int id, const dialog_template& dialog) { g_templates[id] = dialog; }

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const dialog_template* dialog, HWND parent, DLGPROC procedure, LPARAM param) {
    if (!dialog) return -1;
    dialog_template hidden = *dialog;
    hidden.style &= ~WS_VISIBLE; // shown once its owner is held
    HWND w = create_dialog(&hidden, parent, procedure, param);
    if (w && (dialog->style & WS_VISIBLE) == 0) {
        // Modal dialogs are always shown.
    }
    return run_modal(w);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, const char* template_name, HWND parent, DLGPROC procedure, LPARAM param) {
    return DialogBoxIndirectParamA(instance, find_template(template_name), parent, procedure, param);
}

HWND CreateDialogIndirectParamA(HINSTANCE, const dialog_template* dialog, HWND parent, DLGPROC procedure, LPARAM param) {
    return create_dialog(dialog, parent, procedure, param);
}

HWND CreateDialogParamA(HINSTANCE instance, const char* template_name, HWND parent, DLGPROC procedure, LPARAM param) {
    return CreateDialogIndirectParamA(instance, find_template(template_name), parent, procedure, param);
}

// Only records the result, so a dialog procedure can go on using its window after the call. When
// called during WM_INITDIALOG, the flag is already set when run_modal reaches its loop, and no
// message is pumped.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!IsWindow(dialog) || !dialog->is_dialog) return FALSE;
    dialog->dialog_ended = true;
    dialog->dialog_result = result;
    PostMessageA(dialog, WM_NULL, 0, 0); // wakes the loop
    return TRUE;
}

BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
    if (!IsWindow(dialog) || !msg || !msg->hwnd || !is_descendant(msg->hwnd, dialog)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The control that would get the key is asked first. An edit field with ES_MULTILINE and
        // ES_WANTRETURN claims all keys for Enter only, so Escape still cancels the dialog.
        LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        switch (msg->wParam) {
        case VK_TAB:
            if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
                HWND current = control_of(dialog, GetFocus());
                HWND next = next_tab_stop(dialog, current, GetKeyState(VK_SHIFT) < 0);
                if (next) SetFocus(next);
                return TRUE;
            }
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            if (!(code & DLGC_WANTALLKEYS)) {
                int id = msg->wParam == VK_RETURN ? IDOK : IDCANCEL;
                // Returning without TranslateMessage keeps the key from also reaching the control
                // as WM_CHAR.
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                return TRUE;
            }
            break;
        default: break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!IsWindow(dialog)) return 0;
    switch (message) {
    // Closing becomes a cancel command, so the dialog procedure decides whether the dialog ends.
    case WM_CLOSE: PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE) {
            focus_dialog(dialog);
        } else if (HWND f = GetFocus(); f && is_descendant(f, dialog)) {
            // Remembered for focus_dialog, which returns the focus here on the next activation.
            dialog->dialog_focus = f;
        }
        return 0;
    case WM_SETFOCUS: focus_dialog(dialog); return 0;
    default: return DefWindowProcA(dialog, message, wparam, lparam);
    }
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, char* text, int size) {
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), text, size));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return SendMessageA(GetDlgItem(dialog, id), message, wparam, lparam);
}
