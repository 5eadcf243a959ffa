#pragma once
#include "paint/tips/clone_brush.h"
#include "panels/pen/pen_page.h"

class app_common_button;
class app_common_moveobj;

// The clone brush page: the first press on the document sets the clone source (the current
// layer and the point); every later stroke copies from there, at the offset between the source
// and the stroke's start, through the soft round tip. A marker shows the source point, moving
// along with the stroke. The clear button forgets the source. Each stroke is one undo step,
// recorded into a running macro.
class mox_paint_pen_clone : public mox_paint_pen_page {
public:
    static constexpr int32_t clone_pen = 12;
    // The marker's hot spot in its picture.
    static constexpr POINT marker_hot_spot{12, 13};

    using mox_paint_pen_page::mox_paint_pen_page;
    ~mox_paint_pen_clone() override;

    void reset_defaults(app_win_body* body) override;
    int build(app_win_body* body) override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    // A change of the layer list ends a stroke in progress, which never paints on into another
    // layer.
    int on_notify(HWND hwnd, DWORD key, DWORD value) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC reference, const RECT& clip, app_win* window) override;

    // The marker's rectangle on the screen; false when it is not shown.
    bool marker_rect(RECT* out) const;

    clone_brush brush{};
    app_common_button* clear_button = nullptr;
    app_common_moveobj* marker = nullptr;
    int32_t source_set = 0;
    int32_t current_x = 0, current_y = 0; // the pointer, in document points
    int32_t source_layer_index = -1;
    int32_t source_x = 0, source_y = 0; // the source point, in document points

private:
    int stroke_pen() const override { return clone_pen; }
    void release();
    void reset_fields();
    void prepare();
    void set_source(HWND hwnd, int doc_x, int doc_y);
    void clear_source(HWND hwnd);
    void update_button();
    layer_bitmap* source_layer() const;
    void record(int sub_kind, int x, int y, float pressure) const;
};
