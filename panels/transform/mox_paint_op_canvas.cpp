/*
 * Lets the user drag a band on the canvas and crops the document to it. The press starts the band,
 * moves stretch it, and the release, or Enter during the drag, passes it to crop_apply, which
 * turns it into document coordinates. The crop may ask a question, and the page may be closed
 * while it is open. For that reason the callers compare panel_chain_epoch before and after, and
 * touch no member once it has changed.
 */
#include "panels/transform/mox_paint_op_canvas.h"

#include "document/mox_file.h"
#include "document/view/dib_preview.h"
#include "panels/family/mox_list_class.h"
#include "panels/family/panel_helpers.h"
#include "panels/family/tool_page.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/records/env_record.h"
#include "program/services.h"

#include <algorithm>

mox_paint_op_canvas::~mox_paint_op_canvas() { teardown(); }

void mox_paint_op_canvas::teardown() {
    if (built) set_tool_mode(TOOL_MODE_NORMAL);
    built = dragging = 0;
    press = current = POINT{-1, -1};
}

int mox_paint_op_canvas::build(app_win_body*) {
    if (built) set_tool_mode(TOOL_MODE_NORMAL);
    dragging = 0;
    press = current = POINT{-1, -1};
    set_status("paint_op_canvas");
    built = 1;
    mox_file* doc = tool_document();
    if (doc && doc->view && doc->view->usable() && doc->view->is_rotated()) {
        doc->view->rotation_degrees = 0;
        doc->view->clamp_scroll();
        if (g_core.running) notify_post(NOTIFY_VIEW, 0);
    }
    set_tool_mode(TOOL_MODE_LIBRARY_OP);
    return 1;
}

// Orders the corners, so the drag may go any way: from (50, 80) to (20, 100) the band is 20, 80,
// 50, 100, and grown it is 18, 78, 52, 102.
RECT mox_paint_op_canvas::band_rect(bool grow) const {
    RECT r{std::min(press.x, current.x), std::min(press.y, current.y), std::max(press.x, current.x),
           std::max(press.y, current.y)};
    if (grow) r = RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    return r;
}

int mox_paint_op_canvas::canvas_lbutton_down(HWND, int x, int y) {
    if (!built) return 0;
    // Cleared before the test, so that a refused press does not leave an earlier drag running.
    dragging = 0;
    if (!tool_press_accepted(x, y, 1)) return 0;
    press = current = POINT{x, y};
    dragging = 1;
    return 1;
}

int mox_paint_op_canvas::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!built || !dragging) return 0;
    // The band is invalidated at its old place, then at its new one, so that the old outline
    // disappears.
    RECT r = band_rect(true);
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    current = POINT{x, y};
    r = band_rect(true);
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    return 1;
}

int mox_paint_op_canvas::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!built || !dragging) return 0;
    // Ended before the crop, so that a move or release arriving while the question is open finds
    // no drag.
    dragging = 0;
    if (press.x >= 0) {
        const uint32_t epoch = panel_chain_epoch();
        crop_apply(hwnd);
        // The question may have run while the page was closed.
        if (epoch != panel_chain_epoch()) return 1;
    }
    press = current = POINT{-1, -1};
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_op_canvas::canvas_key_down(HWND hwnd, int key) {
    if (!built) return 0;
    if (key == VK_RETURN && dragging) {
        const uint32_t epoch = panel_chain_epoch();
        crop_apply(hwnd);
        if (epoch != panel_chain_epoch()) return 1;
        // The crop is done; the release that follows does not crop again.
        dragging = 0;
    } else if (key == VK_ESCAPE) {
        dragging = 0;
        request_close();
    } else {
        return 0;
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_op_canvas::crop_apply(HWND parent) {
    mox_file* doc = tool_document();
    if (!doc) return 0;
    if (doc->data->animation_count() > 0 || doc->selection()) {
        char text[512];
        config_text(sizeof text, text, "msg", "changesize");
        const uint32_t epoch = panel_chain_epoch();
        const int answer = show_message_box(text, parent, MESSAGE_BOX_YES_NO);
        // The page may have been closed while the question was open: nothing of it is touched.
        if (epoch != panel_chain_epoch() || answer != 1) return 0;
        // Fetched again because the document may have changed or gone while the question was open.
        doc = tool_document();
        if (!doc) return 0;
    }
    RECT r = band_rect(false);
    doc->screen_rect_to_doc(&r);
    const RECT whole{0, 0, doc->width(), doc->height()};
    RECT part;
    if (!IntersectRect(&part, &r, &whole)) return 0;
    // A band that covers the whole document changes nothing, so no undo step is made. For an 800
    // by 600 document, a band from (-20, -10) to (900, 700) is cut to exactly 800 by 600 and ends
    // here.
    if (part.right - part.left == doc->width() && part.bottom - part.top == doc->height()) return 0;
    doc->push_undo(UNDO_CANVAS_SIZE);
    doc->crop_canvas(part.left, part.top, part.right - part.left, part.bottom - part.top);
    request_close();
    return 1;
}

void mox_paint_op_canvas::canvas_paint(dib* back_buffer, const RECT* update) {
    if (!built || !dragging || !back_buffer) return;
    const RECT grown = band_rect(true);
    if (update && !rects_meet(grown, *update)) return;
    const RECT r = band_rect(false);
    dib_draw_rect_outline_inverted(back_buffer, r.left, r.top, r.right, r.bottom);
}
