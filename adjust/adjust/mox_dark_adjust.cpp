/*
 * Supplies the button table of the adjustment group and decides what each button does. Items 0 to
 * 4 open a roller panel through create_panel, while items 5 to 7 change the layer at once through
 * run_action. Each of the two methods turns down the other's items.
 */
#include "adjust/adjust/mox_dark_adjust.h"

#include "adjust/adjust/adjust_panels.h"
#include "document/mox_file.h"
#include "document/undo/undo_ring.h"
#include "macro_records/macro_recorder.h"
#include "paint/effects/wand.h"
#include "panels/family/tool_page.h"
#include "program/services.h"

#include <initializer_list>
#include <new>

namespace {

#define ADJUST_ITEM(n, x, y)                                                                                           \
    { 0, 0, "DARK_ADJUST_BUT" #n, nullptr, 0, "Rdark\\adjust\\but" #n ".jpg", "", x, y, 6 }
// Two columns at x 8 and 44 and four rows from y 44, both 36 apart. The order matters: an entry's
// index is the item number tested below.
fun_item adjust_items[mox_dark_adjust::items] = {ADJUST_ITEM(0, 8, 44),  ADJUST_ITEM(1, 44, 44),
                                                 ADJUST_ITEM(2, 8, 80),  ADJUST_ITEM(3, 44, 80),
                                                 ADJUST_ITEM(4, 8, 116), ADJUST_ITEM(5, 44, 116),
                                                 ADJUST_ITEM(6, 8, 152), ADJUST_ITEM(7, 44, 152)};
#undef ADJUST_ITEM

} // namespace

fun_item* mox_dark_adjust::item_table() { return adjust_items; }

int mox_dark_adjust::run_action(int item) {
    if (item < first_action || item >= items) return 0;
    if (mox_file* doc = tool_document()) {
        // Pushed before the pixels change, so that undo brings back the layer as it was.
        doc->push_undo(UNDO_CURRENT_LAYER);
        layer_bitmap* layer = doc->current_layer_bitmap();
        if (item == 5)
            grey_apply(doc->selection(), layer);
        else if (item == 6)
            threshold_apply(doc->selection(), layer);
        else
            invert_apply(doc->selection(), layer);
        doc->mark_current_layer_dirty(true);
        invalidate_document();
    }
    // The sub-kinds 6, 7 and 8 follow the items.
    macro_record_adjust(get_macro_data(), item + 1, 0, 0, 0);
    return 1;
}

mox_enum_class* mox_dark_adjust::create_panel(int item) {
    // Null also comes back when allocation fails and for items 5 to 7, so callers have to check
    // the result.
    if (!activated) return nullptr;
    switch (item) {
    case 0: return new (std::nothrow) mox_dark_adjust_hsl(item, this);
    case 1: return new (std::nothrow) mox_dark_adjust_bc(item, this);
    case 2: return new (std::nothrow) mox_dark_adjust_rgb(item, this);
    case 3: return new (std::nothrow) mox_dark_adjust_glass(item, this);
    case 4: return new (std::nothrow) mox_dark_adjust_range(item, this);
    default: return nullptr;
    }
}
