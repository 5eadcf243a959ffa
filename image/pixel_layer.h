#pragma once
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"

// The pixels of a layer: a 24-bit image and, for layers that can be transparent, an 8-bit alpha
// plane of the same size. Painting, erasing and setting single pixels of such a pair, and
// painting or erasing through one cell of a region with its anti-aliased border codes. Alpha
// bytes become opacities through opacity_table. Pixels outside the image are skipped; a
// missing alpha plane (or byte) turns every operation into its opaque form. Nothing here
// allocates.

// Values of a pixel: red, green, blue and alpha (255 without an alpha plane).
struct pixel_rgba {
    BYTE r, g, b, a;
};

// The pixels a cell painter changed, in the order it changed them, with their values after.
struct pixel_change_list {
    struct entry {
        LONG x, y;
        pixel_rgba value;
    };
    LONG count;
    entry entries[4]; // enough for every cell kind
};

// `pixel` is the B, G, R address of a pixel; `alpha` its alpha byte or null.
int pixel_read_rgba(pixel_rgba* out, const BYTE* pixel, const BYTE* alpha);
// Paints the colour over the pixel with an opacity: with an alpha byte the over operator
// (a' = a + o - a o, colours weighted by a and o, the alpha updated), else a linear blend.
void pixel_paint_over(BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b, float opacity, pixel_rgba* out);
// The same on pixel (x, y) of an image; the alpha plane is used where (x, y) lies inside it.
// 0 when (x, y) is outside the image.
int pixel_paint_over_at(pixel_rgba* out, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity);
// The alpha byte a pixel of alpha byte `before` gets when paint of opacity o goes over it and
// the merged opacity a + o - a o is `merged`: trunc(merged x 255), except that an opaque pixel
// stays opaque and full-opacity paint leaves it opaque. For a = 1 or o = 1 the sum comes out
// just below 1 in floats for some values of the other, which would truncate to 254. The row
// kernels do the same in their lanes.
BYTE pixel_alpha_over(BYTE before, float opacity, float merged);
// Sets the colour and, with an alpha byte, the alpha to trunc(opacity x 255).
void pixel_set_rgba(BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b, float opacity, pixel_rgba* out);
// Erases pixel (x, y): with an alpha plane white and transparent, without it the given
// (background) colour. 0 when (x, y) is outside the image.
int pixel_erase_at(dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, pixel_rgba* out);
// Erases with an opacity: an alpha byte loses the opacity (white and transparent when nothing
// is left); without one the pixel lightens towards white.
void pixel_erase_partial(BYTE* alpha, pixel_rgba* out, BYTE* pixel, float opacity);

// Cells, at document (x, y): each returns 0 for cell code 0, else 1, and fills the change list
// when one is given.
// Paints through one cell; border codes spread over their neighbours with weighted opacity.
int pixel_paint_cell(DWORD cell, pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g,
                     BYTE b, float opacity);
// As pixel_paint_cell, but unless the opacity is full, spill into neighbours that are fully
// inside the selection is damped to 0.2 of it. A border code without a selection returns 0.
int pixel_paint_cell_clipped(DWORD cell, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity,
                             const rgn* selection, pixel_change_list* changes);
// Erases the cell's pixel fully and, for border codes, the neighbours they reach. A border code
// without a selection returns 0.
int pixel_erase_cell(DWORD cell, pixel_change_list* changes, dib* image, dib* alpha, LONG x, LONG y, BYTE r, BYTE g,
                     BYTE b, const rgn* selection);
