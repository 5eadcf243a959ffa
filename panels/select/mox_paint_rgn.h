#pragma once
#include "panels/family/mox_fun_class.h"

// The selection group of the paint tab: nine items that open the magic wand (item 0), the page
// of drawn shapes (rectangle, ellipse, triangle, star, hexagon, rounded rectangle, free lasso)
// and the Bezier outline page (item 7).
class mox_paint_rgn : public mox_fun_class {
public:
    static constexpr int items = 9;
    static constexpr int wand_item = 0;
    static constexpr int bezier_item = 7;
    static constexpr int lasso_item = 8;

    mox_paint_rgn(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    int shows_window() override { return 1; }
    int item_count() override { return items; }
    fun_item* item_table() override;
    mox_enum_class* create_panel(int item) override;
};

// What the selection pages remember for the life of the program: the combine mode and the
// wand's tolerance of the page that closed last.
struct selection_page_memory {
    int32_t initialised;
    int32_t combine_mode;   // 0 replace, 1 add, 2 subtract, 3 intersect
    int32_t wand_tolerance; // 0..255
};
extern selection_page_memory g_selection_page_memory;
// The first page built sets the memory to replace and tolerance 0.
void selection_page_memory_init();
// Back to replace and tolerance 0 (the reset command).
void selection_page_memory_reset();
