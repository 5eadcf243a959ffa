#pragma once
#include "panels/family/mox_fun_class.h"

// The style group of the adjustment tab: the gradient map, three repeat-count effects and the
// noise texture, each a preview panel.
class mox_dark_style : public mox_fun_class {
public:
    static constexpr int items = 5;

    mox_dark_style(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};
