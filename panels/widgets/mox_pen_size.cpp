/*
 * Turns the whole position of a roller into a size fraction and back, and lets the bracket keys
 * and the end of a drag update the track. The roller holds the only copy of the value: get_value
 * reads it there each time, and the hint shows the same number.
 */
#include "panels/widgets/mox_pen_size.h"

#include "framework/app_ui.h"
#include "panels/family/panel_helpers.h"
#include "platform/text_format.h"
#include "platform/window/win_input.h"
#include "program/records/env_record.h"

#include <cmath>

int mox_pen_size::create(int x1, int y1, int x2, int y2, float value, app_win_body* body) {
    // Written as a negated test so that NaN, for which >= is false, also becomes 0.
    if (!(value >= 0.0f)) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    ever_built = 1;
    // Rounded: a remembered position p comes back as p / 100, which times 100 may fall just
    // below p in single precision (53 and 59 among others).
    return make(x1, y1, x2, y2, positions, int(std::lround(value * 100.0f)), body);
}

float mox_pen_size::get_value() const {
    if (!ever_built) return 1.0f;
    if (!roll || !roll->live) return 0.0f;
    int p = roll->get_first();
    // Limits the result to 1.0, which is position 100.
    if (p > positions - 1) p = positions - 1;
    return float(p) / 100.0f;
}

int mox_pen_size::hint_at(int x, int y, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!roll) return 0;
    RECT thumb;
    roll->get_thumb_rect(&thumb);
    if (x < thumb.left || x >= thumb.right || y < thumb.top || y >= thumb.bottom) return 0;
    char pattern[HINT_TEXT_SIZE];
    config_text(sizeof pattern, pattern, "hotspot", "paint_pen_size");
    char shown[HINT_TEXT_SIZE];
    // Adding 0.5 before the cut keeps position 53 from showing as 52; an unbuilt slider shows 100.
    text_format(shown, sizeof shown, pattern, {built ? int(get_value() * 100.0f + 0.5f) : 100});
    set_hint_text(text, shown);
    hint_below(thumb, hint_x, hint_y);
    if (style) *style = 10;
    return 1;
}

int mox_pen_size::on_mouse_up(HWND hwnd) {
    if (!built || !roll || !roll->live || !roll->end_drag()) return 0;
    invalidate_track(hwnd);
    return 1;
}

int mox_pen_size::on_key(int key, HWND hwnd) {
    if (!built || !roll || g_env.cursor_clipped || is_key_down(VK_MENU)) return 0;
    int step = 0;
    if (key == 219 || key == 91) step = -1;
    if (key == 221 || key == 93) step = 1;
    if (!step) return 0;
    const int target = roll->get_first() + step;
    // At position 0 a step down moves nothing, yet the key still counts as handled.
    if (target >= 0) roll->set_position(target);
    invalidate_track(hwnd);
    return 1;
}
