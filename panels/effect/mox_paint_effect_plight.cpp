/*
 * Paints a point light into the current layer at the point of an accepted click. The two sliders
 * start from the remembered row, and their order matters: roll 0 is read as the radius and roll 1
 * as the intensity. A click applies the light to the pixels at once, and the macro entry and the
 * screen update follow only when the dirty rectangle shows a change.
 */
#include "panels/effect/mox_paint_effect_plight.h"

#include "document/mox_file.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/shade.h"
#include "panels/effect/effect_scales.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"
#include "program/records/parameter_record.h"

int mox_paint_effect_plight::build(app_win_body* body) {
    if (!begin_build("effect3")) return 0;
    const effect_settings_row& row = settings();
    if (!add_roll(radius_track, EFFECT_PERCENT_POSITIONS, effect_radius_position(row.radius), "paint_effect_light0",
                  radius_label, body) ||
        !add_roll(intensity_track, EFFECT_PERCENT_POSITIONS, light_intensity_position(row.rate), "paint_effect_light1",
                  intensity_label, body))
        return 0;
    // Set last, because clear() saves the values only while built: a page whose second slider
    // failed to load can't write its row.
    built = 1;
    return 1;
}

int mox_paint_effect_plight::radius() const { return effect_radius_value(roll_position(0)); }
// Positions 0..100 give 0.5..1.5, so position 50 is an intensity of 1.0.
float mox_paint_effect_plight::intensity() const { return light_intensity_value(roll_position(1)); }

void mox_paint_effect_plight::save_settings() {
    settings().radius = radius();
    settings().rate = intensity();
}

int mox_paint_effect_plight::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (i == 0) return rolls[0]->hint_whole(x, y, radius(), hint_x, hint_y, text, style);
    return rolls[1]->hint_decimal(x, y, intensity(), hint_x, hint_y, text, style);
}

int mox_paint_effect_plight::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !tool_press_accepted(x, y, 1)) return 0;
    mox_file* doc = tool_document();
    doc->push_undo(UNDO_CURRENT_LAYER);
    const POINT at = tool_doc_point(x, y);
    RECT dirty{0, 0, 0, 0};
    point_light_apply(&dirty, doc->selection(), doc->current_layer_bitmap(), at.x, at.y, radius(), intensity(),
                      g_params.fore_colour.colour, g_params.opacity);
    if (IsRectEmpty(&dirty)) return 0;
    // The macro takes the click in view coordinates, given twice because a click has no separate
    // end point.
    macro_record_effect(get_macro_data(), MACRO_EFFECT_PLIGHT, x, y, x, y, radius(), intensity(), 0.0f);
    show_changed(hwnd, dirty);
    return 1;
}
