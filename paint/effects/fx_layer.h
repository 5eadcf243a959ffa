#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"

// Pixel writes of the fills and effects onto a layer: each goes through the image core's pixel
// painters and then brings the layer's thumbnail sample and painted box up to date, so that a
// layer never shows stale derived data after an effect.

// Paints one pixel through its selection cell: the full cell paints the pixel, border cells
// paint with their coverage, spill into neighbours fully inside the selection damped. Nothing
// for a cell of 0.
int fx_layer_paint_cell(layer_bitmap* layer, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity,
                        const rgn* selection);
// With a selection paints only where its cell is non-zero (through the cell when use_cells);
// without one blends the pixel plainly.
int fx_layer_paint_masked(layer_bitmap* layer, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity, bool use_cells,
                          const rgn* selection);
// The over operator on one pixel (a plain blend on a layer without alpha).
int fx_layer_blend_pixel(layer_bitmap* layer, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity);
// Sets colour and alpha (alpha = opacity).
int fx_layer_set_pixel(layer_bitmap* layer, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity);
// Copies the selected pixels of a layer of the same kind and size into another, colour and
// alpha, then rebuilds the destination's thumbnail and painted box.
int fx_layer_copy_selected(const layer_bitmap* source, const rgn* selection, layer_bitmap* destination);
// The pattern pixel that tiles (x, y) from the bitmap's top-left corner (|x| mod width, |y| mod
// height, rows from the top) as R, G, B.
void fx_pattern_pixel(const dib* pattern, LONG x, LONG y, BYTE* r, BYTE* g, BYTE* b);
// The area an operation works on: the layer's rectangle met with the selection's; 0 when empty.
int fx_layer_area(const layer_bitmap* layer, const rgn* selection, RECT* out);
