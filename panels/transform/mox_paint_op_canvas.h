#pragma once
#include "panels/family/mox_enum_class.h"

// The crop page: a rectangle dragged on the canvas crops the document to the part of it that
// lies on the document, as one undoable step, and the page closes; Esc closes it. The view is
// turned upright when the page opens, so that the band follows the document's axes.
class mox_paint_op_canvas : public mox_enum_class {
public:
    mox_paint_op_canvas(int item, mox_fun_class* group) : mox_enum_class(item, group) {}
    ~mox_paint_op_canvas() override;

    int cursor_row() override { return 0; }
    int shows_window() override { return 0; }
    void reset_defaults(app_win_body*) override {}
    int build(app_win_body* body) override;
    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;

    // The rubber band, normalised; grown by 2 on each side when asked.
    RECT band_rect(bool grow) const;
    // Crops the document to the band's part on it (asking first when the document has a
    // selection or placed animations); 1 when the document was cropped.
    int crop_apply(HWND parent);

    int32_t built = 0;
    int32_t dragging = 0;
    POINT press{-1, -1};
    POINT current{-1, -1};

private:
    void teardown();
};
