/*
 * Gives pen pages their target document, layer and selection, and turns painted rectangles into
 * screen updates. The helpers that need a document get it from pen_page_document, so a closed or
 * layerless one reads as null throughout.
 */
#include "panels/pen/pen_page_common.h"

#include "document/mox_file.h"
#include "framework/windows/app_win.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/notify/notify_keys.h"
#include "program/notify/notify_queue.h"
#include "program/records/core_record.h"
#include "program/services.h"

mox_file* pen_page_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

layer_bitmap* pen_page_layer() {
    mox_file* doc = pen_page_document();
    return doc ? doc->current_layer_bitmap() : nullptr;
}

const rgn* pen_page_selection() {
    mox_file* doc = pen_page_document();
    return doc ? doc->selection() : nullptr;
}

bool pen_page_press_allowed(int x, int y) {
    return g_core.running && pen_page_document() && point_on_document(x, y, 1);
}

void pen_page_show_painted(HWND hwnd, const RECT& document_rect, bool set_modified) {
    mox_file* doc = pen_page_document();
    if (!doc) return;
    doc->data->mark_dirty_rect(&document_rect, set_modified);
    // The mapping to screen coordinates works in place, so it gets a copy and the caller's
    // document rectangle stays unchanged.
    RECT screen = document_rect;
    doc->doc_rect_to_screen(&screen);
    invalidate_canvas_rect(hwnd, &screen);
}

void pen_page_stroke_done() {
    if (!g_core.running) return;
    if (mox_file* doc = pen_page_document()) doc->modified = 1;
    notify_post(NOTIFY_LAYER_PIXELS, 0);
}

app_win* pen_page_window() { return g_core.win_manager ? g_core.win_manager->find(PANEL_ENUM) : nullptr; }

void pen_page_invalidate_all(HWND hwnd) {
    // InvalidateRect with a null window would invalidate every window on the desktop, hence the
    // check.
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

// With left 0 and right 10, x = 9 is inside and x = 10 is not, so rectangles that share an edge
// never both claim a point.
bool pen_page_hit(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
