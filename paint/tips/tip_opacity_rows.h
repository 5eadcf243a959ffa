#pragma once
#include "platform/win_types.h"

// A dab's opacities a row at a time, and which pixels of the row its mask covers.
struct tip_opacity_span {
    LONG first = -1, last = -1; // the first and last pixel the mask covers (-1: none)
    bool painted_zero = false;  // a covered pixel has an opacity of 0 or less (or not a number)
};

// The opacities of a row of mask bytes over the paper's opacities under them (paper null:
// none): the mask's opacity (byte / 255) times the pen's, times the paper's, worked out in
// double and rounded to float, within 0..1 (not a number gives 0); 0 for mask byte 0.
// painted (when given) gets 1 where the mask byte is not 0. Pixels at opacity 0 the mask covers
// still count as painted: only painted[] tells them from the others.
tip_opacity_span tip_opacity_row(const BYTE* mask, const float* paper, double opacity, LONG count, float* out,
                                 BYTE* painted);

// painted[i] = 1 where the mask byte is not 0, else 0.
void tip_painted_row(const BYTE* mask, LONG count, BYTE* painted);

// out[i] = in[i] x scale, truncated, for a scale within 0..1.
void tip_scale_bytes(const BYTE* in, double scale, LONG count, BYTE* out);
