#pragma once
#include "dialogs/dlg_base.h"

// The skinned message box: a text and either one OK button or Yes and No. Its skin comes from
// the shared skin cache; show_message_box (program/services.h) runs it. OK, Yes and
// Enter answer 1, the No button 0; Escape, or the box going away unanswered, answers
// MESSAGE_BOX_CANCEL, so that dismissing a question never lets the caller discard anything.
class dlg_msg_class : public dlg_base_class {
public:
    dlg_msg_class();
    ~dlg_msg_class() override;

    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override;
    // The No button is told apart from Escape: it answers 0 rather than MESSAGE_BOX_CANCEL.
    void end_with(HWND content, int answer) override;
    // Its text, for the state dump.
    std::string state_json() const override;

    // Loads the skin and buttons and copies the text (its first 511 bytes); 0 when a picture
    // is missing. The Yes and No buttons' hints are the keys given (of the language section
    // "hotspot"), "dlg_msg_yes" and "dlg_msg_no" when null.
    int prepare(const char* message, HWND parent_window, int style, const char* yes_hint = nullptr,
                const char* no_hint = nullptr);

    char text[DIALOG_TEXT_SIZE] = {};
    RECT text_rect{0, 0, 0, 0};
    int32_t yes_no = 0;
    int32_t answered_no = 0; // the No button (or IDNO) ended it
};
