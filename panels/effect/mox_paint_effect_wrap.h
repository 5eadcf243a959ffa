#pragma once
#include "panels/effect/effect_page.h"
#include "panels/widgets/ok_cancel_buttons.h"

class mox_enum_preview;

// Item 3: a random mesh warp of the whole layer (inside the selection), shown on a preview of
// the layer above the page while the strength is chosen; OK applies it, Cancel closes the page.
class mox_paint_effect_wrap : public mox_paint_effect_page {
public:
    static constexpr RECT strength_track{193, 50, 334, 50};
    static constexpr RECT strength_label{53, 42, 123, 58};

    mox_paint_effect_wrap(int item, mox_fun_class* group) : mox_paint_effect_page(item, group) {}
    ~mox_paint_effect_wrap() override { clear(); }

    int cursor_row() override { return -1; }
    int build(app_win_body* body) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    int panel_opened(HWND hwnd) override;
    int panel_closed(HWND hwnd) override;
    int panel_extra_rect(RECT* out, app_win* window) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    int strength() const;
    // The preview's picture distorted again at the current strength.
    void update_preview();
    // The warp on the layer with one undo step; then the page asks to close.
    void apply(HWND hwnd);
    // Back to the current layer at strength 8.
    void reset_preview(HWND hwnd);

    mox_enum_preview* preview = nullptr;
    ok_cancel_buttons buttons;

protected:
    void reset_state() override;
    int roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const override;
};
