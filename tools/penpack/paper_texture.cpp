#include "tools/penpack/paper_texture.h"

#include "image/dib_core.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int N = PAPER_TEXTURE_SIZE;
constexpr float two_pi = 6.2831853f;

// Smooth noise on a lattice of nx by ny cells that wraps at the picture's edges; unequal
// counts stretch its features into fibres.
struct lattice {
    lattice(int cells_x, int cells_y, uint32_t seed)
        : nx(cells_x), ny(cells_y), values(static_cast<size_t>(cells_x * cells_y)) {
        crt_random_state r;
        r.seed(seed);
        for (float& v : values) v = static_cast<float>(r.next()) / 32767.0f;
    }
    float at(int x, int y) const { return values[static_cast<size_t>(((y % ny + ny) % ny) * nx + (x % nx + nx) % nx)]; }
    float sample(float px, float py) const {
        const float fx = px * nx / N, fy = py * ny / N;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        float tx = fx - x0, ty = fy - y0;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
        const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
        return a + (b - a) * ty;
    }
    int nx, ny;
    std::vector<float> values;
};

// Octaves of lattice noise, 0..1.
float fractal(const std::vector<lattice>& octaves, float x, float y) {
    float sum = 0, weight = 0, w = 1;
    for (const lattice& l : octaves) {
        sum += l.sample(x, y) * w;
        weight += w;
        w *= 0.55f;
    }
    return sum / weight;
}

std::vector<lattice> octaves(uint32_t seed, std::initializer_list<int> cells, int stretch) {
    std::vector<lattice> out;
    for (int c : cells) out.emplace_back(std::max(1, c / stretch), c, seed++);
    return out;
}

// The texture's value at a pixel, 0..1 (1 takes paint fully).
float value_at(int kind, int x, int y, const std::vector<lattice>& noise, const std::vector<lattice>& fibre) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float grain = fractal(noise, fx, fy);
    switch (kind) {
    case 1: // fine grain
        return 0.75f + 0.25f * grain;
    case 2: { // canvas weave: two crossing thread patterns
        const float warp = 0.5f + 0.5f * std::sin(fx / 4.0f * two_pi / 2.0f);
        const float weft = 0.5f + 0.5f * std::sin(fy / 4.0f * two_pi / 2.0f);
        return 0.55f + 0.3f * std::max(warp, weft) + 0.15f * grain;
    }
    case 3: // pencil tooth: sharp-edged grain
        return grain > 0.45f ? 1.0f : 0.45f + grain;
    case 4: // cold-pressed watercolour paper: soft dimples
        return 0.6f + 0.4f * std::pow(grain, 0.7f);
    case 5: { // oil canvas: a coarser weave
        const float warp = 0.5f + 0.5f * std::sin(fx / 8.0f * two_pi / 2.0f);
        const float weft = 0.5f + 0.5f * std::sin(fy / 8.0f * two_pi / 2.0f);
        return 0.6f + 0.25f * (warp * weft) + 0.15f * grain;
    }
    case 6: // dry bristle: long fibres
        return 0.35f + 0.65f * fractal(fibre, fx, fy);
    case 7: { // rice paper: fibres over a soft ground
        const float f = fractal(fibre, fx, fy);
        return 0.7f + 0.3f * grain - (f > 0.62f ? 0.25f : 0.0f);
    }
    default: return 1.0f;
    }
}

} // namespace

dib* paper_texture_render(int kind) {
    if (kind < 1 || kind > PAPER_TEXTURE_KINDS) return nullptr;
    dib* picture = dib_create(N, N, false, 0);
    if (!picture) return nullptr;
    const std::vector<lattice> noise = octaves(static_cast<uint32_t>(kind * 101), {64, 32, 16}, 1);
    // Fibres: noise with few cells along x and many across, so its features run along x.
    const std::vector<lattice> fibre = octaves(static_cast<uint32_t>(kind * 977), {64, 128}, 16);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const float v = value_at(kind, x, y, noise, fibre);
            *dib_pixel_ptr(picture, x, y) = static_cast<BYTE>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    }
    return picture;
}
