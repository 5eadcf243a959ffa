#pragma once
#include "panels/transform/mox_paint_op_float.h"

// The scale page: the top-right handle sets the top-right corner of a rectangle centred where
// the outline is, which becomes the floating copy's size (always resized from the pristine
// copy); the centre handle moves it. A size beyond the picture limits is refused.
class mox_paint_op_scale : public mox_paint_op_float {
public:
    mox_paint_op_scale(int item, mox_fun_class* group) : mox_paint_op_float(item, group) {}
    int build(app_win_body* body) override;
    // Takes the size the pointer sets and rebuilds the copy; nothing for a refused size.
    void scale_apply();
    // The outline and the copy at the chosen size, moved by the summed offsets.
    void transform() override;

    LONG scale_width = 0, scale_height = 0;

protected:
    const handle_row* handle_rows(int* count) const override;
    void act(int handle) override;
    bool keeps_work_copies() const override { return true; }
    int preview_kind(int handle) const override { return handle == 0 ? 3 : handle == 1 ? 1 : 0; }
};
