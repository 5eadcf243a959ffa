#pragma once
#include "image/dib_core.h"

// Whole rows of a layer painted over another, many pixels at a time: pixel i of the destination
// gets exactly what pixel_paint_over gives it with source pixel i's colour at the opacity
// (source alpha byte / 255) x opacity, and pixels at an opacity of 0 or less are left alone. The
// float arithmetic is the same operation for operation (no fused multiply-add), so the bytes are
// the same as painting pixel by pixel.

// The loops to run: the widest the processor has, or the pixel-by-pixel ones (the results are
// the same; tests run both).
enum class paint_row_loops { best, baseline };

// What a layer's opacity gives each source alpha byte, worked out once for all its rows.
struct paint_over_rows {
    float opacity;
    float of_alpha[256];    // the opacity painted at, within 0..1
    int32_t paints[256];    // -1 where the pixel is painted at all, else 0
    float alpha_value[256]; // a destination alpha byte as an opacity
    bool paint_all;         // pixels at an opacity of 0 or less are painted too, at 0
    paint_row_loops loops;
};
// `paint_all`: as pasting does, which paints every pixel (an alpha byte can change by rounding
// even at opacity 0).
void paint_over_rows_prepare(paint_over_rows* out, float opacity, paint_row_loops loops = paint_row_loops::best,
                             bool paint_all = false);

// Paints count pixels of s (B, G, R; alpha bytes sa, or null for an opaque source) over d (alpha
// bytes da, or null). With `last`, returns the index of the first pixel that changed, or -1, and
// sets *last to the index of the last one that changed (when one did); without it, tracks
// nothing and returns -1.
LONG pixel_paint_over_row(const paint_over_rows* rows, BYTE* d, BYTE* da, const BYTE* s, const BYTE* sa, LONG count,
                          LONG* last);

// Paints count pixels of s (B, G, R) over d (alpha bytes da, or null), pixel i at opacity o[i]
// (within 0..1), as pixel_paint_over does; pixels at an opacity of 0 are left alone.
void pixel_paint_over_row_at(BYTE* d, BYTE* da, const BYTE* s, const float* o, LONG count,
                             paint_row_loops loops = paint_row_loops::best);
// The same in one colour (r, g, b) for every pixel.
void pixel_paint_colour_over_row_at(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b, const float* o, LONG count,
                                    paint_row_loops loops = paint_row_loops::best);
// The same at one opacity for every pixel (none painted when it is 0 or less, not a number; at
// most 1).
void pixel_paint_colour_over_row(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b, float opacity, LONG count,
                                 paint_row_loops loops = paint_row_loops::best);
// A row in one colour in three parts, as the three calls above would paint them one after the
// other: first_n pixels at opacities first_o, then middle_n pixels at `middle`, then last_n at
// last_o. Quickest when first_n and middle_n are multiples of 8.
void pixel_paint_colour_over_row_parts(BYTE* d, BYTE* da, BYTE r, BYTE g, BYTE b, const float* first_o, LONG first_n,
                                       float middle, LONG middle_n, const float* last_o, LONG last_n,
                                       paint_row_loops loops = paint_row_loops::best);

// One of several sources painted over the same destination row: its pixels from..to - 1 of the
// row (s and sa point at pixel `from`; sa null for an opaque source) at the opacities `rows`
// gives.
struct paint_over_layer {
    const paint_over_rows* rows;
    const BYTE* s;
    const BYTE* sa;
    LONG from, to;
};
// Paints the sources over count pixels of d (alpha bytes da, or null) one after the other, as
// pixel_paint_over_row does for each in turn (pixels at an opacity of 0 or less are left alone
// unless the source's rows paint all), each pixel taken through every source before the next
// is read. With `last`, returns the index of the first pixel whose bytes differ from what they
// were before and sets *last to the last such index (when one does); without it, tracks nothing
// and returns -1.
LONG pixel_paint_over_layers(BYTE* d, BYTE* da, const paint_over_layer* layers, int n, LONG count, LONG* last,
                             paint_row_loops loops = paint_row_loops::best);
