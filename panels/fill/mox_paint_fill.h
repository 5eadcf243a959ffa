#pragma once
#include "panels/family/mox_fun_class.h"

// The fill tool: a group of the paint tab with eight items, one per fill mode.
class mox_paint_fill : public mox_fun_class {
public:
    static constexpr int items = 8;

    mox_paint_fill(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};
