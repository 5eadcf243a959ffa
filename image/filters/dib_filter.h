#pragma once
#include "image/dib_core.h"

#include <cstdint>

struct rgn;

// Pixel adjustments and neighbour filters, in place on a picture's area: the picture's rectangle
// intersected with the region's bounds (when a region is given) and the clip rectangle (when
// one is given). A pixel of the area is selected when there is no region or its region cell is
// not 0; border cells count as fully selected, so nothing blends along a soft edge. Every
// formula is fixed in its integer arithmetic because documents and macros replay the results.
// Bytes are blue, green, red; colours cross as COLORREF 0x00BBGGRR.
//
// The adjustments return 1, or 0 for a null or invalid picture, a picture of another depth than
// stated, or an empty area.

// Grey level of a colour: 0.299 R + 0.584 G + 0.144 B with single-precision weights, clamped to
// 255 and truncated. The weights sum to 1.027, so light colours reach 255 before white.
BYTE rgb_to_grey(int r, int g, int b);
// Hue 0..359 (180 for greys and black), saturation and value 0..255, all integer.
void rgb_to_hsv(int r, int g, int b, int* h, int* s, int* v);
// Hue 0..360 (360 is 0), saturation and value 0..255.
void hsv_to_rgb(int h, int s, int v, int* r, int* g, int* b);

// 24-bit only unless said otherwise.
int dib_filter_grey(dib* picture, const RECT* clip, const rgn* region);
// Black or white at the middle of the area's grey range: lo / 2 + hi / 2.
int dib_filter_threshold(dib* picture, const RECT* clip, const rgn* region);
// Hue shift in degrees (any value: taken modulo 360), saturation and value in percent.
int dib_filter_hsv(dib* picture, const RECT* clip, const rgn* region, int hue, int saturation, int value);
int dib_filter_brightness_contrast(dib* picture, const RECT* clip, const rgn* region, int brightness, int contrast);
int dib_filter_channel_percent(dib* picture, const RECT* clip, const rgn* region, int red, int green, int blue);
// Any depth, the whole picture: every pixel byte v becomes v + v x percent / 100, clamped.
int dib_filter_brightness(dib* picture, int percent);
int dib_filter_invert(dib* picture, const RECT* clip, const rgn* region);
// Pixels whose largest channel M lies in low..high take the palette's top-row pixel M; the
// palette is a 24-bit picture exactly 256 pixels wide.
int dib_filter_gradient_map(dib* picture, const RECT* clip, const rgn* region, const dib* palette, int low, int high);
int dib_filter_replace_colour(dib* picture, const RECT* clip, const rgn* region, COLORREF key, COLORREF colour,
                              int tolerance);
int dib_filter_channel_offset(dib* picture, const RECT* clip, const rgn* region, int red, int green, int blue);
// Any depth: stretches each channel from its range over the selected pixels to 0..255, unless
// every channel's scale is within 0.01 of 1. Returns the picture itself (null for a null
// picture or an empty area).
dib* dib_filter_auto_levels(dib* picture, const RECT* clip, const rgn* region);

// Neighbour filters, any byte depth (1 byte for grey pictures, 3 for colour).
// Square blocks of `size` (below 1 counts as 1) from the area's top-left corner take their
// corner's colour where the corner is selected. Returns the picture (null: null or empty area).
dib* dib_filter_mosaic(dib* picture, const RECT* clip, const rgn* region, int size);
// Each selected pixel takes the pixel 0..radius-1 to its right and below it, at random (radius
// below 3 counts as 3), seeded from the tick count. Returns the picture (null: null, empty area
// or no memory).
dib* dib_filter_scatter(dib* picture, const RECT* clip, const rgn* region, int radius);
// The same with a given seed, for tests and replays.
dib* dib_filter_scatter_seeded(dib* picture, const RECT* clip, const rgn* region, int radius, uint32_t seed);
// A new picture: a copy of the input whose selected area pixels get, per channel, the weighted
// sum of their neighbourhood (kernel row by row, column 0 at width / 2 to the left, row 0 at
// height / 2 above; samples outside the picture count as the pixel itself), times the scale
// unless it is within 0.01 of 1, plus the bias, clamped to 0..255. Kernels of even size have one
// more column (row) before the pixel than after it. The input is kept. Null for a null input,
// an empty kernel or no memory.
dib* dib_filter_convolve(const dib* picture, const RECT* clip, const rgn* region, const float* kernel, int width,
                         int height, float scale, int bias);
