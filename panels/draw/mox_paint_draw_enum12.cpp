/*
 * Edits a bezier curve as a state machine and strokes it on request. The first press leads from
 * EMPTY to ADDING, ending the curve leads to EDITING, hitting an anchor to SELECTED, and holding a
 * handle to DRAGGING, whose release returns to EDITING. The handlers change mode through set_mode,
 * so that the buttons follow. Points lie in threes: anchor k is at index 3k, and the two controls
 * of the segment ending there are at 3k - 2 and 3k - 1.
 */
#include "panels/draw/mox_paint_draw_enum12.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "image/drawing/dib_draw.h"
#include "macro_records/macro_recorder.h"
#include "panels/draw/draw_common.h"
#include "panels/draw/view_lines.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/records/parameter_record.h"

#include <new>

namespace {

constexpr COLORREF black = 0x000000;
constexpr COLORREF red = 0x0000FF;
constexpr COLORREF blue = 0xFF0000;
constexpr COLORREF green = 0x00FF00;
constexpr COLORREF magenta = 0xFF00FF;

void fill_square(dib* target, const bezier_points& b, POINT p, COLORREF colour) {
    // p is the middle of the square: with a handle width of 8, p.x 100 gives the edges 96 and 104.
    const LONG left = p.x - b.handle_width / 2, top = p.y - b.handle_height / 2;
    dib_fill_rect(target, colour, left, top, left + b.handle_width, top + b.handle_height);
}

} // namespace

mox_paint_draw_enum12::~mox_paint_draw_enum12() { clear(); }

void mox_paint_draw_enum12::clear() {
    drop_parts();
    curve.count = 0;
    // Assigned directly and not through set_mode, because drop_parts has already dropped the
    // buttons that set_mode would update.
    curve.mode = BEZIER_EMPTY;
    curve.current = -1;
    curve.side = 0;
    curve.handle_width = curve.handle_height = bezier_handle_size();
}

int mox_paint_draw_enum12::build(app_win_body* body) {
    // The order must match clear_slot, ok_slot and end_slot and the flags in update_buttons, since
    // a button is known only by its index.
    const button_look looks[] = {{"Rsame\\bclear.jpg", "Rsame\\bcleara.bmp", clear_at},
                                 {"Rsame\\bok.jpg", "Rsame\\boka.bmp", ok_at},
                                 {"Rsame\\bend.jpg", "Rsame\\benda.bmp", end_at}};
    return build_with_buttons(body, "paint_draw_bezier", looks, 3);
}

void mox_paint_draw_enum12::update_buttons(HWND hwnd) {
    const bool enabled[] = {curve.mode != BEZIER_EMPTY, curve.mode != BEZIER_EMPTY, curve.mode == BEZIER_ADDING};
    enable_buttons(hwnd, enabled);
}

void mox_paint_draw_enum12::set_mode(HWND hwnd, int mode) {
    curve.mode = mode;
    update_buttons(hwnd);
}

void mox_paint_draw_enum12::invalidate_outline(HWND hwnd) const {
    draw_invalidate(hwnd, bezier_outline_rect(&curve, built));
}

int mox_paint_draw_enum12::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    switch (curve.mode) {
    case BEZIER_EMPTY:
        if (!tool_press_accepted(x, y, 0)) return 0;
        invalidate_outline(hwnd);
        bezier_clear_points(&curve, built);
        bezier_add_point(&curve, built, x, y);
        set_mode(hwnd, BEZIER_ADDING);
        break;
    case BEZIER_ADDING:
        invalidate_outline(hwnd);
        bezier_add_point(&curve, built, x, y);
        break;
    case BEZIER_EDITING: {
        bool hit = false;
        // (count - 1) / 3 is the number of segments: 7 points give 2, so the anchors at 3 and 6
        // are tested. Anchor 0 cannot be selected, as no segment ends there. The loop runs on
        // after a hit, so among overlapping anchors the last one wins.
        for (int k = 1; k <= (curve.count - 1) / 3; ++k) {
            if (!bezier_hit_point(&curve, built, 3 * k, x, y)) continue;
            invalidate_outline(hwnd);
            set_mode(hwnd, BEZIER_SELECTED);
            curve.current = k;
            curve.side = 0;
            hit = true;
        }
        if (!hit) return 0;
        break;
    }
    case BEZIER_SELECTED:
        invalidate_outline(hwnd);
        // Side 1 is the control point and side 0 its mirror image beyond the anchor. Side 0 is
        // tested first and wins where the two overlap.
        if (bezier_handle_hit(&curve, built, 0, x, y)) {
            curve.side = 0;
            set_mode(hwnd, BEZIER_DRAGGING);
        } else if (bezier_handle_hit(&curve, built, 1, x, y)) {
            curve.side = 1;
            set_mode(hwnd, BEZIER_DRAGGING);
        } else {
            // A press beside both handles only lets go of the anchor; choosing another takes a
            // further press.
            set_mode(hwnd, BEZIER_EDITING);
        }
        break;
    default: return 0;
    }
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || curve.mode != BEZIER_DRAGGING) return 0;
    const int b = curve.current;
    // Keeps the indices below in range: b of at least 1 makes 3 * (b - 1) valid, and the second
    // test makes 3 * b valid.
    if (b < 1 || 3 * b >= curve.count) return 0;
    invalidate_outline(hwnd);
    const POINT anchor = curve.points[3 * b], previous = curve.points[3 * (b - 1)];
    // The pointer holds the mirrored handle, so it is reflected through the anchor to find the
    // control: anchor x 100 and pointer x 130 give 70.
    if (curve.side == 0) {
        x = 2 * anchor.x - x;
        y = 2 * anchor.y - y;
    }
    curve.points[3 * b - 1] = POINT{x, y};
    // The segment's first control is placed halfway between the previous anchor and the new
    // control: 0 and 70 give 35. A drag therefore overwrites both controls of the segment.
    curve.points[3 * b - 2] = POINT{(previous.x + x) / 2, (previous.y + y) / 2};
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!built || curve.mode != BEZIER_DRAGGING) return 0;
    invalidate_outline(hwnd);
    // The mode goes back to EDITING, not SELECTED, so the handles disappear and the anchor must be
    // clicked again for another bend.
    set_mode(hwnd, BEZIER_EDITING);
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_lbutton_dblclk(HWND hwnd, int x, int y) {
    if (!built) return 0;
    switch (curve.mode) {
    // Windows delivers the first press of a double click as an ordinary button-down, so that press
    // has already added the last anchor and none is added here.
    case BEZIER_ADDING:
        if (!tool_press_accepted(x, y, 0)) return 0;
        invalidate_outline(hwnd);
        set_mode(hwnd, BEZIER_EDITING);
        break;
    case BEZIER_EDITING:
        // The curve's area must be invalidated before commit, which empties the curve.
        invalidate_outline(hwnd);
        commit(hwnd);
        tool_invalidate_all(hwnd);
        break;
    // A double click on an anchor in EDITING ends up here, because its first press has already
    // selected the anchor; it returns to EDITING without stroking the curve.
    case BEZIER_SELECTED:
        invalidate_outline(hwnd);
        set_mode(hwnd, BEZIER_EDITING);
        break;
    default: return 0;
    }
    invalidate_outline(hwnd);
    return 1;
}

