#include "paint/brush/mp_surface.h"

#include "document/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/pixel_layer.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "platform/crt_random.h"

#include <cmath>

namespace {

// The part of a dab's box [centre - reach, centre + reach] (pixels, both ends included) that
// lies on a layer of the given size; false when none does (or the centre is not a number).
struct pixel_box {
    int x0, y0, x1, y1;
};

bool clip_box(float x, float y, float reach, LONG width, LONG height, pixel_box* box) {
    const float fx0 = std::floor(x - reach), fy0 = std::floor(y - reach);
    const float fx1 = std::ceil(x + reach), fy1 = std::ceil(y + reach);
    if (!(fx1 >= 0.0f && fy1 >= 0.0f && fx0 <= static_cast<float>(width - 1) && fy0 <= static_cast<float>(height - 1)))
        return false;
    box->x0 = fx0 < 0.0f ? 0 : static_cast<int>(fx0);
    box->y0 = fy0 < 0.0f ? 0 : static_cast<int>(fy0);
    box->x1 = fx1 > static_cast<float>(width - 1) ? static_cast<int>(width - 1) : static_cast<int>(fx1);
    box->y1 = fy1 > static_cast<float>(height - 1) ? static_cast<int>(height - 1) : static_cast<int>(fy1);
    return true;
}

bool usable(const dib* picture) {
    return picture && dib_is_valid(picture) && dib_width(picture) > 0 && dib_height(picture) > 0 &&
           (dib_bits_per_pixel(picture) == 24 || dib_bits_per_pixel(picture) == 8);
}

// The over operator of pixel_paint_over, inlined for the dab loop (the same arithmetic, so the
// same bytes): with an alpha byte a' = a + o - a o and the colours weighted by a and o, else a
// linear blend. o is already within 0..1.
BYTE to_channel(float v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<BYTE>(v); }

inline void blend_over(BYTE* pixel, BYTE* alpha, BYTE r, BYTE g, BYTE b, float o) {
    const BYTE colour[3] = {b, g, r};
    if (alpha) {
        const float a = opacity_of(*alpha);
        const float merged = a + o - a * o;
        if (merged > 0.0f) {
            const float ka = a / merged, kn = o / merged;
            for (int c = 0; c < 3; ++c)
                pixel[c] = to_channel((1.0f - o) * (static_cast<float>(pixel[c]) * ka) + kn * static_cast<float>(colour[c]));
            *alpha = to_channel(merged * 255.0f);
        }
    } else {
        for (int c = 0; c < 3; ++c)
            pixel[c] = to_channel(o * (static_cast<float>(colour[c]) - static_cast<float>(pixel[c])) + static_cast<float>(pixel[c]));
    }
}

bool layer_has_alpha(const layer_bitmap* layer) {
    return layer->kind == LAYER_KIND_ALPHA && layer->alpha && dib_bits_per_pixel(layer->alpha) == 8;
}

} // namespace

float mp_dab_pixel_opacity(float rr, float opaque, float hardness) {
    if (rr > 1.0f) return 0.0f;
    if (hardness >= 1.0f) return opaque;
    if (rr < hardness) return opaque * (rr + 1.0f - rr / hardness);
    return opaque * hardness / (1.0f - hardness) * (1.0f - rr);
}

mp_surface::mp_surface(float red, float green, float blue) : r(red), g(green), b(blue) {}

