#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"

// Whole-layer filters of the adjustment tab: sixteen filters by code (thirteen kernels, auto
// levels, mosaic, scatter), nine edge kernels, and the motion and spin blurs. Each works on a
// layer inside a selection (null: none). Callers push the undo step and redraw.

constexpr int FILTER_CODE_COUNT = 16;
constexpr int EDGE_TYPE_COUNT = 9;
constexpr int FILTER_AUTO_LEVELS = 13;
constexpr int FILTER_MOSAIC = 14;
constexpr int FILTER_SCATTER = 15;
// Callers (and macro files) pass sizes; these bounds keep one call short.
constexpr int FILTER_MAX_AMOUNT = 256;
constexpr int BLUR_MAX_DISTANCE = 100;
constexpr int BLUR_MAX_STEPS = 100;

struct filter_kernel {
    int width, height;
    const float* weights; // row by row
    float scale;
    int offset;
    bool grey; // turned grey afterwards
};

// The kernel of a filter code 0..12 or an edge type 0..8; null otherwise.
const filter_kernel* filter_kernel_of(int code);
const filter_kernel* edge_kernel_of(int type);

// 0 for a null layer or when the filtered image cannot be made (the layer is then unchanged);
// else 1, also for an unknown code, which changes nothing. The amount is the block size of the
// mosaic and the radius of the scatter (whose randomness comes from the shared generator).
int filter_apply(layer_bitmap* layer, const rgn* selection, int code, int amount);
int edge_apply(layer_bitmap* layer, const rgn* selection, int type);
// A blur along the angle (degrees 0..180, counter-clockwise on the screen) over 2 x distance + 1
// samples. 0 for a null layer, a distance below 1, an angle outside 0..180, a selection that
// misses the layer, or no memory for the work layer. Distances above BLUR_MAX_DISTANCE count as
// that.
int motion_blur_apply(layer_bitmap* layer, const rgn* selection, int distance, int angle);
// A blur along the line from the layer's centre through each pixel, over 2 x steps + 1 samples
// weighted by their nearness. Same failures; steps above BLUR_MAX_STEPS count as that.
int spin_blur_apply(layer_bitmap* layer, const rgn* selection, int steps);
