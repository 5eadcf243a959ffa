#pragma once
#include "panels/transform/mox_paint_op_float.h"

// The move page: the centre handle drags the floating copy; commit and cancel.
class mox_paint_op_translate : public mox_paint_op_float {
public:
    mox_paint_op_translate(int item, mox_fun_class* group) : mox_paint_op_float(item, group) {}

protected:
    const handle_row* handle_rows(int* count) const override;
    void act(int handle) override;
    int preview_kind(int handle) const override { return handle == 0 ? 1 : 0; }
};
