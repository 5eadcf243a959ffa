/*
 * Resizes the floating copy about its centre and moves it. Dragging the first handle stores a new
 * size in scale_width and scale_height, and transform then builds outline, picture and alpha from
 * the lifted ones at that size and the summed offsets. Because it restarts from the lifted data,
 * repeated drags do not pile up resampling losses.
 */
#include "panels/transform/mox_paint_op_scale.h"

#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_transform.h"

const mox_paint_op_float::handle_row* mox_paint_op_scale::handle_rows(int* count) const {
    static const handle_row rows[] = {
        {image_scale, place::top_right, true},
        {image_move, place::centre, true},
        {image_commit, place::bottom_right, false},
        {image_cancel, place::bottom_left, false},
    };
    *count = 4;
    return rows;
}

int mox_paint_op_scale::build(app_win_body* body) {
    if (!mox_paint_op_float::build(body)) return 0;
    // Starting at the lifted size lets a transform before any scaling take the unresampled path.
    scale_width = lifted_region ? lifted_region->width : 0;
    scale_height = lifted_region ? lifted_region->height : 0;
    return 1;
}

void mox_paint_op_scale::act(int handle) {
    switch (handle) {
    case 0: scale_apply(); break;
    case 1: move_apply(); break;
    case 2: commit(); break;
    case 3: cancel(true); break;
    default: break;
    }
}

void mox_paint_op_scale::scale_apply() {
    if (!built || committed || !region || press.x < 0) return;
    const POINT c = region_centre();
    LONG w = 0, h = 0;
    // A refused size leaves the previous size and copy standing. With the centre at (100, 80), a
    // pointer at (130, 60) gives 60 by 40.
    if (!scale_size(c.x, c.y, current_in_document(), &w, &h)) return;
    scale_width = w;
    scale_height = h;
    transform();
}

void mox_paint_op_scale::transform() {
    if (!built || !lifted_region || !image) return;
    // At the lifted size the copies are used as they are: a resample to the same size could
    // lose a column.
    const bool same = scale_width == lifted_region->width && scale_height == lifted_region->height;
    rgn* sized = same ? rgn_copy(lifted_region) : rgn_resize(rgn_copy(lifted_region), scale_width, scale_height);
    if (!sized) return;
    sized->x = saturate_long(int64_t(sized->x) + offset_x);
    sized->y = saturate_long(int64_t(sized->y) + offset_y);
    rgn_offset_shape(sized, offset_x, offset_y);
    dib* picture = dib_clone(image);
    if (picture && !same) picture = dib_resize(picture, scale_width, scale_height);
    dib* mask = alpha ? dib_clone(alpha) : nullptr;
    if (mask && !same) mask = dib_resize(mask, scale_width, scale_height);
    // The outline and both copies are handed over together, all made at one size.
    rebuild(sized, picture, mask);
}
