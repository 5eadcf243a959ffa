/*
 * Supplies the item table of the draw tool and makes the leaf page for a chosen item. The item
 * number is both the place in the table and the number handed to the page, so the table's order
 * and the cases of create_panel must agree.
 */
#include "panels/draw/mox_paint_draw.h"

#include "panels/draw/mox_paint_draw_enum0.h"
#include "panels/draw/mox_paint_draw_enum12.h"
#include "panels/draw/mox_paint_draw_enum2.h"
#include "panels/draw/mox_paint_draw_m2.h"

#include <new>

namespace {

// n goes into the name and the picture path: DRAW_ITEM(3, 44, 80) gives PAINT_DRAW_BUT3 and
// but3.jpg at (44, 80).
#define DRAW_ITEM(n, x, y)                                                                                             \
    { 0, 0, "PAINT_DRAW_BUT" #n, nullptr, 0, "Rpaint\\draw\\but" #n ".jpg", "", x, y, 6 }
fun_item draw_items[mox_paint_draw::items] = {DRAW_ITEM(0, 8, 44),  DRAW_ITEM(1, 44, 44),  DRAW_ITEM(2, 8, 80),
                                              DRAW_ITEM(3, 44, 80), DRAW_ITEM(4, 8, 116),  DRAW_ITEM(5, 44, 116),
                                              DRAW_ITEM(6, 8, 152), DRAW_ITEM(7, 44, 152), DRAW_ITEM(8, 8, 188),
                                              DRAW_ITEM(9, 44, 188)};
#undef DRAW_ITEM

} // namespace

fun_item* mox_paint_draw::item_table() { return draw_items; }

mox_enum_class* mox_paint_draw::create_panel(int item) {
    if (!activated || item < 0 || item >= items) return nullptr;
    switch (item) {
    case bezier_item: return new (std::nothrow) mox_paint_draw_enum12(item, this);
    case polygon_item: return new (std::nothrow) mox_paint_draw_enum2(item, this);
    case recognised_item: return new (std::nothrow) mox_paint_draw_m2(item, this);
    // Items 0 to 6 share this page, which reads its item number as the shape.
    default: return new (std::nothrow) mox_paint_draw_enum0(item, this);
    }
}
