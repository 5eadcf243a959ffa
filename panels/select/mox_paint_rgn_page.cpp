/*
 * Runs the life of a selection page: build makes the mode selector, then lets the derived page add
 * its own controls, and teardown saves what they hold before destroying them. The saved values
 * outlive the page in g_selection_page_memory, where the next build finds them.
 */
#include "panels/select/mox_paint_rgn_page.h"

#include "panels/select/mox_paint_rgn.h"
#include "panels/select/mox_paint_rgn_kind.h"
#include "panels/widgets/mox_enum_canvas.h"
#include "program/records/parameter_record.h"

#include <new>

mox_paint_rgn_page::~mox_paint_rgn_page() { teardown(); }

void mox_paint_rgn_page::teardown() {
    // Values are saved only from a page that was fully built, so a failed build cannot overwrite
    // the remembered ones.
    if (built && kind) g_selection_page_memory.combine_mode = kind->mode;
    if (built) remember();
    delete kind;
    kind = nullptr;
    teardown_page();
    built = 0;
}

int mox_paint_rgn_page::build(app_win_body* body) {
    teardown();
    body_ = body;
    selection_page_memory_init();
    if (!background || !background->load(background_name())) return 0;
    char key[64] = {};
    status_key(key, sizeof key);
    set_status(key[0] ? key : nullptr);
    kind = new (std::nothrow) mox_paint_rgn_kind;
    if (!kind || !kind->build(g_selection_page_memory.combine_mode, this, body)) {
        delete kind;
        kind = nullptr;
        return 0;
    }
    if (!build_page(body)) {
        delete kind;
        kind = nullptr;
        teardown_page();
        return 0;
    }
    // Ctrl belongs to the page (the tool strip drags the selection with Shift meanwhile).
    g_params.board_selection.uses_ctrl = 1;
    if (locks_layout()) g_params.board_selection.lock_layout = 1;
    built = 1;
    return 1;
}

void mox_paint_rgn_page::reset_defaults(app_win_body* body) {
    // teardown comes before the reset because it stores the current values; done later, by build's
    // own teardown, it would put the old ones back over the defaults.
    teardown();
    selection_page_memory_reset();
    build(body ? body : body_);
}

int mox_paint_rgn_page::panel_mouse_down(HWND, int x, int y, app_win* window) {
    return built && kind && kind->click(x, y, window) ? 1 : 0;
}

void mox_paint_rgn_page::panel_paint(HDC target, HDC window_dc, const RECT& clip, app_win* window) {
    if (built && kind) kind->paint(target, window_dc, clip, window);
}
