// The download box: while a picture is fetched from an address (menu command 101) on its
// worker, it shows the bytes received so far in the address box's skin, and its close button
// (or Escape) stops the download. It ends by itself once the download has ended; Enter does
// nothing, so that a key held from the address box cannot end it early.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_base.h"
#include "framework/system/app_download_job.h"
#include "platform/gdi/win_font.h"
#include "platform/json_text.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/services.h"

namespace {

constexpr const char* content_class = "ZEZUR_DOWNLOAD";
constexpr const char* skin_folder = "internet";
constexpr RECT title_at{8, 15, 260, 35};
constexpr POINT close_at{371, 5};
// The address box's field, where the address was typed.
constexpr RECT received_at{52, 95, 45 + 320, 95 + 17};

class dlg_download_class : public dlg_base_class {
public:
    int prepare(HWND parent_window, const app_download_job* watched) {
        if (!watched || !open_skin(skin_folder, 0, parent_window, DIALOG_DOWNLOAD, "download", title_at)) return 0;
        char close_button[DIALOG_TITLE_SIZE];
        text_format(close_button, sizeof close_button, "Rdlg\\%s\\cancel.jpg", {skin_folder});
        if (!buttons.add(close_button, 0, close_at.x, close_at.y, "dlg_download_no", IDCANCEL)) return 0;
        job = watched;
        timer_period = DIALOG_TIMER_MS;
        content_decides = 1;
        describe();
        initialised = 1;
        return 1;
    }

    // The buttons' hover, then the download: ended, the box ends; else the count follows it.
    int on_timer(HWND hwnd) override {
        const int changed = dlg_base_class::on_timer(hwnd);
        if (!initialised) return changed;
        if (job->finished()) {
            end_dialog_from_content(hwnd, IDOK);
            return changed;
        }
        if (job->received() == shown) return changed;
        describe();
        InvalidateRect(hwnd, &received_at, FALSE);
        return 1;
    }

    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override {
        if (!initialised) return;
        draw_dialog_text(back_dc, text, received_at, "normal", DT_SINGLELINE | DT_VCENTER);
        dlg_base_class::paint(back_dc, window_dc, paint_rect);
    }

    // Only the close button, Escape and the window's close end it (and the download); Enter
    // does nothing.
    void end_with(HWND content, int answer) override {
        if (answer == IDCANCEL) end_dialog_from_content(content, IDCANCEL);
    }

    std::string state_json() const override {
        return ", \"received\": " + std::to_string(shown) + ", \"text\": " + json_text(text);
    }

private:
    void describe() {
        shown = job->received();
        char pattern[DIALOG_TEXT_SIZE];
        dialog_text(pattern, sizeof pattern, "dlg_download", "info");
        // The count shown stops at what an int holds (downloads are capped far below it).
        text_format(text, sizeof text, pattern, {static_cast<int>(shown < 0x7FFFFFFFull ? shown : 0x7FFFFFFFull)});
    }

    const app_download_job* job = nullptr;
    unsigned long long shown = 0;
    char text[DIALOG_TEXT_SIZE] = {};
};

} // namespace

int dialog_boxes::show_download_dialog(HWND parent, const app_download_job* job) {
    auto* d = new dlg_download_class;
    if (!d->prepare(parent, job)) {
        delete d;
        return -1;
    }
    return run_modal_dialog(d, content_class, dialog_base_content_procedure) == 1 ? 1 : 0;
}
