/*
 * Runs the flood fill page with both a texture chooser and a tolerance roller.
 */
#include "panels/fill/mox_paint_fill_enum1.h"

#include "panels/widgets/mox_enum_canvas.h"
#include "panels/widgets/mox_enum_delta.h"

#include <new>

mox_paint_fill_enum1::~mox_paint_fill_enum1() { clear(); }

void mox_paint_fill_enum1::clear() {
    // Both drops save their value only while built is set, so they come before the reset.
    drop_textures();
    drop_roller();
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum1::reset_defaults(app_win_body* body) {
    clear();
    fill_settings = fill_settings_record{1, 0, 0};
    build(body);
}

int mox_paint_fill_enum1::build(app_win_body* body) {
    clear();
    if (!fill_settings.initialised) fill_settings = fill_settings_record{1, 0, 0};
    if (!background || !background->load("fill1")) return 0;
    // place_roller needs an allocated roller. If a later step fails, built stays 0 and the next
    // clear deletes what was made.
    roller = new (std::nothrow) mox_enum_delta;
    if (!roller || !make_textures(body)) return 0;
    if (!place_roller(body, roller_track, roller_label)) return 0;
    built = 1;
    return 1;
}
