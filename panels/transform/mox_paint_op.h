#pragma once
#include "panels/family/mox_fun_class.h"

// The transform group of the paint tab: move, rotate, scale, "other" (flip, mirror, quarter
// turn, fade) and the canvas crop.
class mox_paint_op : public mox_fun_class {
public:
    static constexpr int items = 5;

    mox_paint_op(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};
