/*
 * Pushes pixels of the current layer along a mouse drag. The press saves one undo step and stores
 * the point, each move warps from the stored point to the new one, and the release ends the drag.
 * The state shared by the three handlers is dragging and last, and last advances only after a push
 * that changed pixels. Radius and rate are read from the sliders at each move.
 */
#include "panels/effect/mox_paint_effect_plug.h"

#include "document/mox_file.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/distort.h"
#include "panels/effect/effect_scales.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/services.h"

int mox_paint_effect_plug::build(app_win_body* body) {
    if (!begin_build("effect0")) return 0;
    const effect_settings_row& row = settings();
    if (!add_roll(radius_track, EFFECT_PERCENT_POSITIONS, effect_radius_position(row.radius), "paint_effect_radius",
                  radius_label, body) ||
        !add_roll(rate_track, EFFECT_PERCENT_POSITIONS, plug_rate_position(row.rate), "paint_effect_rate", rate_label,
                  body))
        return 0;
    built = 1;
    return 1;
}

int mox_paint_effect_plug::radius() const { return effect_radius_value(roll_position(0)); }
// Position 35 gives 3.5; position 0 gives 0.1, so the rate is never zero.
float mox_paint_effect_plug::rate() const { return plug_rate_value(roll_position(1)); }

void mox_paint_effect_plug::save_settings() {
    settings().radius = radius();
    settings().rate = rate();
}

void mox_paint_effect_plug::reset_state() {
    dragging = 0;
    last = POINT{-1, -1};
}

int mox_paint_effect_plug::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (i == 0) return rolls[0]->hint_whole(x, y, radius(), hint_x, hint_y, text, style);
    return rolls[1]->hint_decimal(x, y, rate(), hint_x, hint_y, text, style);
}

int mox_paint_effect_plug::canvas_lbutton_down(HWND, int x, int y) {
    // Cleared before the checks, so a refused press can't leave an earlier drag running.
    dragging = 0;
    if (!built || !tool_press_accepted(x, y, 1)) return 0;
    dragging = 1;
    // One undo step for the whole drag.
    tool_document()->push_undo(UNDO_CURRENT_LAYER);
    last = POINT{x, y};
    return 0;
}

int mox_paint_effect_plug::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!dragging || !g_core.running || !point_on_document(x, y, 0)) return 0;
    mox_file* doc = tool_document();
    if (!doc) return 0;
    // last is kept in view coordinates, so both ends are mapped into the document here.
    const POINT from = tool_doc_point(last.x, last.y), to = tool_doc_point(x, y);
    RECT dirty{0, 0, 0, 0};
    warp_stroke_apply(doc->current_layer_bitmap(), radius(), from.x, from.y, to.x, to.y, rate(), 1.0f, doc->selection(),
                      &dirty);
    // A move that changed nothing keeps the old point, so the next push starts from there.
    if (IsRectEmpty(&dirty)) return 0;
    // Written before last advances, since the entry needs both ends of this push.
    macro_record_effect(get_macro_data(), MACRO_EFFECT_PLUG, last.x, last.y, x, y, radius(), rate(), 0.0f);
    // With points at x 10, 14 and 20, where the move to 14 changed nothing, the next push runs
    // from 10 to 20.
    last = POINT{x, y};
    show_changed(hwnd, dirty);
    return 1;
}

int mox_paint_effect_plug::canvas_lbutton_up(HWND, int, int) {
    reset_state();
    return 0;
}
