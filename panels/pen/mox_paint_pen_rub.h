#pragma once
#include "panels/pen/pen_page.h"

class app_common_button_radio;

// The eraser page: a size slider and two toggles, freehand or straight lines, and the soft or
// the hard tip. Freehand, a press on the document starts an erasing stroke that follows the
// pointer; in line mode a drag shows the line and the release erases along it. Each stroke or
// line is one undo step, recorded into a running macro.
class mox_paint_pen_rub : public mox_paint_pen_page {
public:
    // The pens the two tips erase with.
    static constexpr int32_t soft_tip_pen = 2;
    static constexpr int32_t hard_tip_pen = 11;

    using mox_paint_pen_page::mox_paint_pen_page;
    ~mox_paint_pen_rub() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The pen of the chosen tip.
    int32_t pen_key() const;
    int line_mode() const;

    app_common_button_radio* line_toggle = nullptr;
    app_common_button_radio* tip_toggle = nullptr;
    // The line of line mode, in screen points (-1 none).
    int32_t start_x = -1, start_y = -1, end_x = -1, end_y = -1;

private:
    int stroke_pen() const override { return pen_key(); }
    void record_stroke(int sub_kind, int x, int y, float pressure, int has_pressure, int index,
                       int count) const override;
    void release();
    void save();
    void clear_line();
    // The box of the line grown by 2 pixels, in screen points.
    RECT line_rect() const;
    // Selects the eraser's pen erasing and applies the slider's size.
    void prepare_pen();
    int erase_line(HWND hwnd);
};
