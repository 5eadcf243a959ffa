#pragma once
#include "platform/win_types.h"

// The inner loops of the layer composition: one row of a 24-bit layer blended over a row of the
// composite through a weight out of 255 for each pixel.
//
// A pixel byte d under a layer byte s at weight k becomes d + k * (s - d) / 256, the quotient
// truncated toward zero; weight 255 takes s and weight 0 keeps d. The rows below give exactly
// that, many bytes at a time: with w = k (w = 256 for k = 255), the new byte is
// ((d << 8) + w * (s - d) + (s < d ? 255 : 0)) >> 8, whose every sum fits 16 bits.

// The inner loops to run: the widest the processor has, or the baseline ones every x86-64 runs
// (the results are the same; tests run both).
enum class compose_loops { best, baseline };

// The weight of each of the 256 alpha bytes at a layer's opacity, and whether it is the alpha
// byte itself (opacity 1), in which case the alpha plane is used as the weights directly.
struct compose_weights {
    BYTE of[256];
    bool identity;
};
void compose_weights_for(compose_weights* out, float opacity);

// Blends count pixels of s over d, pixel i at weight weights->of[alpha[i]]. Runs of weight 0
// are skipped and runs of weight 255 copied. With ahead_image and ahead_alpha (count pixels of
// the layer to be blended next), their cache lines are fetched while this row blends.
void compose_row_masked(BYTE* d, const BYTE* s, const BYTE* alpha, LONG count, const compose_weights* weights,
                        compose_loops loops = compose_loops::best, const BYTE* ahead_image = nullptr,
                        const BYTE* ahead_alpha = nullptr);
