/*
 * Swaps the second swatch for an opacity one; build and clear are inherited.
 */
#include "panels/fill/mox_paint_fill_enum3.h"

#include "panels/widgets/mox_enum_displaycolor.h"

void mox_paint_fill_enum3::make_second_swatch() { second->create_alpha(166, 20, 80, 60); }
