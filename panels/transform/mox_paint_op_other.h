#pragma once
#include "panels/transform/mox_paint_op_float.h"

// The "other" page: besides moving, the floating copy and its outline are flipped top-bottom,
// mirrored left-right or turned a quarter counter-clockwise, or the copy fades toward its
// corners.
class mox_paint_op_other : public mox_paint_op_float {
public:
    // The fixed operations of handles 1 to 4.
    static constexpr int flip = 1, mirror = 2, turn = 3, fade = 4;

    mox_paint_op_other(int item, mox_fun_class* group) : mox_paint_op_float(item, group) {}
    void apply_operation(int operation);

protected:
    const handle_row* handle_rows(int* count) const override;
    void act(int handle) override;
    int preview_kind(int handle) const override { return handle == 0 ? 1 : 0; }
};
