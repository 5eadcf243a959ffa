#pragma once
#include "panels/family/mox_fun_class.h"

// The filter group of the adjustment tab: two repeat-count filters, the motion blur and the
// spin blur, each a preview panel.
class mox_dark_filt : public mox_fun_class {
public:
    static constexpr int items = 4;

    mox_dark_filt(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};

// The shade group: no item page; its one panel, the drop shadow, opens at once.
class mox_dark_shade : public mox_fun_class {
public:
    mox_dark_shade(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 0; }
    int item_count() override { return 0; }
    fun_item* item_table() override { return nullptr; }
    mox_enum_class* create_panel(int item) override;
};
