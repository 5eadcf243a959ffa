// The About box: the program's title in its caption, the version line, the credits scrolling
// through their view on the content timer, and one OK button. Enter and Escape close it.
#include "dialogs/dialog_services.h"
#include "dialogs/dlg_info.h"
#include "platform/gdi/win_font.h"
#include "platform/text_format.h"
#include "platform/window/win_dialog.h"
#include "platform/window/win_window.h"
#include "program/records/env_record.h"
#include "program/services.h"

namespace {

// The window class name handed to run_modal_dialog for the content window.
constexpr const char* content_class = "ZEZUR_ABOUT";
constexpr UINT credits_timer_ms = 500;
constexpr RECT title_at{20, 13, 370, 40};
constexpr RECT info_at{107, 55, 400, 75};
constexpr POINT ok_at{369, 12};

} // namespace

dlg_about_class::dlg_about_class() = default;

// The credits are made in prepare and belong to this object, so a prepare that fails halfway needs
// no clean-up of its own.
dlg_about_class::~dlg_about_class() { delete credits; }

// Returns 0 as soon as a picture, the credits or the button cannot be loaded, and the caller then
// deletes the object. The initialised flag is set last, so painting and the timer do nothing on a
// half-built dialog.
int dlg_about_class::prepare(HWND parent_window) {
    if (!load_skin("Rdlg\\about\\back.jpg", "Rdlg\\about\\backa.bmp", 1)) return 0;
    set_placement(nullptr, nullptr, parent_window, DIALOG_ABOUT);
    active = 1;
    char pattern[DIALOG_TITLE_SIZE], caption[DIALOG_TITLE_SIZE];
    dialog_text(pattern, sizeof pattern, "dlg", "about");
    format_bounded(caption, sizeof caption, pattern, {g_env.title});
    set_title(caption, title_at.left, title_at.top, title_at.right, title_at.bottom);
    credits = new app_common_canvas_loop;
    if (!credits->load()) return 0;
    if (!buttons.add("Rdlg\\about\\ok.jpg", 1, ok_at.x, ok_at.y, "dlg_about_ok", IDOK)) return 0;
    timer_period = credits_timer_ms;
    content_decides = 0;
    initialised = 1;
    return 1;
}

int dlg_about_class::on_timer(HWND hwnd) {
    // The height check also protects the remainder below from a division by zero.
    if (!initialised || !credits || !credits->live || !credits->scrolling || credits->strip_h <= 0) return 0;
    // Wraps at the strip's end: with a height of 300 and a step of 4, offset 298 becomes 302 % 300
    // = 2.
    credits->offset = (credits->offset + credits->step) % credits->strip_h;
    RECT view;
    credits->get_rect(&view);
    // Only the credits' view is redrawn, without erasing it first.
    InvalidateRect(hwnd, &view, FALSE);
    return 1;
}

void dlg_about_class::paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) {
    if (!initialised) return;
    char pattern[128], info[128];
    dialog_text(pattern, sizeof pattern, "dlg_about", "info");
    format_bounded(info, sizeof info, pattern, {g_env.version_text, g_env.update_text});
    draw_dialog_text(back_dc, info, info_at, "title", 0);
    // draw takes the window's DC first and the back DC last, unlike paint; both are HDCs, so a
    // swap would still compile.
    if (credits) credits->draw(window_dc, paint_rect, back_dc);
    dlg_base_class::paint(back_dc, window_dc, paint_rect);
}

// Starts with a comma because dialogs_state_json appends it inside an open object. The view is
// given as left, top, right and bottom, not as a width and height.
std::string dlg_about_class::state_json() const {
    if (!credits) return std::string();
    RECT view;
    credits->get_rect(&view);
    return ", \"credits\": {\"offset\": " + std::to_string(credits->offset) +
           ", \"step\": " + std::to_string(credits->step) + ", \"height\": " + std::to_string(credits->strip_h) +
           ", \"scrolling\": " + std::to_string(credits->scrolling) + ", \"view\": [" + std::to_string(view.left) +
           ", " + std::to_string(view.top) + ", " + std::to_string(view.right) + ", " + std::to_string(view.bottom) +
           "]}";
}

int run_about_dialog(HWND parent) {
    auto* about = new dlg_about_class;
    if (!about->prepare(parent)) {
        delete about;
        return 0;
    }
    // After this call the object is neither used nor deleted here; only a failed prepare deletes
    // it.
    run_modal_dialog(about, content_class);
    return 1;
}

// The menu check sits here and not in run_about_dialog, so the developer tools can open the box
// without it.
int dialog_boxes::show_about_dialog(HWND parent) {
    if (!dialog_menu_allows(MENU_ABOUT)) return 0;
    return run_about_dialog(parent);
}
