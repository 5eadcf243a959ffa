// The mail dialog: the recipient's address, a subject and a text for the current picture, which
// goes along as an attachment through the mail adapter. Without a mail system the desktop's
// mail program opens on an empty "mailto:" address instead.
#include "adapters/mail/mm_mail.h"
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "framework/system/app_system.h"
#include "platform/devices/win_mapi.h"
#include "platform/gdi/win_font.h"
#include "platform/system/win_shell.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <cstring>

namespace {

constexpr const char* content_class = "ZEZUR_MAIL";
constexpr RECT title_at{8, 15, 260, 35};
constexpr POINT yes_at{336, 5};
constexpr POINT no_at{371, 5};
constexpr int edit_count = 3;
constexpr RECT edits_at[edit_count] = {{73, 51, 73 + 320, 51 + 16},
                                       {73, 79, 73 + 320, 79 + 16},
                                       {73, 104, 73 + 320, 104 + 75}};
// The labels left of the fields.
constexpr RECT labels_at[edit_count] = {{10, 51, 68, 67}, {10, 79, 68, 95}, {10, 104, 68, 120}};
constexpr const char* label_keys[edit_count] = {"info0", "info1", "info2"};
constexpr int field_limit = static_cast<int>(DIALOG_TEXT_SIZE - 1);
constexpr int attachment_stride = 512;
// The root window's timer that watches the mail program after the dialog has closed.
constexpr UINT_PTR mail_watch_timer = 0x4D41;
constexpr UINT mail_watch_ms = 250;

// The address is not one the mail program is handed: it is told, and selected for mending.
void tell_not_an_address(HWND owner, const char* address) {
    char pattern[DIALOG_TEXT_SIZE], message[DIALOG_TEXT_SIZE * 2];
    dialog_text(pattern, sizeof pattern, "msg", "mail_address");
    text_format(message, sizeof message, pattern, {address});
    show_message_box(message, owner, MESSAGE_BOX_OK);
}

// An address pasted from elsewhere often brings a blank before or after it; those are not
// part of it (one inside still is, and is refused).
void trim_blanks(char* text) {
    const size_t length = std::strlen(text);
    size_t first = 0, end = length;
    while (first < end && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (end > first && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    std::memmove(text, text + first, end - first);
    text[end - first] = '\0';
}

void tell_mail_failure(HWND owner) {
    char message[DIALOG_TEXT_SIZE];
    dialog_text(message, sizeof message, "msg", "mailfail");
    show_message_box(message, owner, MESSAGE_BOX_OK);
}

// The mail program has the message and runs on while the window stays live; when it gives up,
// the user is told as soon as no dialog is open and no stroke or menu is under way. The watch
// ends with the last run.
void watch_mail_program(HWND window, UINT, UINT_PTR id, DWORD) {
    if (g_env.modal_open || !ui_is_idle()) return;
    const mapi_send_outcome outcome = mapi_take_send_outcome();
    if (outcome.running == 0) KillTimer(window, id);
    if (outcome.failed > 0) tell_mail_failure(window);
}

// The texts of the last message sent, which fill the fields at every opening.
char* remembered(int index) {
    char* texts[edit_count] = {g_params.mail_address, g_params.mail_subject, g_params.mail_text};
    return texts[index];
}

class dlg_mail_class : public dlg_base_class {
public:
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        HFONT font = get_font_by_role("info");
        for (int i = 0; i < edit_count; ++i) {
            char label[64];
            dialog_text(label, sizeof label, "dlg_mail", label_keys[i]);
            draw_text_in_rect(back_dc, label, &labels_at[i], font);
        }
        buttons.paint(back_dc, window_dc, paint_rect);
    }

    int prepare(const char* attachment, HWND parent_window) {
        if (!open_skin("mail", 0, parent_window, DIALOG_MAIL, "mail", title_at) ||
            !buttons.add("Rdlg\\mail\\yes.jpg", 0, yes_at.x, yes_at.y, "dlg_mail_yes", IDOK) ||
            !buttons.add("Rdlg\\mail\\no.jpg", 0, no_at.x, no_at.y, "dlg_mail_no", IDCANCEL))
            return 0;
        copy_bounded(attachment_path, sizeof attachment_path, attachment);
        timer_period = DIALOG_TIMER_MS;
        content_decides = 1;
        return 1;
    }

    // Sends the message; 1 when the mail program has it (it then runs on its own, watched from
    // the root window). An address the mail program is not handed once the blanks around it are
    // gone (none, no "@", or anything that is not a plain user@host) is told and selected for mending; a message that could not
    // be handed over is reported, and the fields stay.
    int send() {
        char address[DIALOG_TEXT_SIZE] = {};
        GetWindowTextA(edits[0], address, sizeof address);
        trim_blanks(address);
        if (!mapi_address_acceptable(address)) {
            tell_not_an_address(dialog, address);
            focus_edit_all(edits[0]);
            focus_index = 1;
            return 0;
        }
        char subject[DIALOG_TEXT_SIZE] = {}, text[DIALOG_TEXT_SIZE] = {};
        GetWindowTextA(edits[1], subject, sizeof subject);
        GetWindowTextA(edits[2], text, sizeof text);
        copy_bounded(remembered(0), DIALOG_TEXT_SIZE, address);
        copy_bounded(remembered(1), DIALOG_TEXT_SIZE, subject);
        copy_bounded(remembered(2), DIALOG_TEXT_SIZE, text);
        char path[attachment_stride] = {};
        copy_bounded(path, sizeof path, attachment_path);
        if (Mail_SendMail(subject, text, address, 1, attachment_stride, path)) {
            if (g_env.main_hwnd) SetTimer(g_env.main_hwnd, mail_watch_timer, mail_watch_ms, watch_mail_program);
            return 1;
        }
        tell_mail_failure(dialog);
        focus_edit_all(edits[0]);
        return 0;
    }

    void end_with(HWND content, int answer) override {
        if (answer == IDOK && !send()) {
            InvalidateRect(content, nullptr, FALSE);
            return;
        }
        // Both buttons close it with OK: the caller does not look at the answer.
        end_dialog_from_content(content, IDOK);
    }

    char attachment_path[DIALOG_TEXT_SIZE] = {};
    HWND edits[edit_count] = {nullptr, nullptr, nullptr};
    int32_t focus_index = 0;
};

dlg_mail_class* find_mail() { return find_open_dialog<dlg_mail_class>(DIALOG_MAIL); }

LRESULT mail_content_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    dlg_mail_class* d = find_mail();
    if (!d) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE: {
        dialog_content_procedure(window, message, wparam, lparam);
        constexpr DWORD single = WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL;
        constexpr DWORD styles[edit_count] = {single, single, single | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN};
        for (int i = 0; i < edit_count; ++i) {
            const RECT& r = edits_at[i];
            d->edits[i] = create_dialog_edit(window, i + 1, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                             styles[i], field_limit, "normal", remembered(i));
        }
        d->initialised = 1;
        return 0;
    }
    case WM_DESTROY:
        destroy_dialog_edits(d->edits, edit_count);
        return dialog_content_procedure(window, message, wparam, lparam);
    case WM_SETFOCUS:
        if (d->initialised) focus_next_edit(d->edits, edit_count, &d->focus_index);
        return 0;
    default:
        // Enter (outside the text field, which keeps it for a line break) and Escape go
        // through end_with.
        return dialog_base_content_procedure(window, message, wparam, lparam);
    }
}

} // namespace

int dialog_boxes::show_mail_dialog(HWND parent, const char* attachment) {
    if (!attachment || !dialog_menu_allows(MENU_MAIL)) return 0;
    if (!Mail_Init(nullptr)) {
        // No mail system: the desktop's mail program opens without the picture.
        ShellExecuteA(parent, "open", "mailto:", nullptr, nullptr, SW_SHOW_DEFAULT);
        return 1;
    }
    auto* d = new dlg_mail_class;
    int shown = 0;
    if (d->prepare(attachment, parent)) {
        shown = run_modal_dialog(d, content_class, mail_content_procedure) != 0 ? 1 : 0;
    } else {
        delete d;
    }
    Mail_Quit();
    return shown;
}
