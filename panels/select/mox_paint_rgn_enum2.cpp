/*
 * Turns a press on the document into a region of similar colour and hands it to the inherited mode
 * selector, which merges it with the selection. How far a colour may differ comes from a roller
 * that exists only between build_page and teardown_page. Its last value is kept in
 * g_selection_page_memory, so a page built later starts from it. The base class gets presses and
 * painting on the panel first, then the roller.
 */
#include "panels/select/mox_paint_rgn_enum2.h"

#include "document/mox_file.h"
#include "image/regions/rgn_record.h"
#include "paint/effects/wand.h"
#include "panels/family/tool_page.h"
#include "panels/select/mox_paint_rgn.h"
#include "panels/select/mox_paint_rgn_kind.h"
#include "panels/widgets/mox_enum_delta.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/services.h"

#include <new>

namespace {

// The roller's track and its label in the page's body.
constexpr int roller_x1 = 335, roller_x2 = 445, roller_y = 68;
constexpr RECT roller_label{355, 34, 422, 47};

} // namespace

// teardown has to run here, not only in the base destructor: once this destructor has ended,
// virtual calls no longer reach this class's remember and teardown_page, so the tolerance would be
// lost and the roller leaked. The base's second call finds built 0 and a null selector.
mox_paint_rgn_enum2::~mox_paint_rgn_enum2() { teardown(); }

void mox_paint_rgn_enum2::status_key(char* out, size_t) const {
    // The wand page keeps the status line as it is.
    if (out) out[0] = 0;
}

int mox_paint_rgn_enum2::build_page(app_win_body* body) {
    tolerance_roller = new (std::nothrow) mox_enum_delta;
    // A roller that fails in create is left in place; the base's build answers the 0 by calling
    // teardown_page, which deletes it.
    if (!tolerance_roller || !tolerance_roller->create(roller_x1, roller_y, roller_x2, roller_y,
                                                       g_selection_page_memory.wand_tolerance, body))
        return 0;
    tolerance_roller->set_label("paint_rgn_delta", roller_label.left, roller_label.top, roller_label.right,
                                roller_label.bottom);
    return 1;
}

void mox_paint_rgn_enum2::teardown_page() {
    delete tolerance_roller;
    tolerance_roller = nullptr;
}

// The base calls this before teardown_page, while the roller still exists; afterwards tolerance()
// would give 0 and overwrite the remembered value.
void mox_paint_rgn_enum2::remember() { g_selection_page_memory.wand_tolerance = tolerance(); }

int mox_paint_rgn_enum2::tolerance() const { return tolerance_roller ? tolerance_roller->value() : 0; }

int mox_paint_rgn_enum2::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !kind) return 0;
    // In replace mode this may already drop the old selection, so the selection is read only after
    // it. The result is kept so that a press refused below still reports the change.
    const int changed = kind->press_deselect(x, y, hwnd);
    mox_file* doc = g_core.document;
    if (!doc || !tool_press_accepted(x, y, 1)) return changed;
    const LONG dx = doc->screen_to_doc_x(x, y), dy = doc->screen_to_doc_y(x, y);
    const rgn* selection = doc->selection();
    if (selection && rgn_get_cell(selection, dx, dy, nullptr)) {
        // A press inside the selection drops it, whatever the mode.
        kind->apply(nullptr);
    } else {
        // The region stays with this function, as apply leaves it to its caller, so it is freed
        // here after the merge.
        rgn* region = magic_wand_select(doc->current_layer_bitmap(), dx, dy, tolerance());
        kind->apply(region);
        rgn_free(region);
    }
    if (hwnd) InvalidateRect(hwnd, nullptr, FALSE);
    return 1;
}

int mox_paint_rgn_enum2::panel_tooltip(int x, int y, int* hint_x, int* hint_y, char* text, int* style, app_win*) {
    return built && tolerance_roller ? tolerance_roller->tooltip(x, y, hint_x, hint_y, text, style) : 0;
}

int mox_paint_rgn_enum2::panel_mouse_down(HWND hwnd, int x, int y, app_win* window) {
    // A press that switches the mode ends here and does not reach the roller.
    if (mox_paint_rgn_page::panel_mouse_down(hwnd, x, y, window)) return 1;
    return built && tolerance_roller && tolerance_roller->on_mouse_down(hwnd, x, y) ? 1 : 0;
}

int mox_paint_rgn_enum2::panel_mouse_move(HWND hwnd, int x, int y, app_win*) {
    return built && tolerance_roller && tolerance_roller->on_mouse_move(hwnd, x, y) ? 1 : 0;
}

int mox_paint_rgn_enum2::panel_mouse_up(HWND, int, int, app_win* window) {
    return built && tolerance_roller && tolerance_roller->on_mouse_up(window ? window->body : nullptr) ? 1 : 0;
}

void mox_paint_rgn_enum2::panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    mox_paint_rgn_page::panel_paint(target, window_dc, clip, window);
    if (built && tolerance_roller) tolerance_roller->paint(target, window_dc, clip, window);
}
