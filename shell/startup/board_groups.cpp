// The groups of the board's tabs, by row. A group joins its tab with one line here, e.g.
//     case 0: return new (std::nothrow) mox_paint_pen(row, tab);
// Until then its row shows its button and opens nothing.
#include "shell/startup/board_groups.h"

#include "adjust/adjust/mox_dark_adjust.h"
#include "adjust/filter/mox_dark_filt.h"
#include "adjust/style/mox_dark_style.h"
#include "library/pages/mox_lib_anim.h"
#include "library/pages/mox_lib_back.h"
#include "library/pages/mox_lib_role.h"
#include "panels/draw/mox_paint_draw.h"
#include "panels/effect/mox_paint_effect.h"
#include "panels/family/mox_fun_class.h"
#include "panels/fill/mox_paint_fill.h"
#include "panels/girl/mox_paint_girl.h"
#include "panels/pen/mox_paint_pen.h"
#include "panels/select/mox_paint_rgn.h"
#include "panels/tabs/board_tabs.h"
#include "panels/text/mox_paint_font.h"
#include "panels/transform/mox_paint_op.h"

#include <new>

namespace {

// Both an unknown row and a failed allocation come back as null, so a caller has to test the
// result before using it. Nothing here keeps the new group, and the row that picks the class is
// also handed to its constructor.
mox_fun_class* create_paint_group(int row, mox_list_class* tab) {
    switch (row) {
    case 0: return new (std::nothrow) mox_paint_pen(row, tab);
    case 1: return new (std::nothrow) mox_paint_fill(row, tab);
    case 2: return new (std::nothrow) mox_paint_rgn(row, tab);
    case 3: return new (std::nothrow) mox_paint_op(row, tab);
    case 4: return new (std::nothrow) mox_paint_draw(row, tab);
    case 5: return new (std::nothrow) mox_paint_font(row, tab);
    case 6: return new (std::nothrow) mox_paint_girl(row, tab);
    case 7: return new (std::nothrow) mox_paint_effect(row, tab);
    default: return nullptr;
    }
}

// The rows count from 0 again in each tab, so row 3 is mox_dark_shade here but mox_paint_op in
// create_paint_group. A row of 4 or more, or a negative one, gives null.
mox_fun_class* create_dark_group(int row, mox_list_class* tab) {
    switch (row) {
    case 0: return new (std::nothrow) mox_dark_adjust(row, tab);
    case 1: return new (std::nothrow) mox_dark_filt(row, tab);
    case 2: return new (std::nothrow) mox_dark_style(row, tab);
    case 3: return new (std::nothrow) mox_dark_shade(row, tab);
    default: return nullptr;
    }
}

// This tab has three rows; a row from 3 up falls to the default and gives null.
mox_fun_class* create_lib_group(int row, mox_list_class* tab) {
    switch (row) {
    case 0: return new (std::nothrow) mox_lib_back(row, tab);
    case 1: return new (std::nothrow) mox_lib_role(row, tab);
    case 2: return new (std::nothrow) mox_lib_anim(row, tab);
    default: return nullptr;
    }
}

} // namespace

// The first argument is the tab's number and must match the factory beside it, since the same row
// means a different group in each. Function pointers are passed, so a group is built when its
// factory is called.
void install_board_groups() {
    set_board_group_factory(0, create_paint_group);
    set_board_group_factory(1, create_dark_group);
    set_board_group_factory(2, create_lib_group);
}
