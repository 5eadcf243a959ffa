#pragma once
#include "panels/family/mox_fun_class.h"

// The adjustment group of the adjustment tab: five roller panels (hue/saturation/lightness,
// brightness/contrast, channel percentages, channel offsets, colour range) and three one-click
// actions (grey, threshold, invert).
class mox_dark_adjust : public mox_fun_class {
public:
    static constexpr int items = 8;
    static constexpr int first_action = 5;

    mox_dark_adjust(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    // Items 5, 6 and 7: grey, threshold or invert on the current layer inside the selection,
    // one undo step, recorded.
    int run_action(int item) override;
    mox_enum_class* create_panel(int item) override;
};
