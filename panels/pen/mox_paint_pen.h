#pragma once
#include "panels/family/mox_fun_class.h"

// The pen group of the paint tab: 13 items, ten brush pages (one per pen category), the eraser,
// the clone brush and the colour picker. Its window opens with the item buttons; each item's
// page is made when the item is chosen.
class mox_paint_pen : public mox_fun_class {
public:
    static constexpr int items = 13;
    static constexpr int eraser_item = 9;
    static constexpr int clone_item = 10;
    static constexpr int colour_item = 11;

    mox_paint_pen(int index, mox_list_class* tab);

    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    // The page of an item; null before the group is activated or outside 0..12.
    mox_enum_class* create_panel(int item) override;
};
