/*
 * Gives the tool pages their document, layer and selection, and carries their changes to the
 * screen. The layer, the selection, the press test, the point mapping and the change marks all go
 * through tool_document, so without a usable document they return null, 0 or (0, 0), or do
 * nothing. The button helpers walk an array in order, skip null entries and stop at the first
 * button that answers.
 */
#include "panels/family/tool_page.h"

#include "document/mox_file.h"
#include "framework/widgets/app_common.h"
#include "framework/windows/app_win.h"
#include "panels/family/panel_helpers.h"
#include "platform/window/win_window.h"
#include "program/constants.h"
#include "program/records/core_record.h"
#include "program/services.h"

mox_file* tool_document() {
    mox_file* doc = g_core.document;
    return doc && doc->is_open && doc->has_layers() ? doc : nullptr;
}

layer_bitmap* tool_layer() {
    mox_file* doc = tool_document();
    return doc ? doc->current_layer_bitmap() : nullptr;
}

rgn* tool_selection() {
    mox_file* doc = tool_document();
    return doc ? doc->selection() : nullptr;
}

int tool_press_accepted(int x, int y, int exclude_panels) {
    // The tests run left to right, so point_on_document is reached only with a document that has
    // layers.
    return g_core.running && tool_document() && point_on_document(x, y, exclude_panels) ? 1 : 0;
}

void tool_show_painted(HWND hwnd, const RECT& document_rect, bool set_modified) {
    mox_file* doc = tool_document();
    if (!doc || IsRectEmpty(&document_rect)) return;
    doc->data->mark_dirty_rect(&document_rect, set_modified);
    // The mapping overwrites its argument, so it works on a copy; the dirty mark above needs
    // document coordinates, the invalidation below screen ones.
    RECT screen = document_rect;
    doc->doc_rect_to_screen(&screen);
    invalidate_canvas_rect(hwnd, &screen);
}

void tool_layer_changed() {
    if (mox_file* doc = tool_document()) doc->mark_current_layer_dirty(true);
}

void tool_invalidate_all(HWND hwnd) {
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
}

app_win* tool_leaf_window() { return panel_window(PANEL_ENUM); }

POINT tool_body_offset(const app_win* window) {
    // Offsetting an empty rectangle at the origin leaves the body's corner in its left and top.
    RECT r{0, 0, 0, 0};
    if (window) window->offset_to_body(&r);
    return POINT{r.left, r.top};
}

bool tool_point_in(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

POINT tool_doc_point(int x, int y) {
    mox_file* doc = tool_document();
    // (0, 0) is also a real document point, so a caller that must tell the two apart checks
    // tool_document first.
    if (!doc) return POINT{0, 0};
    return POINT{doc->screen_to_doc_x(x, y), doc->screen_to_doc_y(x, y)};
}

int tool_button_enable(app_common_button* button, bool enabled) {
    const int32_t before = button->frame;
    // Only a disabled button is reset, so enabling one that is already enabled does not disturb
    // its present state. The button must not be null here.
    if (enabled && button->state == BUTTON_DISABLED) button->set_normal();
    if (!enabled) button->set_disabled();
    return button->frame != before ? 1 : 0;
}

int tool_buttons_hint(app_common_button* const* buttons, const char* const* keys, int count, int x, int y, int* hint_x,
                      int* hint_y, char* text, int* style) {
    // keys runs parallel to buttons, so both need count entries. The outputs are left untouched
    // when no button is hit.
    for (int i = 0; i < count; ++i) {
        if (!buttons[i] || !buttons[i]->hit_test(x, y)) continue;
        RECT r;
        buttons[i]->get_rect(&r);
        set_hint_text(text, keys[i]);
        hint_below(r, hint_x, hint_y);
        if (style) *style = buttons[i]->state == BUTTON_DISABLED ? 1 : 0;
        return 1;
    }
    return 0;
}

int tool_buttons_press(app_common_button* const* buttons, int count, HWND hwnd, int x, int y) {
    for (int i = 0; i < count; ++i) {
        // A button that refuses the press does not end the search; a later one under the same
        // point may still take it.
        if (!buttons[i] || !buttons[i]->press(x, y)) continue;
        invalidate_button(hwnd, *buttons[i]);
        return 1;
    }
    return 0;
}