int mox_paint_draw_enum12::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    if (common->key(hwnd, key)) return 1;
    if (curve.mode > BEZIER_SELECTED || !is_key_down(VK_CONTROL)) return 0;
    int dx = 0, dy = 0;
    if (!draw_arrow_step(key, &dx, &dy)) return 0;
    invalidate_outline(hwnd);
    auto nudge = [&](int i) {
        if (i >= 0 && i < curve.count) curve.points[i] = POINT{curve.points[i].x + dx, curve.points[i].y + dy};
    };
    const int b = curve.current;
    if (curve.mode == BEZIER_SELECTED && b >= 1) {
        // The anchor moves with the two controls of the segment that ends there. The controls of
        // the following segment stay in place, so that segment changes form.
        for (int i : {3 * b, 3 * b - 2, 3 * b - 1}) nudge(i);
    } else {
        for (int i = 0; i < curve.count; ++i) nudge(i);
    }
    invalidate_outline(hwnd);
    return 1;
}

void mox_paint_draw_enum12::commit(HWND hwnd) {
    mox_file* doc = tool_document();
    if (built && doc && curve.count >= 2) {
        common->select_pen();
        doc->push_undo(UNDO_CURRENT_LAYER);
        const int width = common->line_width();
        draw_bezier_in_view(curve.points, curve.count, g_params.fore_colour.colour, width, doc->view,
                            doc->current_layer_bitmap(), common->engine, common->texture(), g_params.opacity,
                            doc->selection());
        record_points(MACRO_DRAW_BEZIER, curve.points, curve.count, width);
        tool_layer_changed();
    }
    // Reached even when nothing was painted, so OK with a single point or without a document still
    // drops the curve.
    curve.count = 0;
    curve.current = -1;
    set_mode(hwnd, BEZIER_EMPTY);
}

void mox_paint_draw_enum12::canvas_paint(dib* back_buffer, const RECT*) {
    if (!built || curve.mode == BEZIER_EMPTY || !back_buffer || curve.count < 1) return;
    // One segment needs four points: two anchors and two controls. Below that only the anchor
    // squares are shown.
    if (curve.count >= 4) dib_draw_bezier(back_buffer, curve.points, curve.count, false, black, 1.0f, false, false);
    // This comparison and the ones with BEZIER_SELECTED depend on the numeric order of the modes,
    // so a new mode must be placed with care.
    const COLORREF anchor_colour = curve.mode >= BEZIER_EDITING ? red : blue;
    for (int i = 0; i < curve.count; i += 3) fill_square(back_buffer, curve, curve.points[i], anchor_colour);
    if (curve.mode < BEZIER_SELECTED || curve.current < 1 || 3 * curve.current >= curve.count) return;
    const POINT control = bezier_handle_point(&curve, 1), mirrored = bezier_handle_point(&curve, 0);
    dib_draw_line(back_buffer, control.x, control.y, mirrored.x, mirrored.y, black, 1.0f, false);
    fill_square(back_buffer, curve, mirrored, green);
    // True for the last anchor: 7 points give 7 / 3 = 2, the anchor at index 6. Its square is
    // painted again over the red one.
    if (curve.current == curve.count / 3) fill_square(back_buffer, curve, curve.points[3 * curve.current], magenta);
    // Painted last, so the control's square stays on top where it overlaps the others.
    fill_square(back_buffer, curve, control, blue);
}

void mox_paint_draw_enum12::button_released(HWND hwnd, int index) {
    if (index == clear_slot) {
        curve.count = 0;
        curve.current = -1;
        set_mode(hwnd, BEZIER_EMPTY);
    } else if (index == ok_slot) {
        commit(hwnd);
    } else if (index == end_slot) {
        // This only ends the adding; the layer is not painted until OK or a double click calls
        // commit.
        set_mode(hwnd, BEZIER_EDITING);
    }
    update_buttons(hwnd);
}
