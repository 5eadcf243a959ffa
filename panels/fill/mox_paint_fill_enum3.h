#pragma once
#include "panels/fill/mox_paint_fill_enum2.h"

// Items 6 and 7: the foreground colour fading out along a dragged line or round a dragged
// radius. The page shows the colour and the opacity it starts from.
class mox_paint_fill_enum3 : public mox_paint_fill_enum2 {
public:
    mox_paint_fill_enum3(int item, mox_fun_class* group) : mox_paint_fill_enum2(item, group) {}

protected:
    void make_second_swatch() override;
};
