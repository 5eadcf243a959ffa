#pragma once
#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_record.h"

// Effects that add colour to a layer: a noise texture blended in with a colour or a tiled
// pattern, a drop shadow rebuilt under a layer's painted content, and light (a point light or a
// light in a sector) made of a soft glow and random rays. Each works inside a selection (null:
// none). Randomness comes from the shared generator, which the caller seeds. Callers push the
// undo step before and redraw after.

// Callers (and macro files) pass sizes; these bounds keep one call short.
constexpr int NOISE_MAX_OCTAVES = 16;
constexpr int LIGHT_MAX_SIZE = 65536;
constexpr float SHADOW_MAX_INTENSITY = 100;
constexpr int LIGHT_MAX_RAYS = 360;

// ---- noise ----
// The lattice noise of a point, in 0..1.
float noise_value(int x, int y);
// The lattice noise smoothed over the point's eight neighbours.
float noise_smooth(int x, int y);
// The smoothed noise between lattice points, blended with cosine weights.
float noise_interpolated(float x, float y);
// The octaves of the interpolated noise at doubling frequencies, each weighted by the next
// power of the persistence, averaged.
float perlin_noise(float x, float y, float persistence, int octaves);

// Paints the colour, or the tiled pattern, over every selected pixel at the noise's strength
// times the opacity; the persistence is scale / 8. 0 when the layer is null, the scale, the
// octaves or the opacity is 0 (octaves below 0 too), the pattern is not 24-bit, or the selection
// misses the layer; else 1. Octaves above NOISE_MAX_OCTAVES count as that.
int noise_texture_apply(COLORREF colour, layer_bitmap* layer, int scale, int octaves, float opacity, const dib* pattern,
                        const rgn* selection);

// ---- drop shadow ----
// Rebuilds the target as the source's content over its shadow: the source's alpha, scaled by
// the intensity, in the shadow colour, moved by the distance along the angle (degrees,
// counter-clockwise on the screen) and laid through the selection. A distance of 0 (or an
// empty source) makes the target a copy of the source. 0 when a layer is null, either has no
// alpha plane, they differ in size, or a work image cannot be had (the target is then
// unchanged); else 1. The target may be the source itself.
int shadow_apply(layer_bitmap* target, const rgn* selection, const layer_bitmap* source, int angle, int distance,
                 COLORREF colour, float intensity, RECT* dirty);

// ---- light ----
struct light_ray {
    int start, end; // whole degrees
    float length;   // pixels
    float intensity;
    float b, g, r; // the ray's colour times its intensity
};

struct light_ray_table {
    int count;
    light_ray rays[LIGHT_MAX_RAYS];
};

// Fills the table with rays of random width, length (0.5 to 0.9 of the length) and colour
// (mostly the given one) round the circle.
void light_rays_create(light_ray_table* table, float length, float intensity, COLORREF colour, float ray_strength);
// Whether the direction of (dx, dy up) lies in the sector from..to (radians; the sector may
// reach below 0 or beyond a full turn).
bool angle_in_sector(int dx, int dy, float from, float to);

// A glow of radius size / 2 and rays of length 2 x size about (x, y) over the whole circle.
// 0 when the layer is null or the size is 0; else 1. The 24-bit image changes, the alpha plane
// does not. Sizes beyond LIGHT_MAX_SIZE count as that.
int point_light_apply(RECT* dirty, const rgn* selection, layer_bitmap* layer, LONG x, LONG y, int size, float intensity,
                      COLORREF colour, float ray_strength);
// The same in the sector from..to (radians). 0 also when to is not greater than from.
int wide_light_apply(const rgn* selection, layer_bitmap* layer, LONG x, LONG y, float from, float to, int size,
                     float intensity, COLORREF colour, float ray_strength, RECT* dirty);
