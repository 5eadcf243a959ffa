/*
 * Gives the style group its five item buttons and builds the panel for a chosen item; an inactive
 * group, unknown item or failed allocation gives null.
 */
#include "adjust/style/mox_dark_style.h"

#include "adjust/style/style_panels.h"

#include <new>

namespace {

#define STYLE_ITEM(n, y)                                                                                               \
    { 0, 0, "DARK_STYLE_BUT" #n, nullptr, 0, "Rdark\\style\\but" #n ".jpg", "", 26, y, 6 }
fun_item style_items[mox_dark_style::items] = {STYLE_ITEM(0, 44), STYLE_ITEM(1, 84), STYLE_ITEM(2, 124),
                                               STYLE_ITEM(3, 164), STYLE_ITEM(4, 204)};
#undef STYLE_ITEM

} // namespace

fun_item* mox_dark_style::item_table() { return style_items; }

mox_enum_class* mox_dark_style::create_panel(int item) {
    if (!activated) return nullptr;
    switch (item) {
    case 0: return new (std::nothrow) mox_dark_style_gradient(item, this);
    // These three items share one class, which uses the item number to look up its effect in
    // dark_style_settings. Renumbering them means moving the table rows too.
    case 1:
    case 2:
    case 3: return new (std::nothrow) mox_dark_style_effect(item, this);
    case 4: return new (std::nothrow) mox_dark_style_noise(item, this);
    default: return nullptr;
    }
}
