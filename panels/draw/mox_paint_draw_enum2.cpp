/*
 * Collects clicked points into an outline in view coordinates, previews it on the canvas and
 * strokes it onto the current layer as one undo step. A press starts or extends the list, a double
 * click or the OK button ends it through commit, and the clear button only empties it. state and
 * count are reset together, and painting, the double click and the buttons depend on state being
 * 1. The layer is not touched before commit, so dropping the points needs no undo.
 */
#include "panels/draw/mox_paint_draw_enum2.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "image/drawing/dib_draw.h"
#include "macro_records/macro_recorder.h"
#include "panels/draw/bezier_points.h"
#include "panels/draw/draw_common.h"
#include "panels/draw/view_lines.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/parameter_record.h"

#include <algorithm>
#include <new>

namespace {

// A COLORREF keeps red in its low byte, so this is pure red.
constexpr COLORREF handle_colour = 0x0000FF;

} // namespace

mox_paint_draw_enum2::~mox_paint_draw_enum2() { clear(); }

void mox_paint_draw_enum2::clear() {
    drop_parts();
    state = count = 0;
    handle_width = handle_height = bezier_handle_size();
}

int mox_paint_draw_enum2::build(app_win_body* body) {
    // The rows stand in the order of clear_slot and ok_slot, which button_released compares its
    // index with; the flags in update_buttons follow the same order.
    const button_look looks[] = {{"Rsame\\bclear.jpg", "Rsame\\bcleara.bmp", clear_at},
                                 {"Rsame\\bok.jpg", "Rsame\\boka.bmp", ok_at}};
    return build_with_buttons(body, "paint_draw_polygon", looks, 2);
}

void mox_paint_draw_enum2::update_buttons(HWND hwnd) {
    // Enabled while a polygon is being collected.
    const bool enabled[] = {state == 1, state == 1};
    enable_buttons(hwnd, enabled);
}

RECT mox_paint_draw_enum2::outline_rect() const {
    if (count <= 0) return RECT{0, 0, 0, 0};
    RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    // With 8 pixel handles the margin is 8 / 2 + 2 = 6: a single point at (100, 50) gives 94, 44,
    // 106, 56, which covers its handle at 96, 46, 104, 54.
    const LONG gx = handle_width / 2 + 2, gy = handle_height / 2 + 2;
    return RECT{r.left - gx, r.top - gy, r.right + gx, r.bottom + gy};
}

void mox_paint_draw_enum2::invalidate_outline(HWND hwnd) const { draw_invalidate(hwnd, outline_rect()); }

void mox_paint_draw_enum2::add_point(int x, int y) {
    // Further clicks are ignored, which keeps the index inside the array.
    if (count >= max_clicked) return;
    points[count++] = POINT{x, y};
}

int mox_paint_draw_enum2::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    if (state == 0) {
        if (!tool_press_accepted(x, y, 0)) return 0;
        invalidate_outline(hwnd);
        count = 0;
        add_point(x, y);
        state = 1;
        update_buttons(hwnd);
    } else {
        add_point(x, y);
    }
    // Invalidated after the point is in, so the rectangle takes in the new handle and the line
    // leading to it.
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum2::canvas_lbutton_dblclk(HWND hwnd, int x, int y) {
    // Windows sends the first press of a double click as a plain press, so canvas_lbutton_down has
    // already added the point and none is added here.
    if (!built || state != 1 || !tool_press_accepted(x, y, 0)) return 0;
    commit(hwnd);
    // commit has set count to 0 by now, so outline_rect would be empty; the whole view is redrawn
    // instead.
    tool_invalidate_all(hwnd);
    return 1;
}

void mox_paint_draw_enum2::commit(HWND hwnd) {
    mox_file* doc = tool_document();
    // One point (clicked once or several times over) is no outline: the layer stays as it was,
    // no undo step is pushed and nothing is recorded.
    bool outline = false;
    for (int i = 1; i < count && !outline; ++i) outline = points[i].x != points[0].x || points[i].y != points[0].y;
    if (built && doc && outline) {
        // Closes the outline by repeating the first point unless the last one already equals it:
        // (0, 0), (10, 0), (10, 10) becomes four points, stroked as three segments.
        if ((points[count - 1].x != points[0].x || points[count - 1].y != points[0].y) && count < max_clicked)
            points[count++] = points[0];
        common->select_pen();
        // Pushed before the stroke, so the step holds the layer as it was without the polygon.
        doc->push_undo(UNDO_CURRENT_LAYER);
        draw_polyline_in_view(count, common->line_width(), doc->view, doc->current_layer_bitmap(), common->engine,
                              points, g_params.fore_colour.colour, common->texture(), g_params.opacity,
                              doc->selection());
        record_points(MACRO_DRAW_POLYLINE, points, count, common->line_width());
        tool_layer_changed();
    }
    // Runs even when nothing was drawn: a double click on a lone point drops that point too.
    count = 0;
    state = 0;
    update_buttons(hwnd);
}

int mox_paint_draw_enum2::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    if (common->key(hwnd, key)) return 1;
    if (!is_key_down(VK_CONTROL)) return 0;
    int dx = 0, dy = 0;
    if (!draw_arrow_step(key, &dx, &dy)) return 0;
    // Invalidated at the old place to erase the outline there, then again after the move to show
    // it at the new one.
    invalidate_outline(hwnd);
    for (int i = 0; i < count; ++i) points[i] = POINT{points[i].x + dx, points[i].y + dy};
    invalidate_outline(hwnd);
    return 1;
}

void mox_paint_draw_enum2::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || state != 1 || count < 1 || !back_buffer) return;
    // The preview stays open; the closing segment is added only by commit.
    if (count > 1) dib_draw_polyline(back_buffer, points, count, 0x000000, 1.0f, false, false);
    for (int i = 0; i < count; ++i) {
        const LONG left = points[i].x - handle_width / 2, top = points[i].y - handle_height / 2;
        dib_fill_rect(back_buffer, handle_colour, left, top, left + handle_width, top + handle_height);
    }
}

void mox_paint_draw_enum2::button_released(HWND hwnd, int index) {
    if (index == clear_slot) {
        count = 0;
        state = 0;
        update_buttons(hwnd);
    } else if (index == ok_slot) {
        commit(hwnd);
    }
}
