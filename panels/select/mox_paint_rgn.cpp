/*
 * Lays out the selection items, creates the page for a chosen item and holds the settings that
 * outlast a page. An item's position in the table is the number create_panel receives and passes
 * on to the page.
 */
#include "panels/select/mox_paint_rgn.h"

#include "panels/select/mox_paint_rgn_enum0.h"
#include "panels/select/mox_paint_rgn_enum1.h"
#include "panels/select/mox_paint_rgn_enum2.h"

#include <new>

selection_page_memory g_selection_page_memory{0, 0, 0};

// The reset stores 1 in initialised, so later calls leave the remembered mode and tolerance alone.
void selection_page_memory_init() {
    if (!g_selection_page_memory.initialised) selection_page_memory_reset();
}

void selection_page_memory_reset() { g_selection_page_memory = selection_page_memory{1, 0, 0}; }

namespace {

// Every item: page 0, shown, no mask, 6 frames, one picture for every language.
#define RGN_ITEM(n, x, y)                                                                                              \
    { 0, 0, "PAINT_RGN_BUT" #n, nullptr, 0, "Rpaint\\rgn\\but" #n ".jpg", "", x, y, 6 }
// Two columns at x 8 and 44 with rows 36 apart: item 7 is in row 3, so y = 44 + 3 * 36 = 152.
fun_item g_rgn_items[mox_paint_rgn::items] = {
    RGN_ITEM(0, 8, 44),   RGN_ITEM(1, 44, 44), RGN_ITEM(2, 8, 80),   RGN_ITEM(3, 44, 80), RGN_ITEM(4, 8, 116),
    RGN_ITEM(5, 44, 116), RGN_ITEM(6, 8, 152), RGN_ITEM(7, 44, 152), RGN_ITEM(8, 8, 188),
};
#undef RGN_ITEM

} // namespace

fun_item* mox_paint_rgn::item_table() { return g_rgn_items; }

mox_enum_class* mox_paint_rgn::create_panel(int item) {
    // Null comes back for an inactive group or an item outside 0 to 8, and also when the
    // allocation below fails.
    if (!activated || item < 0 || item >= items) return nullptr;
    if (item == wand_item) return new (std::nothrow) mox_paint_rgn_enum2(item, this);
    if (item == bezier_item) return new (std::nothrow) mox_paint_rgn_enum1(item, this);
    return new (std::nothrow) mox_paint_rgn_enum0(item, this);
}
