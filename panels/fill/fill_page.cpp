/*
 * Turns canvas presses into fills of the current layer. The press either calls fill directly or
 * opens a drag, whose start and end stay in window coordinates while the moves redraw the line and
 * the release hands both points to fill. There they are mapped to the document, applied and
 * recorded. A start.x of -1 means that no line exists, which the drawing, invalidating and release
 * steps test.
 */
#include "panels/fill/fill_page.h"

#include "document/mox_file.h"
#include "image/drawing/dib_draw.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/fill.h"
#include "panels/family/tool_page.h"
#include "platform/window/win_window.h"
#include "program/records/parameter_record.h"

#include <algorithm>

fill_settings_record fill_settings{};

// Indexed by item_index, so the row order must follow the group's items: item 4 reads
// FILL_GRADIENT with drag 1.
const fill_kind_row fill_kind_table[8] = {{FILL_SOLID, 0},      {FILL_FLOOD, 0},      {FILL_FLOOD_GRADIENT, 1},
                                          {FILL_FLOOD_FADE, 1}, {FILL_GRADIENT, 1},   {FILL_RADIAL, 1},
                                          {FILL_FADE, 1},       {FILL_RADIAL_FADE, 1}};

int mox_paint_fill_page::mode() const {
    // An index outside 0..7 gives 0 here and in drags(), so such a page would act on a click.
    return item_index >= 0 && item_index < 8 ? fill_kind_table[item_index].mode : 0;
}

int mox_paint_fill_page::drags() const {
    return item_index >= 0 && item_index < 8 ? fill_kind_table[item_index].drag : 0;
}

COLORREF mox_paint_fill_page::second_colour() const { return g_params.back_colour.colour; }

void mox_paint_fill_page::drop_drag() {
    dragging = 0;
    start = end = POINT{-1, -1};
}

RECT mox_paint_fill_page::line_rect() const {
    // Taking the minimum and maximum lets the drag run in any direction: from (50, 40) to (20, 60)
    // gives (18, 38, 52, 62).
    return RECT{std::min(start.x, end.x) - 2, std::min(start.y, end.y) - 2, std::max(start.x, end.x) + 2,
                std::max(start.y, end.y) + 2};
}

void mox_paint_fill_page::invalidate_line(HWND hwnd) const {
    if (!hwnd || start.x == -1) return;
    const RECT r = line_rect();
    InvalidateRect(hwnd, &r, FALSE);
}

void mox_paint_fill_page::fill(HWND hwnd, POINT from, POINT to, bool whole_window) {
    mox_file* doc = tool_document();
    if (!doc) return;
    // The undo step has to come before fill_apply, or it would hold the layer already filled.
    doc->push_undo(UNDO_CURRENT_LAYER);
    const POINT s = tool_doc_point(from.x, from.y), e = tool_doc_point(to.x, to.y);
    // The vector is the difference of two mapped points, in document pixels; a click passes the
    // same point twice and gives (0, 0).
    const POINT vector{e.x - s.x, e.y - s.y};
    RECT dirty{0, 0, 0, 0};
    fill_apply(doc->current_layer_bitmap(), mode(), s.x, s.y, vector.x, vector.y, g_params.fore_colour.colour,
               second_colour(), g_params.opacity, 1.0f, pattern(), doc->selection(), tolerance(), &dirty);
    macro_record_fill(get_macro_data(), mode(), s.x, s.y, vector.x, vector.y, tolerance(), 1.0f, texture_number());
    // After a drag the whole window is repainted even if no pixel changed, which also removes the
    // drag line. A click has no line, so its changed rectangle is enough.
    if (whole_window) {
        if (!IsRectEmpty(&dirty)) doc->data->mark_dirty_rect(&dirty, true);
        tool_invalidate_all(hwnd);
    } else {
        tool_show_painted(hwnd, dirty, true);
    }
}

int mox_paint_fill_page::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built) return 0;
    // Cleared before the press is tested, so a refused press cannot leave an earlier drag running.
    dragging = 0;
    if (!tool_press_accepted(x, y, 1)) return 0;
    if (!drags()) {
        fill(hwnd, POINT{x, y}, POINT{x, y}, false);
        return 1;
    }
    dragging = 1;
    start = end = POINT{x, y};
    return 1;
}

int mox_paint_fill_page::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!dragging) return 0;
    // Invalidated once with the old end and once with the new; without the first call the previous
    // line would stay on screen.
    invalidate_line(hwnd);
    end = POINT{x, y};
    invalidate_line(hwnd);
    return 1;
}

int mox_paint_fill_page::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!dragging) return 0;
    // Cleared before the fill so that later paints omit the line; the points are reset only after
    // fill has received them.
    dragging = 0;
    if (start.x != -1) fill(hwnd, start, end, true);
    start = end = POINT{-1, -1};
    return 1;
}

void mox_paint_fill_page::canvas_paint(dib* back_buffer, const RECT* update) {
    if (!dragging || !back_buffer || start.x == -1) return;
    const RECT r = line_rect();
    RECT meet;
    // A null update rectangle draws the line unconditionally; meet is only there because
    // IntersectRect needs an output.
    if (update && !IntersectRect(&meet, &r, update)) return;
    dib_draw_line(back_buffer, start.x, start.y, end.x, end.y, 0x000000, 1.0f, false);
}
