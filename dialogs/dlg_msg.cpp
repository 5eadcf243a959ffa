/*
 * Shows a text in a skinned modal box and turns the way it ended into one of three answers.
 * run_message_box makes the box, prepare fills it from the shared skin cache, and run_modal_dialog
 * runs it with msg_window_procedure as its window procedure. The modal result only tells 1 from
 * the rest, so No is recorded separately in answered_no, which copy_answer carries out to a local
 * box_answer. The two public functions differ only in the buttons and hint keys they pass.
 */
#include "dialogs/dlg_msg.h"

#include "dialogs/dialog_services.h"
#include "framework/system/app_system.h"
#include "platform/gdi/win_font.h"
#include "platform/json_text.h"
#include "platform/window/win_dialog.h"
#include "program/developer_log.h"
#include "program/records/core_record.h"
#include "program/services.h"

namespace {

constexpr const char* content_class = "ZEZUR_MSG";
constexpr RECT title_at{8, 15, 260, 35};
constexpr RECT text_at{18, 60, 390, 170};
constexpr POINT first_at{336, 5};
constexpr POINT second_at{371, 5};

} // namespace

dlg_msg_class::dlg_msg_class() = default;
dlg_msg_class::~dlg_msg_class() = default;

int dlg_msg_class::prepare(const char* message, HWND parent_window, int style, const char* yes_hint,
                           const char* no_hint) {
    if (!load_cached_skin(&msg_skin_cache.msg_back, &msg_skin_cache.msg_mask, "Rdlg\\msg\\back.jpg",
                          "Rdlg\\msg\\backa.bmp"))
        return 0;
    // The pictures stay the property of msg_skin_cache and are only borrowed; skinned is 0 so that
    // the base class does not free them with the dialog.
    back = msg_skin_cache.msg_back;
    back_mask = msg_skin_cache.msg_mask;
    skinned = 0;
    set_placement(nullptr, nullptr, parent_window, DIALOG_MSG);
    active = 1;
    char caption[DIALOG_TITLE_SIZE];
    dialog_text(caption, sizeof caption, "dlg", "msg");
    set_title(caption, title_at.left, title_at.top, title_at.right, title_at.bottom);
    // Only the low 16 bits choose the buttons: 0x10000 still gives the single OK, while any
    // non-zero low word gives Yes and No.
    yes_no = (style & 0xFFFF) != 0 ? 1 : 0;
    // A lone OK takes the right-hand place, where No stands in a question. Yes shares IDOK with it
    // and No uses IDCANCEL, so the rest of the dialog code needs no other answers.
    const bool loaded = yes_no ? buttons.add("Rdlg\\msg\\yes.jpg", 0, first_at.x, first_at.y,
                                             yes_hint ? yes_hint : "dlg_msg_yes", IDOK) &&
                                     buttons.add("Rdlg\\msg\\no.jpg", 0, second_at.x, second_at.y,
                                                 no_hint ? no_hint : "dlg_msg_no", IDCANCEL)
                               : buttons.add("Rdlg\\msg\\ok.jpg", 0, second_at.x, second_at.y, "dlg_msg_ok", IDOK) != 0;
    if (!loaded) return 0;
    copy_bounded(text, sizeof text, message);
    text_rect = text_at;
    timer_period = DIALOG_TIMER_MS;
    content_decides = 1;
    initialised = 1;
    return 1;
}

void dlg_msg_class::end_with(HWND content, int answer) {
    // Must be noted before the end is posted: the posted command leads to a plain cancel, and this
    // flag is what makes it a No.
    if (answer == IDCANCEL) answered_no = 1;
    end_dialog_from_content(content, answer);
}

std::string dlg_msg_class::state_json() const { return ", \"text\": " + json_text(text); }

void dlg_msg_class::paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) {
    if (!initialised) return;
    dlg_base_class::paint(back_dc, window_dc, paint_rect);
    draw_dialog_text(back_dc, text, text_rect, "normal", DT_WORDBREAK);
}

namespace {

dlg_msg_class* open_box() { return find_open_dialog<dlg_msg_class>(DIALOG_MSG); }

// Yes and No given by command id (as a system message box takes them) end the box as its two
// buttons do; everything else is the dialogs' own handling.
INT_PTR msg_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The box's own buttons post IDOK or IDCANCEL with lparam 1, so they pass this test by and go
    // on to dialog_window_procedure.
    if (message == WM_COMMAND && lparam == 0 && (LOWORD(wparam) == IDYES || LOWORD(wparam) == IDNO)) {
        dlg_msg_class* box = open_box();
        if (!box || !box->initialised) return 0;
        if (LOWORD(wparam) == IDNO) box->answered_no = 1;
        EndDialog(window, LOWORD(wparam) == IDYES ? 1 : 0);
        return 1;
    }
    return dialog_window_procedure(window, message, wparam, lparam);
}

// Lives in run_message_box, so the flag can be read after the run without touching the box object
// again.
struct box_answer {
    int no;
};

void copy_answer(app_dlg_class* object, void* context) {
    static_cast<box_answer*>(context)->no = static_cast<dlg_msg_class*>(object)->answered_no;
}

// Runs the box; the hint keys of Yes and No are the defaults when null.
int run_message_box(const char* text, HWND parent, int buttons, const char* yes_hint, const char* no_hint) {
    // Null or empty text opens no box and gives 0, not MESSAGE_BOX_CANCEL.
    if (!text || !text[0]) return 0;
    auto* box = new dlg_msg_class;
    if (!box->prepare(text, parent, buttons, yes_hint, no_hint)) {
        delete box;
        return MESSAGE_BOX_CANCEL;
    }
    box_answer answer{0};
    developer_log("ask", text);
    const INT_PTR result = run_modal_dialog(box, content_class, nullptr, copy_answer, &answer, msg_window_procedure);
    // Result 1 gives 1. Any other result gives 0 if answered_no was set, and MESSAGE_BOX_CANCEL if
    // it was not, which includes a box that could not be run.
    const int given = result == 1 ? 1 : answer.no ? 0 : MESSAGE_BOX_CANCEL;
    developer_log("answer", given == 1 ? "1" : given == 0 ? "0" : "-1");
    return given;
}

} // namespace

int dialog_boxes::show_message_box(const char* text, HWND parent, int buttons) {
    return run_message_box(text, parent, buttons, nullptr, nullptr);
}

int dialog_boxes::show_save_question(const char* text, HWND parent) {
    return run_message_box(text, parent, MESSAGE_BOX_YES_NO, "dlg_msg_save", "dlg_msg_nosave");
}
