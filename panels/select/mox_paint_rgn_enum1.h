#pragma once
#include "panels/draw/bezier_points.h"
#include "panels/select/mox_paint_rgn_page.h"

class app_common_button_simple;

// Returns the outline to its first anchor when at least 2 points are held and the last differs
// from it. The closing anchor is allowed at the point limit, so an outline can always be closed.
void bezier_close_outline(bezier_points* b);
// Moves the selected node's direct handle to the target (side 0: the target mirrored about the
// anchor): point 3c - 1 becomes it and point 3c - 2 the midpoint of anchor c - 1 and it, so the
// segment that ends at the node is reshaped.
void bezier_drag_handle(bezier_points* b, int side, LONG x, LONG y);

// The Bezier outline page: clicks on the canvas place anchors joined by cubic segments; the
// outline is closed on its first anchor, by a double click or by the close button; the handles
// of a node then bend the segment that ends there; OK (or a double click on a closed outline)
// turns the outline into a region merged with the selection by the combine mode.
class mox_paint_rgn_enum1 : public mox_paint_rgn_page {
public:
    // Edit modes: no outline, adding anchors, closed, a node selected, a handle dragged.
    static constexpr int mode_empty = BEZIER_EMPTY, mode_adding = BEZIER_ADDING, mode_closed = BEZIER_EDITING,
                         mode_node = BEZIER_SELECTED, mode_dragging = BEZIER_DRAGGING;
    // The buttons on the page's body.
    static constexpr int button_clear = 0, button_ok = 1, button_close = 2, button_count = 3;

    mox_paint_rgn_enum1(int item, mox_fun_class* group);
    ~mox_paint_rgn_enum1() override;

    int canvas_lbutton_down(HWND hwnd, int x, int y) override;
    int canvas_mouse_move(HWND hwnd, int x, int y) override;
    int canvas_lbutton_up(HWND hwnd, int x, int y) override;
    int canvas_lbutton_dblclk(HWND hwnd, int x, int y) override;
    int canvas_key_down(HWND hwnd, int key) override;
    void canvas_paint(dib* back_buffer, const RECT* update) override;
    int panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win* window) override;
    int panel_mouse_down(HWND hwnd, int x, int y, app_win* window) override;
    int panel_mouse_up(HWND hwnd, int x, int y, app_win* window) override;
    void panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) override;

    // 1 when a button's state changed.
    int update_buttons();
    // Stores the mode and refreshes the buttons (the body is invalidated when they changed).
    void set_mode(int mode);
    // OK: the closed outline becomes a region combined with the selection; the points go.
    void apply_selection();
    // The area the outline, its anchors and the selected node's handles cover; empty without
    // points.
    RECT outline_rect() const;

    // The outline in view coordinates with its edit mode, selected node and grabbed handle.
    bezier_points outline;
    app_common_button_simple* buttons[button_count] = {};
    int32_t pressed_button = -1;

protected:
    const char* background_name() const override { return "rgn1"; }
    void status_key(char* out, size_t size) const override;
    int build_page(app_win_body* body) override;
    void teardown_page() override;
    bool locks_layout() const override { return true; }

private:
    void invalidate_outline(HWND hwnd) const;
    int button_enabled(int index) const;
};
