/*
 * Ties seven handles to their actions and edits the floating copy in place. A released handle
 * reaches act, which hands the pixel operations to apply_operation; that changes region first,
 * then image and alpha to match, and ends in render. The page keeps no working copies, so
 * successive operations build on one another.
 */
#include "panels/transform/mox_paint_op_other.h"

#include "image/dib_geometry.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_transform.h"

const mox_paint_op_float::handle_row* mox_paint_op_other::handle_rows(int* count) const {
    // A handle's number is its row here: rows 1 to 4 must match flip, mirror, turn and fade, and
    // act's other cases the remaining rows.
    static const handle_row rows[] = {
        {image_move, place::centre, true},        {image_flip, place::top_centre, true},
        {image_mirror, place::left_centre, true}, {image_turn, place::top_left, true},
        {image_fade, place::right_centre, true},  {image_commit, place::bottom_right, true},
        {image_cancel, place::bottom_left, true},
    };
    *count = 7;
    return rows;
}

void mox_paint_op_other::act(int handle) {
    switch (handle) {
    case 0: move_apply(); break;
    case flip:
    case mirror:
    case turn:
    case fade: apply_operation(handle); break;
    case 5: commit(); break;
    case 6: cancel(true); break;
    default: break;
    }
}

void mox_paint_op_other::apply_operation(int operation) {
    if (!built || committed || !region) return;
    if (operation != fade) {
        // The outline is transformed on a copy: one that cannot be rebuilt keeps the old one.
        rgn* copy = rgn_copy(region);
        rgn* turned = !copy                 ? nullptr
                      : operation == flip   ? rgn_flip(copy)
                      : operation == mirror ? rgn_mirror(copy)
                                            : rgn_turn_90(copy);
        // Leaving before region or the pixels change keeps outline and picture in step.
        if (!turned) return;
        rgn_free(region);
        region = turned;
        dib* (*pixels)(dib*) = operation == flip ? dib_flip : operation == mirror ? dib_mirror : dib_turn_90;
        image = pixels(image);
        if (alpha) alpha = pixels(alpha);
    } else if (alpha) {
        // With an alpha plane the fade leaves the colours alone.
        alpha = dib_radial_fade(alpha);
    } else {
        image = dib_radial_fade(image);
    }
    render(true);
}
