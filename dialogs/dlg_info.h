#pragma once
#include "dialogs/dlg_base.h"
#include "framework/system/app_system.h"

// The three windows that show rather than ask: the splash while the program starts, the About
// box with its scrolling credits, and the print progress window around a print job.

// The splash: a top-level window of its own (it appears before the root window exists),
// showing the splash picture over what lay beneath it on the screen, with the version text.
class dlg_logo_class {
public:
    dlg_logo_class();
    virtual ~dlg_logo_class();
    dlg_logo_class(const dlg_logo_class&) = delete;
    dlg_logo_class& operator=(const dlg_logo_class&) = delete;

    // Loads the picture and mask (language folder), places the window in the middle of the
    // screen and composes the picture over the screen beneath; 0 when a picture is missing.
    int prepare();
    // Paints the composed picture and the version text into the window.
    void paint(HWND window);

    int32_t active = 0;
    app_criticalsection lock;
    HBITMAP back_buffer = nullptr;
    HBITMAP picture = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    char text[128] = {};
    HFONT font = nullptr;
};

// The About box: the version line, the credits scrolling on the content timer and an OK button.
class dlg_about_class : public dlg_base_class {
public:
    dlg_about_class();
    ~dlg_about_class() override;

    // The timer scrolls the credits rather than animating the button.
    int on_timer(HWND hwnd) override;
    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override;
    // The credits' scroll: offset, step and strip height.
    std::string state_json() const override;

    int prepare(HWND parent_window);

    app_common_canvas_loop* credits = nullptr;
};

// The print progress window: a text while a job runs; it offers no way to cancel.
class dlg_print_class : public dlg_base_class {
public:
    dlg_print_class();
    ~dlg_print_class() override;

    void paint(HDC back_dc, HDC window_dc, const RECT& paint_rect) override;
    // Its text.
    std::string state_json() const override;

    int prepare(HWND parent_window);

    char text[128] = {};
    RECT text_rect{18, 58, 390, 170};
    int32_t cancelled = 0;
};

// While the splash runs: its window (null when its picture is missing) and 1.
HWND splash_window();
// The About box without the menu's check (for the developer tools that open dialogs by name).
int run_about_dialog(HWND parent);
