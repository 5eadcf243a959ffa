/*
 * Holds the button table of the fill group and makes the page for a chosen item. The eight items
 * share five page classes, and each page is given its item number, which tells apart two items of
 * the same class.
 */
#include "panels/fill/mox_paint_fill.h"

#include "panels/fill/mox_paint_fill_enum0.h"
#include "panels/fill/mox_paint_fill_enum1.h"
#include "panels/fill/mox_paint_fill_enum2.h"
#include "panels/fill/mox_paint_fill_enum3.h"
#include "panels/fill/mox_paint_fill_enum4.h"

#include <new>

namespace {

// FILL_ITEM(3, 44, 80) gives the name PAINT_FILL_BUT3 and the picture Rpaint\fill\but3.jpg at 44,
// 80.
#define FILL_ITEM(n, x, y)                                                                                             \
    { 0, 0, "PAINT_FILL_BUT" #n, nullptr, 0, "Rpaint\\fill\\but" #n ".jpg", "", x, y, 6 }
fun_item fill_items[mox_paint_fill::items] = {FILL_ITEM(0, 8, 44),  FILL_ITEM(1, 44, 44), FILL_ITEM(2, 8, 80),
                                              FILL_ITEM(3, 44, 80), FILL_ITEM(4, 8, 116), FILL_ITEM(5, 44, 116),
                                              FILL_ITEM(6, 8, 152), FILL_ITEM(7, 44, 152)};
#undef FILL_ITEM

} // namespace

fun_item* mox_paint_fill::item_table() { return fill_items; }

mox_enum_class* mox_paint_fill::create_panel(int item) {
    if (!activated || item < 0 || item >= items) return nullptr;
    // The digit in a class name is not the item number: items 2 and 3 open enum4, and default is
    // reached only by 6 and 7. Null also means that memory ran out.
    switch (item) {
    case 0: return new (std::nothrow) mox_paint_fill_enum0(item, this);
    case 1: return new (std::nothrow) mox_paint_fill_enum1(item, this);
    case 2:
    case 3: return new (std::nothrow) mox_paint_fill_enum4(item, this);
    case 4:
    case 5: return new (std::nothrow) mox_paint_fill_enum2(item, this);
    default: return new (std::nothrow) mox_paint_fill_enum3(item, this);
    }
}
