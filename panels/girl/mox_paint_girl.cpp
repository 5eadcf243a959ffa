/*
 * Holds the button table of the character group and opens the same page class for all three items;
 * the item number passed to it picks the character folder.
 */
#include "panels/girl/mox_paint_girl.h"

#include "panels/girl/mox_paint_girl_enum.h"

#include <new>

namespace {

// GIRL_ITEM(1, 26, 90) gives PAINT_GIRL_BUT1 with the picture Rpaint\girl\but1.jpg.
#define GIRL_ITEM(n, x, y)                                                                                             \
    { 0, 0, "PAINT_GIRL_BUT" #n, nullptr, 0, "Rpaint\\girl\\but" #n ".jpg", "", x, y, 6 }
fun_item girl_items[mox_paint_girl::items] = {GIRL_ITEM(0, 26, 44), GIRL_ITEM(1, 26, 90), GIRL_ITEM(2, 26, 136)};
#undef GIRL_ITEM

} // namespace

fun_item* mox_paint_girl::item_table() { return girl_items; }

mox_enum_class* mox_paint_girl::create_panel(int item) {
    if (!activated || item < 0 || item >= items) return nullptr;
    return new (std::nothrow) mox_paint_girl_enum(item, this);
}
