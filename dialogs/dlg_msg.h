#pragma once
#include "dialogs/dlg_shared.h"

// The skinned message box: a text and either one OK button or Yes and No. Its skin comes from
// the shared skin cache; show_message_box (shell/services_dialogs.h) runs it. OK, Yes and
// Enter answer 1, the No button 0; Escape, or the box going away unanswered, answers
// MESSAGE_BOX_CANCEL, so that dismissing a question never lets the caller discard anything.
class dlg_msg_class : public app_dlg_class {
public:
    dlg_msg_class();
    ~dlg_msg_class() override;

    HBITMAP get_backdrop() override;
    int hint_hit_test(int px, int py, int* hint_x, int* hint_y, char* key, int* style) override;
    int on_mouse_down(HWND hwnd, int px, int py) override;
    int on_mouse_move(HWND hwnd, int px, int py) override;
    int on_mouse_up(HWND hwnd, int px, int py) override;
    int on_timer(HWND hwnd) override;
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override;

    // Loads the skin and buttons and copies the text (its first 511 bytes); 0 when a picture
    // is missing.
    int prepare(const char* message, HWND parent_window, int style);

    int32_t initialised = 0;
    char text[DIALOG_TEXT_SIZE] = {};
    RECT text_rect{0, 0, 0, 0};
    int32_t yes_no = 0;
    int32_t answered_no = 0;  // the No button (or IDNO) ended it
    dialog_button_row buttons;
};
