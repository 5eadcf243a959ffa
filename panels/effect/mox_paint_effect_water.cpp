/*
 * Ripples the current layer around a clicked point. One slider supplies the radius, which is the
 * only value this page remembers. An accepted click is finished within its handler, so no state is
 * carried from one mouse event to the next.
 */
#include "panels/effect/mox_paint_effect_water.h"

#include "document/mox_file.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/distort.h"
#include "panels/effect/effect_scales.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"

int mox_paint_effect_water::build(app_win_body* body) {
    if (!begin_build("effect1")) return 0;
    if (!add_roll(radius_track, EFFECT_WATER_POSITIONS, water_radius_position(settings().radius), "paint_effect_radius",
                  radius_label, body))
        return 0;
    built = 1;
    return 1;
}

// The slider's positions 0..49 give radii 2..51.
int mox_paint_effect_water::radius() const { return water_radius_value(roll_position(0)); }

void mox_paint_effect_water::save_settings() { settings().radius = radius(); }

int mox_paint_effect_water::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    return rolls[i]->hint_whole(x, y, radius(), hint_x, hint_y, text, style);
}

int mox_paint_effect_water::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !tool_press_accepted(x, y, 1)) return 0;
    mox_file* doc = tool_document();
    // Saved before the drop is applied, because the effect writes straight into the layer's
    // pixels; a refused press has already returned and adds no undo step.
    doc->push_undo(UNDO_CURRENT_LAYER);
    const POINT at = tool_doc_point(x, y);
    RECT dirty{0, 0, 0, 0};
    water_drop_apply(doc->current_layer_bitmap(), at.x, at.y, radius(), doc->selection(), &dirty);
    if (IsRectEmpty(&dirty)) return 0;
    macro_record_effect(get_macro_data(), MACRO_EFFECT_WATER, x, y, x, y, radius(), 0.0f, 0.0f);
    show_changed(hwnd, dirty);
    return 1;
}
