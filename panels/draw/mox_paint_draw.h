#pragma once
#include "panels/family/mox_fun_class.h"

// The draw tool: a group of the paint tab with ten items, seven drag shapes (line, rectangle,
// ellipse, triangle, star, hexagon, rounded rectangle), the bezier editor, the polygon and the
// recognised freehand stroke, each a leaf page.
class mox_paint_draw : public mox_fun_class {
public:
    static constexpr int items = 10;
    static constexpr int bezier_item = 7;
    static constexpr int polygon_item = 8;
    static constexpr int recognised_item = 9;

    mox_paint_draw(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};
