/*
 * Finds the hint for a point by asking the shared controls in turn and stopping at the first that
 * answers; the chooser and the slider fill in the outputs themselves, while the picker's are
 * filled in here.
 */
#include "panels/widgets/pen_controls_hint.h"

#include "paint/pen/pen_type.h"
#include "panels/family/panel_helpers.h"
#include "panels/widgets/mox_enum_tex.h"
#include "panels/widgets/mox_pen_size.h"

int pen_controls_hint(const mox_pen_type& picker, POINT body_offset, const mox_enum_tex& chooser,
                      const mox_pen_size& slider, int x, int y, int* hint_x, int* hint_y, char* text, int* style) {
    if (picker.loaded && picker.count > 0) {
        char key[64];
        POINT anchor{0, 0};
        // On a miss the key and anchor are ignored and the chooser is asked.
        if (picker.hint_at(POINT{x, y}, body_offset, key, sizeof key, &anchor)) {
            set_hint_text(text, key);
            if (hint_x) *hint_x = anchor.x;
            if (hint_y) *hint_y = anchor.y;
            if (style) *style = 0;
            return 1;
        }
    }
    if (chooser.tooltip(x, y, hint_x, hint_y, text, style)) return 1;
    return slider.hint_at(x, y, hint_x, hint_y, text, style);
}
