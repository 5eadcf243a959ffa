/*
 * Runs a shape drag from press to release. The press point and the pointer are the stored ends;
 * the shape is computed from them afresh when it is needed, and the release paints it on the
 * current layer and records it for macros. Until then canvas_paint shows it on the back buffer
 * alone, so a move has to invalidate the area before and after the change. An x of -1 in
 * press_point means that there is no drag.
 */
#include "panels/draw/mox_paint_draw_enum0.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "image/drawing/dib_draw.h"
#include "macro_records/macro_recorder.h"
#include "panels/draw/draw_common.h"
#include "panels/draw/view_lines.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <new>

// clear is called at this level because a virtual call from the base destructor would no longer
// reach this class's override.
mox_paint_draw_enum0::~mox_paint_draw_enum0() { clear(); }

void mox_paint_draw_enum0::clear() {
    drop_parts();
    dragging = 0;
    press_point = pointer = POINT{-1, -1};
}

int mox_paint_draw_enum0::build(app_win_body* body) {
    clear();
    if (!background || !background->load("draw")) return 0;
    // The line, rectangle and ellipse say what Ctrl does; Ctrl with the arrows stays with the
    // page, so the arrows do not move the selection under a drag.
    if (shape() <= DRAW_SHAPE_ELLIPSE) {
        char key[32];
        // Shape 2 asks for the text paint_draw_adjust2.
        text_format(key, sizeof key, "paint_draw_adjust%d", {shape()});
        set_status(key);
        g_params.board_selection.uses_ctrl = 1;
    }
    if (!make_common(body)) return 0;
    // Set last, because the handlers test built and then use common without checking it.
    built = 1;
    return 1;
}

draw_shape mox_paint_draw_enum0::current_shape() const {
    draw_shape s;
    // Between drags the count stays 0, which makes shape_rect empty and invalidate_shape do
    // nothing.
    if (built && press_point.x != -1) draw_shape_compute(shape(), press_point, pointer, constrain, &s);
    return s;
}

RECT mox_paint_draw_enum0::shape_rect() const { return built ? draw_shape_rect(shape(), current_shape()) : RECT{}; }

void mox_paint_draw_enum0::invalidate_shape(HWND hwnd) const { draw_invalidate(hwnd, shape_rect()); }

int mox_paint_draw_enum0::canvas_lbutton_down(HWND, int x, int y) {
    if (!built) return 0;
    // An earlier drag is dropped first, so a refused press cannot leave it running.
    dragging = 0;
    if (tool_press_accepted(x, y, 1)) {
        dragging = 1;
        press_point = pointer = POINT{x, y};
    }
    // The press goes on down the chain: the group and the tab see it too.
    return 0;
}

int mox_paint_draw_enum0::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!dragging) return 0;
    // The old area must be invalidated before pointer changes, since shape_rect works from the
    // stored pointer.
    invalidate_shape(hwnd);
    pointer = POINT{x, y};
    invalidate_shape(hwnd);
    return 1;
}

void mox_paint_draw_enum0::record(const draw_shape& s) const {
    // The ellipse and the rounded rectangle hold a centre and sizes instead of an outline, so
    // recording them as polylines would replay the sizes as positions.
    const int kind = shape() == DRAW_SHAPE_ELLIPSE      ? MACRO_DRAW_ELLIPSE
                     : shape() == DRAW_SHAPE_ROUND_RECT ? MACRO_DRAW_ROUND_RECT
                                                        : MACRO_DRAW_POLYLINE;
    record_points(kind, s.points, s.count, common->line_width());
}

int mox_paint_draw_enum0::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!dragging) return 0;
    // This stops canvas_paint from showing the band, while press_point stays set so that the shape
    // can still be computed.
    dragging = 0;
    const draw_shape s = current_shape();
    mox_file* doc = tool_document();
    if (doc && s.count >= 2) {
        common->select_pen();
        // The undo step has to come before the painting, so that it keeps the layer as it was.
        doc->push_undo(UNDO_CURRENT_LAYER);
        const int width = common->line_width();
        const COLORREF colour = g_params.fore_colour.colour;
        const POINT c = s.points[0];
        if (shape() == DRAW_SHAPE_ELLIPSE) {
            draw_ellipse_in_view(c.x, c.y, s.points[1].x, s.points[1].y, colour, width, doc->view,
                                 doc->current_layer_bitmap(), common->engine, common->texture(), g_params.opacity,
                                 doc->selection());
        } else if (shape() == DRAW_SHAPE_ROUND_RECT) {
            draw_round_rect_in_view(c.x, c.y, s.points[1].x, s.points[1].y, s.points[2].x, colour, width, doc->view,
                                    doc->current_layer_bitmap(), common->engine, common->texture(), g_params.opacity,
                                    doc->selection());
        } else {
            draw_polyline_in_view(s.count, width, doc->view, doc->current_layer_bitmap(), common->engine, s.points,
                                  colour, common->texture(), g_params.opacity, doc->selection());
        }
        record(s);
    }
    // From here shape_rect is empty, so the band can no longer be invalidated by its own area and
    // the whole canvas is refreshed instead.
    press_point = pointer = POINT{-1, -1};
    tool_layer_changed();
    tool_invalidate_all(hwnd);
    return 1;
}

int mox_paint_draw_enum0::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    if (common->key(hwnd, key)) return 1;
    // A held Ctrl repeats its key-down message; testing constrain lets just the first one through.
    if (key != VK_CONTROL || constrain) return 0;
    // Ctrl does not change the shapes after the ellipse, so the state is noted without a repaint,
    // and 0 lets the key go on.
    if (shape() > DRAW_SHAPE_ELLIPSE) {
        constrain = 1;
        return 0;
    }
    invalidate_shape(hwnd);
    constrain = 1;
    invalidate_shape(hwnd);
    return 1;
}

int mox_paint_draw_enum0::canvas_key_up(HWND hwnd, int key) {
    if (!built || key != VK_CONTROL || !constrain) return 0;
    if (shape() > DRAW_SHAPE_ELLIPSE) {
        constrain = 0;
        return 0;
    }
    invalidate_shape(hwnd);
    constrain = 0;
    invalidate_shape(hwnd);
    return 1;
}

void mox_paint_draw_enum0::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || !dragging || !back_buffer) return;
    const draw_shape s = current_shape();
    if (s.count < 2) return;
    const POINT c = s.points[0];
    switch (shape()) {
    case DRAW_SHAPE_ELLIPSE:
        dib_draw_ellipse_outline_inverted(back_buffer, c.x, c.y, s.points[1].x, s.points[1].y);
        break;
    case DRAW_SHAPE_ROUND_RECT:
        // The radius comes first here, whereas draw_round_rect_in_view takes it after the half
        // sizes.
        dib_draw_round_rect_outline_inverted(back_buffer, s.points[2].x, c.x, c.y, s.points[1].x, s.points[1].y);
        break;
    case DRAW_SHAPE_LINE:
        dib_draw_line(back_buffer, c.x, c.y, s.points[1].x, s.points[1].y, 0x000000, 1.0f, false);
        break;
    default:
        // The outline already ends on its first point, so the wrapped last step has no length: a
        // rectangle's 5 points give four sides and one line from the corner to itself.
        for (int i = 0; i < s.count; ++i) {
            const POINT a = s.points[i], b = s.points[(i + 1) % s.count];
            dib_draw_line(back_buffer, a.x, a.y, b.x, b.y, 0x000000, 1.0f, false);
        }
        break;
    }
}
