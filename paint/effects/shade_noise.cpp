// The noise texture: lattice noise smoothed, interpolated and summed over octaves, painted over
// the selected pixels in a colour or a tiled pattern.
#include "paint/effects/shade.h"

#include "paint/effects/fx_layer.h"

#include <cmath>

namespace {

// Paints a colour or a tiled pattern whose strength at each pixel comes from a fixed integer hash,
// so a given position and settings always give the same texture and no random generator is used.
// For every selected pixel the octave sum calls the interpolation, which calls the nine-point
// smoothing, which hashes the lattice points. The result times the opacity goes to the plain pixel
// blend. The persistence derived from the scale sets how much the finer octaves count.
constexpr float pi_single = 3.1415925f;

} // namespace

float noise_value(int x, int y) {
    // The integer hash wraps in 32 bits.
    uint32_t n = uint32_t(x) + 57u * uint32_t(y);
    n = n ^ (n << 13);
    // Unsigned arithmetic makes the wrap well defined, and the mask leaves 31 bits. The next line
    // maps 0 to 1 and the largest value to 0; the point (0, 0) gives about 0.36.
    const uint32_t v = (n * (n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
    const float value = ((1.0f - float(v) / 1073741824.0f) + 1.0f) / 2.0f;
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

float noise_smooth(int x, int y) {
    // The weights 1/4, 4 x 1/8 and 4 x 1/16 add up to 1, so the result stays in the range of
    // noise_value.
    const float centre = noise_value(x, y) / 4;
    const float sides = (noise_value(x, y + 1) + noise_value(x, y - 1) + noise_value(x - 1, y) + noise_value(x + 1, y)) /
                        8;
    const float corners = (noise_value(x - 1, y + 1) + noise_value(x - 1, y - 1) + noise_value(x + 1, y - 1) +
                           noise_value(x + 1, y + 1)) /
                          16;
    return centre + sides + corners;
}

float noise_interpolated(float x, float y) {
    const int ix = int(x), iy = int(y);
    // Eases between lattice points: a fraction of 0.5 weighs 0.5, but 0.25 only about 0.15, which
    // flattens the slope at the points.
    const float wx = (1 - std::cos((x - float(ix)) * pi_single)) / 2;
    const float wy = (1 - std::cos((y - float(iy)) * pi_single)) / 2;
    // On a lattice point (where the texture always samples) the blend is exactly that point's.
    if (wx == 0 && wy == 0) return noise_smooth(ix, iy);
    const float top = noise_smooth(ix, iy) * (1 - wx) + noise_smooth(ix + 1, iy) * wx;
    const float bottom = noise_smooth(ix, iy + 1) * (1 - wx) + noise_smooth(ix + 1, iy + 1) * wx;
    return top * (1 - wy) + bottom * wy;
}

float perlin_noise(float x, float y, float persistence, int octaves) {
    if (octaves <= 0) return 0;
    float sum = 0, frequency = 1, amplitude = 1;
    for (int i = 0; i < octaves; ++i) {
        sum += noise_interpolated(x * frequency, y * frequency) * amplitude;
        frequency *= 2;
        amplitude *= persistence;
    }
    // Divides by the number of octaves, not by the sum of the weights: with a persistence of 0.5,
    // two octaves of noise at 1 give 0.75.
    return sum / float(octaves);
}

int noise_texture_apply(COLORREF colour, layer_bitmap* layer, int scale, int octaves, float opacity, const dib* pattern,
                        const rgn* selection) {
    if (!layer || scale == 0 || octaves <= 0 || opacity == 0 || !std::isfinite(opacity)) return 0;
    if (pattern && (!dib_is_24bit(pattern) || dib_width(pattern) <= 0 || dib_height(pattern) <= 0)) return 0;
    RECT area;
    if (!fx_layer_area(layer, selection, &area)) return 0;
    octaves = std::min(octaves, NOISE_MAX_OCTAVES);
    const float persistence = float(scale) / 8;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            DWORD cell = 0;
            // The cell only decides whether the pixel is painted; border pixels get the full
            // strength.
            if (!rgn_get_cell(selection, x, y, &cell)) continue;
            BYTE r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
            if (pattern) fx_pattern_pixel(pattern, x, y, &r, &g, &b);
            const float strength = perlin_noise(float(x), float(y), persistence, octaves);
            fx_layer_blend_pixel(layer, x, y, r, g, b, strength * opacity);
            // Takes in every selected pixel, even one whose blended alpha is 0, which the blend
            // itself leaves out of the box.
            layer_bitmap_extend_box_point(layer, x, y);
        }
    layer_bitmap_update_thumbnail(layer);
    return 1;
}
