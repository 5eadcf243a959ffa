/*
 * Makes the text page for an activated group; null when allocation fails.
 */
#include "panels/text/mox_paint_font.h"

#include "panels/text/mox_paint_font_enum.h"

#include <new>

mox_enum_class* mox_paint_font::create_panel(int item) {
    if (!activated || item < 0) return nullptr;
    return new (std::nothrow) mox_paint_font_enum(item, this);
}
