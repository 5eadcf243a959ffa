#pragma once
#include "image/dib_core.h"

struct rgn;

// Resampling, rectangle copies, resizing, rotation, quarter turns, mirroring, flipping and the
// small numeric helpers the drawing and filter code shares. Copies need the same bytes per
// pixel at both ends; the consuming operations free their input and return a new picture, or
// return the input unchanged when they cannot.

// Sampling. Positions are reals; the four neighbours of floor(x), floor(y) are mixed, a missing
// neighbour being replaced by the top-left one so that edges never blend with the outside.
void bilinear_mix(const BYTE* p11, const BYTE* p01, const BYTE* p10, const BYTE* p00, BYTE* out, int bytes_per_pixel,
                  float fx, float fy);
int dib_sample_bilinear(BYTE* out, int bytes_per_pixel, double x, double y, const dib* source);
void dib_sample_bilinear_to(dib* destination, int bytes_per_pixel, double x, double y, int dx, int dy,
                            const dib* source);
void dib_sample_nearest_to(dib* destination, const dib* source, int bytes_per_pixel, double x, double y, int dx, int dy);

// Copies the source rectangle into the destination rectangle: a clipped row copy when the sizes
// match, else a stretch (bilinear or nearest). 0 for a missing picture, a depth mismatch, an
// empty size, or nothing copied.
int dib_blit(dib* destination, int dx, int dy, int dw, int dh, const dib* source, int sx, int sy, int sw, int sh,
             bool bilinear);
int dib_copy_scaled(dib* destination, const dib* source, bool bilinear);
dib* dib_resize(dib* source, int width, int height);

// Orientation.
dib* dib_turn_90(dib* source); // a quarter turn counter-clockwise: the right column becomes the top row
dib* dib_mirror(dib* source);
dib* dib_flip(dib* source);
dib* dib_rotate(dib* source, float degrees, COLORREF fill); // counter-clockwise on the screen
dib* dib_rotate_trim(dib* source, float degrees);
dib* dib_radial_fade(dib* source);
int dib_content_extent(const dib* source, int* out_width, int* out_height);

// Numeric helpers.
float vec_angle(int dx, int dy); // radians in [0, 2 pi); pass -dy for screen coordinates
int angle_wrap_360(int degrees);
bool float_near(float a, float b, float tolerance);
int round_nearest(float x); // halves away from zero
BYTE unit_to_byte(float x);
bool colour_within_tolerance(COLORREF a, COLORREF b, int tolerance);
int rect_clip_region(const RECT* clip, const RECT* rect, RECT* out, const rgn* region);