int mp_surface::draw_dab(float x, float y, float radius, float red, float green, float blue, float opaque,
                         float hardness, float alpha_factor, float ratio, float angle, RECT* rect) {
    if (rect) *rect = RECT{0, 0, 0, 0};
    if (!layer || !layer->image) return 0;
    const dib* tex = texture && dib_is_24bit(texture) && dib_width(texture) > 0 ? texture : nullptr;
    const dib* paper = usable(grain) ? grain : nullptr;
    if (!tex && mode == 1) {
        red = std::fmax(red, 0.25f * r);
        green = std::fmax(green, 0.25f * g);
        blue = std::fmax(blue, 0.25f * b);
    }
    alpha_factor = mp_clamp(alpha_factor, 0.0f, 1.0f);
    if (!(ratio >= 1.0f)) ratio = 1.0f;
    const BYTE cr = unit_to_byte(mp_clamp(red, 0.0f, 1.0f));
    const BYTE cg = unit_to_byte(mp_clamp(green, 0.0f, 1.0f));
    const BYTE cb = unit_to_byte(mp_clamp(blue, 0.0f, 1.0f));
    opaque = mp_clamp(opaque, 0.0f, 1.0f);
    hardness = mp_clamp(hardness, 0.0f, 1.0f);
    if (opaque == 0.0f || !(radius >= 0.1f) || hardness == 0.0f) return 0;
    if (radius > MP_RADIUS_MAX) radius = MP_RADIUS_MAX;

    const float reach = radius + 1.0f;
    pixel_box box;
    if (!clip_box(x, y, reach, layer->width, layer->height, &box)) return 0;
    const float a = angle / 360.0f * 2.0f * MP_PI;
    const float cs = std::cos(a), sn = std::sin(a);
    if (!std::isfinite(cs) || !std::isfinite(sn)) return 0;
    const float inv_r2 = 1.0f / (radius * radius);
    const bool alpha = layer_has_alpha(layer);
    const int tw = tex ? dib_width(tex) : 1, th = tex ? dib_height(tex) : 1;
    const int gw = paper ? dib_width(paper) : 1, gh = paper ? dib_height(paper) : 1;
    const int gbytes = paper ? dib_bytes_per_pixel(paper) : 0;

    // The thumbnail samples every step-th pixel of the layer; only those need refreshing.
    const LONG thumb_x = layer->scale_x > 1.0f ? static_cast<LONG>(layer->scale_x) : 1;
    const LONG thumb_y = layer->scale_y > 1.0f ? static_cast<LONG>(layer->scale_y) : 1;
    // rr along a row is a quadratic in xx: rr = (qa xx^2 + qb xx + qc) / radius^2. Its roots
    // bound the row's pixels inside the dab, so no pixel of the box outside it is visited.
    const float ratio2 = ratio * ratio;
    // mp_dab_pixel_opacity with its divisions taken out of the loop.
    const bool hard = hardness >= 1.0f;
    const float inner_slope = hard ? 0.0f : 1.0f - 1.0f / hardness;
    const float outer = hard ? opaque : opaque * hardness / (1.0f - hardness);
    const float qa = sn * sn * ratio2 + cs * cs;

    RECT touched{box.x1 + 1, box.y1 + 1, box.x0, box.y0};
    for (int py = box.y0; py <= box.y1; ++py) {
        const float yy = static_cast<float>(py) + 0.5f - y;
        const float qb = 2.0f * yy * sn * cs * (1.0f - ratio2);
        const float qc = yy * yy * (cs * cs * ratio2 + sn * sn) - radius * radius;
        const float disc = qb * qb - 4.0f * qa * qc;
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        // Pixel centres px + 0.5 - x between the roots, widened by a pixel against rounding;
        // the exact test below decides.
        const float lo = (-qb - root) / (2.0f * qa) + x - 0.5f, hi = (-qb + root) / (2.0f * qa) + x - 0.5f;
        const int x0 = lo - 1.0f > static_cast<float>(box.x0) ? static_cast<int>(lo - 1.0f) : box.x0;
        const int x1 = hi + 1.0f < static_cast<float>(box.x1) ? static_cast<int>(hi + 1.0f) : box.x1;
        if (x0 > x1) continue;
        const bool thumb_row = py % thumb_y == 0;
        BYTE* pixel = dib_pixel_ptr(layer->image, x0, py);
        BYTE* alpha_byte = alpha ? dib_pixel_ptr(layer->alpha, x0, py) : nullptr;
        const BYTE* tex_row = tex ? dib_pixel_ptr(tex, 0, py % th) : nullptr;
        const BYTE* grain_row = paper ? dib_pixel_ptr(paper, 0, py % gh) : nullptr;
        for (int px = x0; px <= x1; ++px, pixel += 3, alpha_byte = alpha_byte ? alpha_byte + 1 : nullptr) {
            const float xx = static_cast<float>(px) + 0.5f - x;
            const float yyr = (yy * cs - xx * sn) * ratio;
            const float xxr = yy * sn + xx * cs;
            const float rr = (yyr * yyr + xxr * xxr) * inv_r2;
            if (rr > 1.0f) continue;
            if (selection) {
                DWORD cell = 0;
                if (!rgn_get_cell(selection, px, py, &cell)) continue;
            }
            float o = (hard ? opaque : rr < hardness ? opaque * (1.0f + rr * inner_slope) : outer * (1.0f - rr)) * alpha_factor;
            if (paper) o *= opacity_of(grain_row[(px % gw) * gbytes]);
            if (!(o > 0.0f)) continue;
            if (erase) {
                pixel_erase_partial(alpha_byte, nullptr, pixel, o);
            } else if (tex) {
                const BYTE* t = tex_row + (px % tw) * 3;
                blend_over(pixel, alpha_byte, t[2], t[1], t[0], o > 1.0f ? 1.0f : o);
            } else {
                blend_over(pixel, alpha_byte, cr, cg, cb, o > 1.0f ? 1.0f : o);
            }
            if (thumb_row && px % thumb_x == 0) layer_bitmap_thumb_set_pixel(layer, px, py);
            if (px < touched.left) touched.left = px;
            if (py < touched.top) touched.top = py;
            if (px + 1 > touched.right) touched.right = px + 1;
            if (py + 1 > touched.bottom) touched.bottom = py + 1;
        }
    }
    if (touched.right <= touched.left) return 0;
    // Painting may add pixels to a transparent layer's painted box; erasing never does.
    if (!erase && alpha) layer_bitmap_extend_box(layer, &touched);
    if (rect) {
        *rect = touched;
        layer_bitmap_clip_to_painted_box(rect, layer, false);
    }
    return 1;
}

