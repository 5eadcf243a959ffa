#pragma once
#include "panels/family/mox_enum_class.h"

class app_common_button_radio;
class mox_pen_engine;
class mox_pen_wacom;
class mox_pen_size;

// The eraser page: a size slider and two toggles, freehand or straight lines, and the soft or
// the hard tip. Freehand, a press on the document starts an erasing stroke that follows the
// pointer; in line mode a drag shows the line and the release erases along it. Each stroke or
// line is one undo step, recorded into a running macro.
class mox_paint_pen_rub : public mox_enum_class {
public:
    // The pens the two tips erase with.
    static constexpr int32_t soft_tip_pen = 2;
    static constexpr int32_t hard_tip_pen = 11;

    mox_paint_pen_rub(int item, mox_fun_class* group);
    ~mox_paint_pen_rub() override;

    int cursor_row() override { return item_index + 4; }
    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;
    // The pen a stroke would take now and the slider's size fraction.
    int current_pen(int* key, float* size) override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_move(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The pen of the chosen tip.
    int32_t pen_key() const;
    int line_mode() const;

    int32_t built = 0;
    mox_pen_engine* engine = nullptr;
    mox_pen_wacom* sample = nullptr;
    mox_pen_size* slider = nullptr;
    app_common_button_radio* line_toggle = nullptr;
    app_common_button_radio* tip_toggle = nullptr;
    int32_t stroke_active = 0;
    // The line of line mode, in screen points (-1 none).
    int32_t start_x = -1, start_y = -1, end_x = -1, end_y = -1;
    int32_t painted = 0;

private:
    void release();
    void save();
    void clear_line();
    // The box of the line grown by 2 pixels, in screen points.
    RECT line_rect() const;
    void record(int sub_kind, int x, int y, float pressure, int has_pressure, int index, int count) const;
    // Selects the eraser's pen erasing and applies the slider's size.
    void prepare_pen();
    int erase_line(HWND hwnd);
};
