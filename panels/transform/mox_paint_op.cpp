/*
 * Supplies the transform group's table of five buttons and makes the page that belongs to a chosen
 * one.
 */
#include "panels/transform/mox_paint_op.h"

#include "panels/transform/mox_paint_op_canvas.h"
#include "panels/transform/mox_paint_op_other.h"
#include "panels/transform/mox_paint_op_rotate.h"
#include "panels/transform/mox_paint_op_scale.h"
#include "panels/transform/mox_paint_op_translate.h"

#include <new>

namespace {

// Every item: page 0, shown, no mask, 6 frames, one picture for every language.
#define OP_ITEM(n, y)                                                                                                  \
    { 0, 0, "PAINT_OP_BUT" #n, nullptr, 0, "Rpaint\\op\\but" #n ".jpg", "", 26, y, 6 }
// The position in this table is the item index create_panel switches on, so the two orders must
// agree. The buttons stand 46 apart, from 44 to 228.
fun_item g_op_items[mox_paint_op::items] = {OP_ITEM(0, 44), OP_ITEM(1, 90), OP_ITEM(2, 136), OP_ITEM(3, 182),
                                            OP_ITEM(4, 228)};
#undef OP_ITEM

} // namespace

fun_item* mox_paint_op::item_table() { return g_op_items; }

mox_enum_class* mox_paint_op::create_panel(int item) {
    // After this check the index is 0 to 4, so default stands for 4 alone. Callers must expect
    // null, here or when memory runs out.
    if (!activated || item < 0 || item >= items) return nullptr;
    switch (item) {
    case 0: return new (std::nothrow) mox_paint_op_translate(item, this);
    case 1: return new (std::nothrow) mox_paint_op_rotate(item, this);
    case 2: return new (std::nothrow) mox_paint_op_scale(item, this);
    case 3: return new (std::nothrow) mox_paint_op_other(item, this);
    default: return new (std::nothrow) mox_paint_op_canvas(item, this);
    }
}
