#pragma once
#include "panels/family/mox_fun_class.h"

// The character stamp: a group of the paint tab with three items, one per stock character
// folder ("Ggirl\0" to "Ggirl\2"), each opening a mox_paint_girl_enum page.
class mox_paint_girl : public mox_fun_class {
public:
    static constexpr int items = 3;

    mox_paint_girl(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};
