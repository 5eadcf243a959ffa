/*
 * Turns a mouse drag into a selection region. The press stores start, moves update current (and
 * the lasso's points), and current_shape derives the shape from these for the preview, the repaint
 * area and the final region alike. dragging gates the moves, the release and the painting, while
 * constrain follows the Ctrl key independently of the drag.
 */
#include "panels/select/mox_paint_rgn_enum0.h"

#include "document/mox_file.h"
#include "document/view/view_drawing.h"
#include "image/regions/rgn_record.h"
#include "panels/family/tool_page.h"
#include "panels/select/mox_paint_rgn_kind.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/services.h"


// Called from this destructor because a virtual call made in a base destructor no longer reaches
// this class's overrides.
mox_paint_rgn_enum0::~mox_paint_rgn_enum0() { teardown(); }

void mox_paint_rgn_enum0::status_key(char* out, size_t size) const {
    if (item_index == SELECTION_RECT || item_index == SELECTION_ELLIPSE)
        text_format(out, size, "paint_rgn_adjust%d", {int(item_index)});
    else
        text_format(out, size, "paint_rgn_normal", {});
}

void mox_paint_rgn_enum0::teardown_page() { reset_drag(); }

void mox_paint_rgn_enum0::reset_drag() {
    dragging = 0;
    point_count = 0;
    start = current = POINT{-1, -1};
}

void mox_paint_rgn_enum0::current_shape(selection_shape* out) const {
    selection_shape_points(item_index, start, current, constrain != 0, points, point_count, out);
}

// Recomputes the shape from the present state, so callers run it once before a change, to cover
// the old preview, and once after it, to cover the new one.
void mox_paint_rgn_enum0::invalidate_preview(HWND hwnd) const {
    if (!hwnd) return;
    current_shape(&shape_);
    const RECT r = selection_shape_preview_rect(shape_);
    if (r.right > r.left && r.bottom > r.top) InvalidateRect(hwnd, &r, FALSE);
}

int mox_paint_rgn_enum0::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !kind) return 0;
    // Runs before the press is checked, so a press that starts no drag can still report a change
    // through the return value.
    int changed = kind->press_deselect(x, y, hwnd);
    dragging = 0;
    if (!tool_press_accepted(x, y, 1)) return changed;
    dragging = 1;
    point_count = 0;
    start = current = POINT{x, y};
    return 1;
}

int mox_paint_rgn_enum0::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || !dragging) return 0;
    invalidate_preview(hwnd);
    current = POINT{x, y};
    // Once lasso_limit positions are stored the path stops growing, but current still follows the
    // pointer.
    if (item_index == SELECTION_LASSO && point_count < lasso_limit) points[point_count++] = current;
    invalidate_preview(hwnd);
    return 1;
}

int mox_paint_rgn_enum0::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!built || !dragging) return 0;
    dragging = 0;
    current_shape(&shape_);
    rgn* region = selection_shape_region(shape_);
    mox_file* doc = tool_document();
    // The mapped result replaces region, and that pointer is the one freed below, after apply has
    // used it.
    if (region && doc) region = map_region_through_canvas(doc->view, region);
    if (region && kind) kind->apply(region);
    rgn_free(region);
    start = current = POINT{-1, -1};
    point_count = 0;
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_rgn_enum0::canvas_key_down(HWND hwnd, int key) {
    // Key repeat sends further key-downs while Ctrl is held; the constrain test ignores them and
    // avoids needless repaints.
    if (!built || key != VK_CONTROL || constrain) return 0;
    const bool redraw = dragging && (item_index == SELECTION_RECT || item_index == SELECTION_ELLIPSE);
    if (redraw) invalidate_preview(hwnd);
    constrain = 1;
    if (redraw) invalidate_preview(hwnd);
    return 1;
}

int mox_paint_rgn_enum0::canvas_key_up(HWND hwnd, int key) {
    if (!built || key != VK_CONTROL) return 0;
    const bool redraw = dragging && (item_index == SELECTION_RECT || item_index == SELECTION_ELLIPSE);
    if (redraw) invalidate_preview(hwnd);
    constrain = 0;
    if (redraw) invalidate_preview(hwnd);
    return 1;
}

void mox_paint_rgn_enum0::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || !dragging || !back_buffer) return;
    current_shape(&shape_);
    selection_shape_draw_preview(back_buffer, shape_);
}
