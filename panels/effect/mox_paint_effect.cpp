/*
 * Supplies the effect group's button table and creates the page that belongs to an item. The item
 * number ties the two together, so entry n of the table and case n in create_panel must stay in
 * step.
 */
#include "panels/effect/mox_paint_effect.h"

#include "panels/effect/mox_paint_effect_plight.h"
#include "panels/effect/mox_paint_effect_plug.h"
#include "panels/effect/mox_paint_effect_water.h"
#include "panels/effect/mox_paint_effect_wlight.h"
#include "panels/effect/mox_paint_effect_wrap.h"
#include "panels/effect/mox_paint_effect_zoom.h"

#include <new>

namespace {

// The number is pasted into both strings: item 2 gets "PAINT_EFFECT_BUT2" and the picture
// but2.jpg.
#define EFFECT_ITEM(n, x, y)                                                                                           \
    { 0, 0, "PAINT_EFFECT_BUT" #n, nullptr, 0, "Rpaint\\effect\\but" #n ".jpg", "", x, y, 6 }
// Two columns at x 8 and 44, with rows 36 apart.
fun_item effect_items[mox_paint_effect::items] = {EFFECT_ITEM(0, 8, 44),  EFFECT_ITEM(1, 44, 44),
                                                  EFFECT_ITEM(2, 8, 80),  EFFECT_ITEM(3, 44, 80),
                                                  EFFECT_ITEM(4, 8, 116), EFFECT_ITEM(5, 44, 116)};
#undef EFFECT_ITEM

} // namespace

fun_item* mox_paint_effect::item_table() { return effect_items; }

mox_enum_class* mox_paint_effect::create_panel(int item) {
    // The caller gets null here, for an unknown item and when the allocation fails.
    if (!activated) return nullptr;
    switch (item) {
    case 0: return new (std::nothrow) mox_paint_effect_plug(item, this);
    case 1: return new (std::nothrow) mox_paint_effect_zoom(item, this);
    case 2: return new (std::nothrow) mox_paint_effect_water(item, this);
    case 3: return new (std::nothrow) mox_paint_effect_wrap(item, this);
    case 4: return new (std::nothrow) mox_paint_effect_plight(item, this);
    case 5: return new (std::nothrow) mox_paint_effect_wlight(item, this);
    default: return nullptr;
    }
}
