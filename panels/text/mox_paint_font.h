#pragma once
#include "panels/family/mox_fun_class.h"

// The text tool: a group of the paint tab without items, whose one page opens at once.
class mox_paint_font : public mox_fun_class {
public:
    mox_paint_font(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}
    mox_enum_class* create_panel(int item) override;
};
