#pragma once
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"

// Region outline recomputation: after cells were moved around, the old soft edge is thrown
// away and a fresh one derived from the occupancy: every occupied cell inside, the outermost
// ones full-coverage border cells, a 3 x 3 box filter grading the edge one cell each way, and
// the border list rebuilt from the cells. The result has kind 0.

// Holds the region an operation recomputes (not owned).
class rgn_dealwith_cal {
public:
    explicit rgn_dealwith_cal(rgn* region) : target(region) {}
    virtual ~rgn_dealwith_cal() { target = nullptr; }
    rgn* target;
};

void rgn_recompute_outline(rgn* region);
void rgn_normalise_cells(rgn* region);
// The occupancy convolved with nine weights (row by row, top-left first) as an 8-bit picture
// of the region's size; null when memory runs out.
dib* rgn_convolve_3x3(const rgn* region, const float weights[9]);
void rgn_smooth_edge(rgn* region);
void rgn_build_border(rgn* region);
// Border list adjustments after the array was cut, mirrored or flipped (clamped to the array).
void rgn_shift_border(rgn* region, LONG dx, LONG dy);
void rgn_mirror_border(rgn* region);
void rgn_flip_border(rgn* region);
