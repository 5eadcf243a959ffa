#pragma once
#include "panels/family/mox_fun_class.h"

// The effect tool: a group of the paint tab with six pages (push, lens, water drop, mesh warp,
// point light, wide light).
class mox_paint_effect : public mox_fun_class {
public:
    static constexpr int items = 6;

    mox_paint_effect(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};
