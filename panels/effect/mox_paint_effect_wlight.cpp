/*
 * Shines a light from the pressed point towards the point where the mouse is released. While the
 * drag runs the document stays untouched: moves only store the end point and invalidate the guide
 * line, which canvas_paint() draws into the back buffer. The release turns the line into a
 * direction, applies the light across the spread around it and resets the drag. Start and end stay
 * in view coordinates throughout and are mapped into the document only at the release.
 */
#include "panels/effect/mox_paint_effect_wlight.h"

#include "document/mox_file.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_draw.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/shade.h"
#include "panels/effect/effect_scales.h"
#include "panels/family/tool_page.h"
#include "panels/widgets/mox_value_roll.h"
#include "platform/window/win_window.h"
#include "program/records/core_record.h"
#include "program/records/parameter_record.h"
#include "program/services.h"

#include <algorithm>
#include <cmath>

int mox_paint_effect_wlight::build(app_win_body* body) {
    if (!begin_build("effect4")) return 0;
    const effect_settings_row& row = settings();
    if (!add_roll(radius_track, EFFECT_PERCENT_POSITIONS, effect_radius_position(row.radius), "paint_effect_light0",
                  radius_label, body) ||
        !add_roll(intensity_track, EFFECT_PERCENT_POSITIONS, light_intensity_position(row.rate), "paint_effect_light1",
                  intensity_label, body) ||
        !add_roll(spread_track, EFFECT_SPREAD_POSITIONS, spread_position(row.extra), "paint_effect_light2",
                  spread_label, body))
        return 0;
    built = 1;
    return 1;
}

int mox_paint_effect_wlight::radius() const { return effect_radius_value(roll_position(0)); }
float mox_paint_effect_wlight::intensity() const { return light_intensity_value(roll_position(1)); }
// In radians: position 90 gives about 1.571.
float mox_paint_effect_wlight::spread() const { return spread_value(roll_position(2)); }

void mox_paint_effect_wlight::save_settings() {
    settings().radius = radius();
    settings().rate = intensity();
    settings().extra = spread();
}

void mox_paint_effect_wlight::reset_state() {
    dragging = 0;
    start = end = POINT{-1, -1};
}

int mox_paint_effect_wlight::roll_hint(int i, int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (i == 0) return rolls[0]->hint_whole(x, y, radius(), hint_x, hint_y, text, style);
    if (i == 1) return rolls[1]->hint_decimal(x, y, intensity(), hint_x, hint_y, text, style);
    // Shows the slider's position, which is the angle in degrees, since spread() would give
    // radians.
    return rolls[2]->hint_whole(x, y, roll_position(2), hint_x, hint_y, text, style);
}

RECT mox_paint_effect_wlight::line_rect() const {
    // Start (50, 40) and end (20, 60) give {19, 39, 51, 61}. The margin keeps a level or upright
    // line from giving an empty rectangle, and as right and bottom are exclusive, it also takes in
    // the line's last column and row.
    return RECT{std::min(start.x, end.x) - 1, std::min(start.y, end.y) - 1, std::max(start.x, end.x) + 1,
                std::max(start.y, end.y) + 1};
}

int mox_paint_effect_wlight::canvas_lbutton_down(HWND, int x, int y) {
    dragging = 0;
    if (!built || !tool_press_accepted(x, y, 1)) return 0;
    dragging = 1;
    start = end = POINT{x, y};
    return 0;
}

int mox_paint_effect_wlight::canvas_mouse_move(HWND hwnd, int x, int y) {
    if (!dragging || !g_core.running || !point_on_document(x, y, 0)) return 0;
    // The old line's rectangle is invalidated before end changes, so the old line is erased; the
    // second call covers the new one.
    RECT r = line_rect();
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    end = POINT{x, y};
    r = line_rect();
    if (hwnd) InvalidateRect(hwnd, &r, FALSE);
    return 1;
}

int mox_paint_effect_wlight::canvas_lbutton_up(HWND hwnd, int, int) {
    if (!dragging) return 0;
    // Kept now because reset_state() puts start back to -1 before the return.
    const bool had_start = start.x != -1;
    mox_file* doc = tool_document();
    if (had_start && doc) {
        const RECT r = line_rect();
        // Erases the guide line even when the light changes no pixels. InvalidateRect only queues
        // the painting, and by then dragging is 0.
        if (hwnd) InvalidateRect(hwnd, &r, FALSE);
        const POINT s = tool_doc_point(start.x, start.y), e = tool_doc_point(end.x, end.y);
        // The direction with the y axis pointing up.
        const float direction = vec_angle(e.x - s.x, s.y - e.y);
        // The undo step belongs here and not at the press, since nothing in the layer changes
        // before the release.
        doc->push_undo(UNDO_CURRENT_LAYER);
        RECT dirty{0, 0, 0, 0};
        // The spread is centred on the drag: 90 degrees gives a half of about 0.785, so a
        // direction of 0 covers -0.785..0.785.
        const float half = spread() / 2;
        wide_light_apply(doc->selection(), doc->current_layer_bitmap(), s.x, s.y, direction - half, direction + half,
                         radius(), intensity(), g_params.fore_colour.colour, g_params.opacity, &dirty);
        if (!IsRectEmpty(&dirty)) {
            macro_record_effect(get_macro_data(), MACRO_EFFECT_WLIGHT, start.x, start.y, end.x, end.y, radius(),
                                intensity(), spread());
            show_changed(hwnd, dirty);
        }
    }
    // Runs after the macro entry, which still needs start and end.
    reset_state();
    return had_start ? 1 : 0;
}

void mox_paint_effect_wlight::canvas_paint(dib* back_buffer, const RECT* update) {
    if (!dragging || !back_buffer) return;
    const RECT r = line_rect();
    RECT meet;
    if (update && !IntersectRect(&meet, &r, update)) return;
    dib_draw_line(back_buffer, start.x, start.y, end.x, end.y, 0x000000, 1.0f, false);
}
