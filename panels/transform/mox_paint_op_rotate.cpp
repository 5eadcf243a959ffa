#include "panels/transform/mox_paint_op_rotate.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_transform.h"
#include "program/records/parameter_record.h"

namespace {

// A copy of the picture turned by whole degrees and cut to the outline's size about its centre.
// Right angles are made of exact quarter turns: the general rotation's truncated corners would
// leave the copy a row or column short of the outline that a quarter turn rebuilds exactly.
dib* turn_copy(const dib* source, int degrees, COLORREF fill, LONG width, LONG height) {
    dib* picture = dib_clone(source);
    if (!picture || degrees == 0) return picture;
    if (degrees % 90 == 0) {
        const int quarters = ((degrees / 90) % 4 + 4) % 4;
        for (int k = 0; k < quarters; ++k) picture = dib_turn_90(picture);
        return dib_crop_center(picture, width, height);
    }
    return dib_crop_center(dib_rotate(picture, float(degrees), fill), width, height);
}

} // namespace

const mox_paint_op_float::handle_row* mox_paint_op_rotate::handle_rows(int* count) const {
    static const handle_row rows[] = {
        {image_rotate, place::top_right, true},
        {image_move, place::centre, true},
        {image_commit, place::bottom_right, false},
        {image_cancel, place::bottom_left, false},
    };
    *count = 4;
    return rows;
}

void mox_paint_op_rotate::act(int handle) {
    switch (handle) {
    case 0: rotate_apply(); break;
    case 1: move_apply(); break;
    case 2: commit(); break;
    case 3: cancel(true); break;
    default: break;
    }
}

void mox_paint_op_rotate::rotate_apply() {
    if (!built || committed || !region || press.x < 0 || region->width < 1 || region->height < 1) return;
    const POINT c = region_centre();
    angle += swept_angle(c.x, c.y, press_in_document(), current_in_document());
    transform();
}

void mox_paint_op_rotate::transform() {
    if (!built || !lifted_region || !image) return;
    const int degrees = rotation_degrees(angle);
    rgn* turned = degrees == 0 ? rgn_copy(lifted_region) : rgn_rotate(float(degrees), rgn_copy(lifted_region));
    if (!turned) return;
    turned->x = saturate_long(int64_t(turned->x) + offset_x);
    turned->y = saturate_long(int64_t(turned->y) + offset_y);
    rgn_offset_shape(turned, offset_x, offset_y);
    const COLORREF fill = g_params.back_colour.colour;
    dib* picture = turn_copy(image, degrees, fill, turned->width, turned->height);
    dib* mask = alpha ? turn_copy(alpha, degrees, 0, turned->width, turned->height) : nullptr;
    rebuild(turned, picture, mask);
}
