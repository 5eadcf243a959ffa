#include "panels/pen/mox_paint_pen.h"

#include "panels/pen/mox_paint_pen_clone.h"
#include "panels/pen/mox_paint_pen_color.h"
#include "panels/pen/mox_paint_pen_engine.h"
#include "panels/pen/mox_paint_pen_rub.h"

#include <new>

namespace {

// Caption keys, buttons and places of the 13 items: the brush pages of the categories pencil,
// pen, gun, water, brush, crayon, mark, mao and cust (0-8), the eraser (9), the clone brush (10),
// the colour picker (11) and the brush page of the category soft (12).
fun_item pen_items[mox_paint_pen::items] = {
    {0, 0, "PAINT_PEN_BUT0", nullptr, 0, "Rpaint\\pen\\but0.jpg", "", 8, 44, 6},
    {0, 0, "PAINT_PEN_BUT1", nullptr, 0, "Rpaint\\pen\\but1.jpg", "", 44, 44, 6},
    {0, 0, "PAINT_PEN_BUT2", nullptr, 0, "Rpaint\\pen\\but2.jpg", "", 8, 80, 6},
    {0, 0, "PAINT_PEN_BUT3", nullptr, 0, "Rpaint\\pen\\but3.jpg", "", 44, 80, 6},
    {0, 0, "PAINT_PEN_BUT4", nullptr, 0, "Rpaint\\pen\\but4.jpg", "", 8, 116, 6},
    {0, 0, "PAINT_PEN_BUT5", nullptr, 0, "Rpaint\\pen\\but5.jpg", "", 44, 116, 6},
    {0, 0, "PAINT_PEN_BUT6", nullptr, 0, "Rpaint\\pen\\but6.jpg", "", 8, 152, 6},
    {0, 0, "PAINT_PEN_BUT7", nullptr, 0, "Rpaint\\pen\\but7.jpg", "", 44, 152, 6},
    {0, 0, "PAINT_PEN_BUT8", nullptr, 0, "Rpaint\\pen\\but8.jpg", "", 8, 188, 6},
    {0, 0, "PAINT_PEN_BUT9", nullptr, 0, "Rpaint\\pen\\but9.jpg", "", 44, 224, 6},
    {0, 0, "PAINT_PEN_BUT10", nullptr, 0, "Rpaint\\pen\\but10.jpg", "", 8, 224, 6},
    {0, 0, "PAINT_PEN_BUT11", nullptr, 0, "Rpaint\\pen\\but11.jpg", "", 8, 260, 6},
    {0, 0, "PAINT_PEN_BUT12", nullptr, 0, "Rpaint\\pen\\but12.jpg", "", 44, 188, 6},
};

} // namespace

mox_paint_pen::mox_paint_pen(int index, mox_list_class* tab) : mox_fun_class(index, tab) {}

fun_item* mox_paint_pen::item_table() { return pen_items; }

mox_enum_class* mox_paint_pen::create_panel(int item) {
    if (!activated || item < 0 || item >= items) return nullptr;
    switch (item) {
    case eraser_item: return new (std::nothrow) mox_paint_pen_rub(item, this);
    case clone_item: return new (std::nothrow) mox_paint_pen_clone(item, this);
    case colour_item: return new (std::nothrow) mox_paint_pen_color(item, this);
    default: return new (std::nothrow) mox_paint_pen_engine(item, this);
    }
}
