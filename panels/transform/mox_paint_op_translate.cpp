/*
 * Supplies the move page's three handles and their actions. The row order in handle_rows fixes the
 * numbers that act switches on, so both must change together.
 */
#include "panels/transform/mox_paint_op_translate.h"

const mox_paint_op_float::handle_row* mox_paint_op_translate::handle_rows(int* count) const {
    static const handle_row rows[] = {
        {image_move, place::centre, true},
        {image_commit, place::bottom_right, false},
        {image_cancel, place::bottom_left, false},
    };
    *count = 3;
    return rows;
}

void mox_paint_op_translate::act(int handle) {
    switch (handle) {
    case 0: move_apply(); break;
    case 1: commit(); break;
    case 2: cancel(true); break;
    default: break;
    }
}
