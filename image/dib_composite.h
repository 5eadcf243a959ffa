#pragma once
#include "image/dib_core.h"

// Whole rectangles of 24-bit pixels combined in place on a destination: a source picture (or a
// plain colour) copied through an 8-bit mask, with or without an extra opacity; a rectangle
// copied or blended with an opacity, keyed on a colour or inverted. Coordinates are x from the
// left and y from the top. The rectangle is clipped to the destination, and a source or mask
// position outside its picture is skipped; nothing reads outside a picture. Mask and blend
// weights are out of 256 and channels truncate toward zero.

// Where a rectangle of a source and a mask lands: the destination rectangle (x, y, width,
// height) takes the source from (source_x, source_y) and the mask bytes from (mask_x, mask_y).
// Without a source the colour takes its place.
struct dib_masked_job {
    dib* destination;
    int x, y;
    const dib* source; // 24-bit, or null for the colour
    int source_x, source_y;
    const dib* mask; // 8-bit weights: 0 keeps, 255 replaces
    int mask_x, mask_y;
    COLORREF colour;
    int width, height;
};

// The same with an opacity that scales every mask weight.
struct dib_masked_opacity_job {
    dib* destination;
    int x, y;
    const dib* source;
    int source_x, source_y;
    const dib* mask;
    int mask_x, mask_y;
    COLORREF colour;
    float opacity;
    int width, height;
};

// A rectangle copied, blended, colour-keyed or inverted.
struct dib_rect_job {
    dib* destination;
    int x, y;
    const dib* source; // 24-bit, or null for the colour
    int source_x, source_y;
    bool invert;          // each destination pixel becomes its inverse, nothing else happens
    bool key;             // with a source: source pixels near the key colour are transparent;
                          // without: only destination pixels near it are repainted
    bool key_from_source; // the key is the source's bottom-left stored pixel (the destination's
                          // without a source)
    COLORREF key_colour;
    int tolerance; // its low byte is used (colour_within_tolerance)
    COLORREF colour;
    float opacity; // within 0.01 of 1 copies
    int width, height;
};

// Picks the operation from what is given: a source alone is copied (dib_blit at the same
// size), a source with a mask goes through the mask (the opacity unused), a mask alone blends
// the colour through it with the opacity, and neither fills the rectangle with the colour at
// the opacity. 0 for a null destination, else 1.
int dib_composite(dib* destination, int x, int y, int width, int height, const dib* source, const dib* mask,
                  COLORREF colour, float opacity);
// Mask-weighted copy of the source (or the colour). 1 when something was in range, else 0.
int dib_composite_masked(const dib_masked_job& job);
// As dib_composite_masked with each weight rounded from mask byte x opacity; nothing when the
// opacity is within 0.01 of 0.
int dib_blend_masked(const dib_masked_opacity_job& job);
// Copy, blend, colour-keyed copy, colour fill, colour replacement or inversion of a rectangle.
int dib_blend_rect(const dib_rect_job& job);
