/*
 * Applies a lens to the current layer around a clicked point, with the radius and rate taken from
 * two sliders. Each accepted click is complete in itself: undo step, effect, then macro entry and
 * screen update if pixels changed. The slider values go back into the remembered row through
 * save_settings() when the page is cleared.
 */
#include "panels/effect/mox_paint_effect_zoom.h"

#include "document/mox_file.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/distort.h"
#include "panels/effect/effect_scales.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"

int mox_paint_effect_zoom::build(app_win_body* body) {
    if (!begin_build("effect0")) return 0;
    // Read after begin_build(), which fills the row with defaults when it was not yet initialised.
    const effect_settings_row& row = settings();
    if (!add_roll(radius_track, EFFECT_PERCENT_POSITIONS, effect_radius_position(row.radius), "paint_effect_radius",
                  radius_label, body) ||
        !add_roll(rate_track, EFFECT_PERCENT_POSITIONS, zoom_rate_position(row.rate), "paint_effect_rate", rate_label,
                  body))
        return 0;
    built = 1;
    return 1;
}

int mox_paint_effect_zoom::radius() const { return effect_radius_value(roll_position(0)); }
// Position 50 gives 1.0. The ends are clamped: positions 0..10 all give 0.2 and 90..100 all give
// 1.8.
float mox_paint_effect_zoom::rate() const { return zoom_rate_value(roll_position(1)); }

void mox_paint_effect_zoom::save_settings() {
    settings().radius = radius();
    settings().rate = rate();
}

int mox_paint_effect_zoom::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (i == 0) return rolls[0]->hint_whole(x, y, radius(), hint_x, hint_y, text, style);
    return rolls[1]->hint_decimal(x, y, rate(), hint_x, hint_y, text, style);
}

int mox_paint_effect_zoom::canvas_lbutton_down(HWND hwnd, int x, int y) {
    if (!built || !tool_press_accepted(x, y, 1)) return 0;
    mox_file* doc = tool_document();
    doc->push_undo(UNDO_CURRENT_LAYER);
    // The lens needs the document point, while the macro entry below keeps the view point.
    const POINT at = tool_doc_point(x, y);
    RECT dirty{0, 0, 0, 0};
    lens_apply(doc->current_layer_bitmap(), at.x, at.y, radius(), rate(), doc->selection(), &dirty);
    if (IsRectEmpty(&dirty)) return 0;
    macro_record_effect(get_macro_data(), MACRO_EFFECT_ZOOM, x, y, x, y, radius(), rate(), 0.0f);
    show_changed(hwnd, dirty);
    return 1;
}
