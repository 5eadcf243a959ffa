/*
 * Gives the filter group its item buttons and builds the preview panels of both the filter and the
 * shade group. Each panel receives its item number and the group that owns it.
 */
#include "adjust/filter/mox_dark_filt.h"

#include "adjust/filter/filter_panels.h"

#include <new>

namespace {

#define FILT_ITEM(n, y)                                                                                                \
    { 0, 0, "DARK_FILT_BUT" #n, nullptr, 0, "Rdark\\filt\\but" #n ".jpg", "", 26, y, 6 }
fun_item filt_items[mox_dark_filt::items] = {FILT_ITEM(0, 44), FILT_ITEM(1, 84), FILT_ITEM(2, 124), FILT_ITEM(3, 164)};
#undef FILT_ITEM

} // namespace

fun_item* mox_dark_filt::item_table() { return filt_items; }

// Null comes back for a group not activated, an unknown item or a failed allocation.
mox_enum_class* mox_dark_filt::create_panel(int item) {
    if (!activated) return nullptr;
    switch (item) {
    case 0:
    case 1: return new (std::nothrow) mox_dark_filt_enum0(item, this);
    case 2: return new (std::nothrow) mox_dark_filt_enum1(item, this);
    case 3: return new (std::nothrow) mox_dark_filt_enum2(item, this);
    default: return nullptr;
    }
}

mox_enum_class* mox_dark_shade::create_panel(int item) {
    return activated ? new (std::nothrow) mox_dark_shade_enum(item, this) : nullptr;
}
