#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"

// The magic wand and the adjustments of a layer's painted part. Callers push the undo step and
// redraw; these operations do neither.

// The connected area of similar colour under (x, y) as a new region owned by the caller: the
// whole layer's rectangle when every pixel matched, null when the layer is null, the point lies
// outside it, the flood's memory cannot be had, or nothing besides the clicked pixel matched.
rgn* magic_wand_select(layer_bitmap* layer, LONG x, LONG y, int tolerance);

// Adjustments of the layer's painted box inside the selection (the alpha plane untouched, the
// thumbnail rebuilt). 0 for a null layer, else 1.
int grey_apply(const rgn* selection, layer_bitmap* layer);
int threshold_apply(const rgn* selection, layer_bitmap* layer);
int hsv_shift_apply(const rgn* selection, layer_bitmap* layer, int hue, int saturation, int value);
int brightness_contrast_apply(const rgn* selection, layer_bitmap* layer, int brightness, int contrast);
int channel_percent_apply(const rgn* selection, layer_bitmap* layer, int red, int green, int blue);
int invert_apply(const rgn* selection, layer_bitmap* layer);
int replace_colour_apply(const rgn* selection, layer_bitmap* layer, COLORREF key, COLORREF colour, int tolerance);
int channel_offset_apply(const rgn* selection, layer_bitmap* layer, int red, int green, int blue);
