#pragma once
#include "paint/brush/mp_brush.h"

struct dib;
struct layer_bitmap;
struct rgn;

// The raster brush's side of a layer: paints dabs into the layer bitmap (through the selection
// when there is one) and samples its colour for smudging. The pen engine sets the layer,
// selection, colour, textures, erase flag and mode before each stroke step.
class mp_surface : public mp_dab_target {
public:
    mp_surface(float red, float green, float blue);
    ~mp_surface() override = default;

    int draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness,
                 float alpha_factor, float ratio, float angle, RECT* rect) override;
    int get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override;

    layer_bitmap* layer = nullptr;
    const rgn* selection = nullptr;
    float r, g, b;                // the pen colour 0..1
    const dib* texture = nullptr; // 24-bit picture tiled over the layer that replaces the dab colour
    const dib* grain = nullptr;   // paper texture whose first byte per pixel scales the opacity
    int erase = 0;                // dabs lower the layer's alpha instead of painting
    int mode = 0;                 // 0 normal, 1 colour variation
};

// The opacity of one pixel of a dab: rr is the pixel's squared distance from the centre in
// units of the radius (after the ellipse's turn and stretch), 0 outside the dab (rr > 1).
float mp_dab_pixel_opacity(float rr, float opaque, float hardness);
