#pragma once
#include "panels/family/mox_enum_class.h"

class mox_paint_rgn_kind;

// What the three selection pages share: the combine-mode selector on the page's body, the
// remembered mode, the page background and status text, the normal board cursor, and the
// routing of the body's presses to the selector first.
class mox_paint_rgn_page : public mox_enum_class {
public:
    mox_paint_rgn_page(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_rgn_page() override;

    int cursor_row() override { return 0; }
    int shows_window() override { return 1; }
    // The page tears down, the remembered mode and tolerance go back to replace and 0, and the
    // page is built again.
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;

    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    int32_t built = 0;
    mox_paint_rgn_kind* kind = nullptr;

protected:
    // The page's own part of the build, after the selector exists: 1 on success.
    virtual int build_page(app_win_body*) { return 1; }
    // Its own part of the teardown (the remembered values are stored first).
    virtual void teardown_page() {}
    // Remembers what the page's controls hold.
    virtual void remember() {}
    // Background name ("Renum\canvas\<name>.jpg") and status key (null: none).
    virtual const char* background_name() const = 0;
    virtual void status_key(char* out, size_t size) const = 0;
    // Whether the page makes the window-size button of the tool strip do nothing.
    virtual bool locks_layout() const { return false; }
    // Tears down the controls (the remembered mode is kept first).
    void teardown();
    app_win_body* body_ = nullptr;
};
