/*
 * Converts colours between RGB and hue-saturation-value or hue-saturation-lightness. Each
 * conversion copies its three arguments into clamped locals before writing the results back
 * through the same pointers. Both directions to a hue share one hexcone routine, and greys come
 * out with hue and saturation 0. The ways back first wrap the hue into 0..1, then work in sixths
 * of the colour circle.
 */
#include "paint/brush/mp_colour.h"

#include "paint/brush/mp_tables.h"

#include <algorithm>
#include <cmath>

namespace {

// A spread up to this counts as grey in the HSV conversion. Above it the largest component is also
// above 0, so dividing by it is sound.
constexpr float grey_limit = 0.0001f;

float unit(float v) { return mp_clamp(v, 0.0f, 1.0f); }

float hue_unit(float h) {
    if (!std::isfinite(h)) return 0.0f;
    h -= std::floor(h);
    // A tiny negative hue such as -1e-9 rounds to exactly 1 after the subtraction, which is the
    // same hue as 0.
    return h >= 1.0f ? 0.0f : h;
}

// The hexcone hue of a colour whose largest component is mx and spread d > 0, in 0..1.
float hexcone_hue(float r, float g, float b, float mx, float d) {
    float h;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2.0f + (b - r) / d;
    else
        h = 4.0f + (r - g) / d;
    h /= 6.0f;
    // Hues between magenta and red come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, wrapped
    // to 0.917.
    return h < 0.0f ? h + 1.0f : h;
}

// One channel of the two-value HSL formula; the hue in sixths.
float hsl_channel(float m1, float m2, float hue) {
    // One wrap each way is enough, as the caller passes at most two sixths beyond either end.
    if (hue < 0.0f) hue += 6.0f;
    if (hue >= 6.0f) hue -= 6.0f;
    if (hue < 1.0f) return m1 + (m2 - m1) * hue;
    if (hue < 3.0f) return m2;
    if (hue < 4.0f) return m1 + (m2 - m1) * (4.0f - hue);
    return m1;
}

} // namespace

void mp_rgb_to_hsv(float* r_h, float* g_s, float* b_v) {
    const float r = unit(*r_h), g = unit(*g_s), b = unit(*b_v);
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float d = mx - mn;
    float h = 0.0f, s = 0.0f;
    if (d > grey_limit) {
        s = d / mx;
        h = hexcone_hue(r, g, b, mx, d);
    }
    *r_h = h;
    *g_s = s;
    *b_v = mx;
}

void mp_hsv_to_rgb(float* h_r, float* s_g, float* v_b) {
    const float h = hue_unit(*h_r), s = unit(*s_g), v = unit(*v_b);
    float r = v, g = v, b = v;
    if (s > 0.0f) {
        // With h = 0.25 and s = v = 1, h6 is 1.5: sector 1, f = 0.5, q = 0.5, p = 0, giving (0.5,
        // 1, 0).
        const float h6 = h * 6.0f;
        int sector = static_cast<int>(h6);
        if (sector > 5) sector = 5;
        const float f = h6 - static_cast<float>(sector);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    *h_r = r;
    *s_g = g;
    *v_b = b;
}

void mp_rgb_to_hsl(float* r_h, float* g_s, float* b_l) {
    const float r = unit(*r_h), g = unit(*g_s), b = unit(*b_l);
    const float mx = std::max(r, std::max(g, b));
    const float mn = std::min(r, std::min(g, b));
    const float l = (mx + mn) / 2.0f;
    float h = 0.0f, s = 0.0f;
    if (mx != mn) {
        const float d = mx - mn;
        s = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
        h = hexcone_hue(r, g, b, mx, d);
    }
    *r_h = h;
    *g_s = s;
    *b_l = l;
}

void mp_hsl_to_rgb(float* h_r, float* s_g, float* l_b) {
    const float h = hue_unit(*h_r), s = unit(*s_g), l = unit(*l_b);
    float r = l, g = l, b = l;
    if (s > 0.0f) {
        // With h = 0, s = 1 and l = 0.25, m2 is 0.5 and m1 is 0, giving (0.5, 0, 0).
        const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
        const float m1 = 2.0f * l - m2;
        const float h6 = h * 6.0f;
        r = hsl_channel(m1, m2, h6 + 2.0f);
        g = hsl_channel(m1, m2, h6);
        b = hsl_channel(m1, m2, h6 - 2.0f);
    }
    *h_r = r;
    *s_g = g;
    *l_b = b;
}