int mp_surface::get_color(float x, float y, float radius, float* out_r, float* out_g, float* out_b, float* out_a) {
    if (!layer || !layer->image) return 0;
    if (!(radius >= 1.0f)) radius = 1.0f;
    if (radius > MP_RADIUS_MAX) radius = MP_RADIUS_MAX;
    const bool alpha = layer_has_alpha(layer);
    pixel_box box;
    if (!clip_box(x, y, radius + 1.0f, layer->width, layer->height, &box)) return 0;
    const float inv_r2 = 1.0f / (radius * radius);
    float W = 0.0f, R = 0.0f, G = 0.0f, B = 0.0f, A = 0.0f;
    float pr = 1.0f, pg = 1.0f, pb = 1.0f; // the previous sample's colour, white at first
    bool sampled = false;
    for (int py = box.y0; py <= box.y1; ++py) {
        const float dy = static_cast<float>(py) + 0.5f - y;
        const BYTE* pixel = dib_pixel_ptr(layer->image, box.x0, py);
        const BYTE* alpha_byte = alpha ? dib_pixel_ptr(layer->alpha, box.x0, py) : nullptr;
        for (int px = box.x0; px <= box.x1; ++px, pixel += 3, alpha_byte = alpha_byte ? alpha_byte + 1 : nullptr) {
            const float dx = static_cast<float>(px) + 0.5f - x;
            const float rr = (dx * dx + dy * dy) * inv_r2;
            if (rr > 1.0f) continue;
            const float w = 1.0f - rr;
            const BYTE pa = alpha_byte ? *alpha_byte : BYTE(255);
            float cr, cg, cb;
            if (pa != 0) {
                cr = opacity_of(pixel[2]);
                cg = opacity_of(pixel[1]);
                cb = opacity_of(pixel[0]);
            } else if (mode == 1) {
                // Transparent paper gives the colour-variation brush a colour near its own.
                cr = (static_cast<float>(crt_rand() % 10000) / 10000.0f + r) / 2.0f;
                cg = (static_cast<float>(crt_rand() % 10000) / 10000.0f + g) / 2.0f;
                cb = (static_cast<float>(crt_rand() % 10000) / 10000.0f + b) / 2.0f;
            } else {
                cr = pr, cg = pg, cb = pb;
            }
            pr = cr, pg = cg, pb = cb;
            W += w;
            R += w * cr;
            G += w * cg;
            B += w * cb;
            A += w * static_cast<float>(pa) / 255.0f;
            sampled = true;
        }
    }
    if (!sampled) return 0;
    if (W > 0.0f) {
        R /= W, G /= W, B /= W, A /= W;
    }
    float ra = 1.0f;
    if (alpha) {
        if (A > 0.01f) {
            ra = A;
        } else {
            R = G = B = 0.0f;
            ra = 0.0f;
        }
    }
    *out_r = mp_clamp(R, 0.0f, 1.0f);
    *out_g = mp_clamp(G, 0.0f, 1.0f);
    *out_b = mp_clamp(B, 0.0f, 1.0f);
    *out_a = mp_clamp(ra, 0.0f, 1.0f);
    return 1;
}
