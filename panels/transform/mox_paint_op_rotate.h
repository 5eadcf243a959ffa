#pragma once
#include "panels/transform/mox_paint_op_float.h"

// The rotate page: the top-right handle turns the floating copy about its centre by the angle
// the pointer sweeps around it (the angles are summed; the picture turns in whole degrees, always
// from the pristine copy); the centre handle moves it.
class mox_paint_op_rotate : public mox_paint_op_float {
public:
    mox_paint_op_rotate(int item, mox_fun_class* group) : mox_paint_op_float(item, group) {}
    // Adds the angle of the last drag and rebuilds the copy.
    void rotate_apply();
    // The outline and the copy turned by the summed angle and moved by the summed offsets.
    void transform() override;

protected:
    const handle_row* handle_rows(int* count) const override;
    void act(int handle) override;
    bool keeps_work_copies() const override { return true; }
    int preview_kind(int handle) const override { return handle == 0 ? 2 : handle == 1 ? 1 : 0; }
};
