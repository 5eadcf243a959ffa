/*
 * Keeps the position of a roller within its own number of positions and words the hint shown over
 * its thumb. The hint methods share one hit test, which also places the hint, and then put a value
 * into a configured text; that value comes from the caller and is not read from the roller.
 */
#include "panels/widgets/mox_value_roll.h"

#include "panels/family/panel_helpers.h"
#include "platform/text_format.h"
#include "program/records/env_record.h"

#include <algorithm>
#include <cstdio>

int mox_value_roll::create(int x1, int y1, int x2, int y2, int count, int position, app_win_body* body) {
    positions = count;
    // count has to be at least 1, because std::clamp needs an upper limit that is not below the
    // lower one; position 12 of 10 becomes 9.
    return make(x1, y1, x2, y2, count, std::clamp(position, 0, count - 1), body);
}

int mox_value_roll::position() const {
    if (!built || !roll) return 0;
    // The inner max keeps the limits in order while positions is still 0.
    return std::clamp(roll->get_first(), 0, std::max(positions - 1, 0));
}

void mox_value_roll::set_position(int p) {
    if (built && roll) roll->set_position(std::clamp(p, 0, std::max(positions - 1, 0)));
}

int mox_value_roll::over_thumb(int x, int y, int* hint_x, int* hint_y) const {
    if (!built || !roll) return 0;
    RECT thumb;
    roll->get_thumb_rect(&thumb);
    if (x < thumb.left || x >= thumb.right || y < thumb.top || y >= thumb.bottom) return 0;
    hint_below(thumb, hint_x, hint_y);
    return 1;
}

int mox_value_roll::hint_whole(int x, int y, int value, int* hint_x, int* hint_y, char* text, int* style) const {
    return hint_key(x, y, "enum_val0", value, hint_x, hint_y, text, style);
}

int mox_value_roll::hint_key(int x, int y, const char* key, int value, int* hint_x, int* hint_y, char* text,
                             int* style) const {
    if (!over_thumb(x, y, hint_x, hint_y)) return 0;
    char pattern[HINT_TEXT_SIZE], shown[HINT_TEXT_SIZE];
    config_text(sizeof pattern, pattern, "hotspot", key);
    text_format(shown, sizeof shown, pattern, {value});
    set_hint_text(text, shown);
    if (style) *style = 10;
    return 1;
}

int mox_value_roll::hint_decimal(int x, int y, float value, int* hint_x, int* hint_y, char* text, int* style) const {
    if (!over_thumb(x, y, hint_x, hint_y)) return 0;
    char number[32], pattern[HINT_TEXT_SIZE], shown[HINT_TEXT_SIZE];
    // Formatted here so that the pattern receives finished text: 1.26 becomes 1.3.
    std::snprintf(number, sizeof number, "%.1f", double(value));
    config_text(sizeof pattern, pattern, "hotspot", "enum_val1");
    text_format(shown, sizeof shown, pattern, {number});
    set_hint_text(text, shown);
    if (style) *style = 10;
    return 1;
}
