#include "panels/transform/mox_paint_op_rotate.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_transform.h"
#include "shell/app_parameters.h"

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
    dib* picture = dib_clone(image);
    if (picture && degrees != 0) picture = dib_crop_center(dib_rotate(picture, float(degrees), fill), turned->width, turned->height);
    dib* mask = alpha ? dib_clone(alpha) : nullptr;
    if (mask && degrees != 0) mask = dib_crop_center(dib_rotate(mask, float(degrees), 0), turned->width, turned->height);
    rebuild(turned, picture, mask);
}
