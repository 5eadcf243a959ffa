/*
 * Runs the plain fill page, whose only stored choice is the texture.
 */
#include "panels/fill/mox_paint_fill_enum0.h"

#include "panels/widgets/mox_enum_canvas.h"

mox_paint_fill_enum0::~mox_paint_fill_enum0() { clear(); }

void mox_paint_fill_enum0::clear() {
    drop_textures();
    built = 0;
    drop_drag();
}

void mox_paint_fill_enum0::reset_defaults(app_win_body* body) {
    // Clearing first matters: on a built page it saves the chooser's texture, which would
    // otherwise overwrite the 0 set below.
    clear();
    fill_settings.initialised = 1;
    fill_settings.texture = 0;
    build(body);
}

int mox_paint_fill_enum0::build(app_win_body* body) {
    clear();
    // Keeps the tolerance, which this page does not show.
    if (!fill_settings.initialised) fill_settings = fill_settings_record{1, fill_settings.tolerance, 0};
    if (!background || !background->load("fill0")) return 0;
    if (!make_textures(body)) return 0;
    built = 1;
    return 1;
}
