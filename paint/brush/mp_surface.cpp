#include "paint/brush/mp_surface.h"

#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/dib_geometry.h"
#include "image/pixel_layer.h"
#include "image/pixel_layer_rows.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// Rows of a dab are painted in runs of this many pixels, their opacities and colours on the stack.
constexpr int dab_run = 512;

// What gives each pixel of a dab its opacity: the rotation, aspect ratio and radius that map it
// into the unit circle, and the hardness profile (mp_dab_pixel_opacity with its divisions
// taken out of the loop).
struct dab_shape {
    float cs, sn, ratio, inv_r2, hardness, hard_opaque, inner_slope, outer, alpha_factor, opaque;
};

// c ? a : b as a mask on the bits, which the compiler's if-conversion takes into vector lanes
// where a choice between two computed floats is not.
__attribute__((always_inline)) inline float choose(bool c, float a, float b) {
    const uint32_t mask = 0u - static_cast<uint32_t>(c);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// Within 0..1; not a number gives 0.
__attribute__((always_inline)) inline float unit_range(float o) {
    return choose(o > 0.0f, choose(o < 1.0f, o, 1.0f), 0.0f);
}

// The opacities of n pixels of a row from pixel x0, yy down from the centre at x across: 0
// outside the dab; with Clamp, within 0..1. Written without branches, so that the compiler runs
// it in vector lanes.
template <bool Hard, bool Clamp>
__attribute__((always_inline)) inline void dab_opacities_of(const dab_shape& d, float yy, int x0, float x, int n,
                                                            float* out) {
    // The shape in locals, so that the compiler sees that writing the opacities changes none of it.
    const float cs = d.cs, sn = d.sn, ratio = d.ratio, inv_r2 = d.inv_r2, hardness = d.hardness;
    const float hard_opaque = d.hard_opaque, opaque = d.opaque, inner_slope = d.inner_slope, outer = d.outer;
    const float alpha_factor = d.alpha_factor;
    const float ys = yy * sn, yc = yy * cs;
    for (int i = 0; i < n; ++i) {
        const float xx = static_cast<float>(x0 + i) + 0.5f - x;
        const float yyr = (yc - xx * sn) * ratio;
        const float xxr = ys + xx * cs;
        const float rr = (yyr * yyr + xxr * xxr) * inv_r2;
        float o = hard_opaque;
        if (!Hard) {
            const float inner = opaque * (1.0f + rr * inner_slope), edge = outer * (1.0f - rr);
            o = choose(rr < hardness, inner, edge);
        }
        o *= alpha_factor;
        if (Clamp) o = unit_range(o);
        out[i] = choose(!(rr > 1.0f), o, 0.0f);
    }
}

template <bool Clamp>
__attribute__((always_inline)) inline void dab_opacities_in(const dab_shape& d, float yy, int x0, float x, int n,
                                                            float* out) {
    if (d.hardness >= 1.0f)
        dab_opacities_of<true, Clamp>(d, yy, x0, x, n, out);
    else
        dab_opacities_of<false, Clamp>(d, yy, x0, x, n, out);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void dab_opacities_wide(const dab_shape& d, float yy, int x0, float x, int n,
                                                        bool clamp, float* out) {
    if (clamp)
        dab_opacities_in<true>(d, yy, x0, x, n, out);
    else
        dab_opacities_in<false>(d, yy, x0, x, n, out);
}
#endif

// With `clamp`, the opacities are kept within 0..1 (not a number: 0); a paper's grain, which
// multiplies them first, clamps them itself.
void dab_opacities(const dab_shape& d, float yy, int x0, float x, int n, bool clamp, float* out) {
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        dab_opacities_wide(d, yy, x0, x, n, clamp, out);
        return;
    }
#endif
    if (clamp)
        dab_opacities_in<true>(d, yy, x0, x, n, out);
    else
        dab_opacities_in<false>(d, yy, x0, x, n, out);
}

// The pixels of a hard dab's row whose opacity needs no working out: those whose centres lie
// inside the ellipse shrunk to rr = 1 - interior_margin, where the rr the pixel loop works out
// in floats (within 24 ratio x 2^-24 of the exact value, for pixel coordinates below 2^22)
// cannot exceed 1; one pixel more is left out on each side against the rounding of the roots.
// An empty range (from > to) when there are none.
constexpr double interior_margin = 1.0 / 64.0;
constexpr float interior_max_ratio = 64.0f;
constexpr float interior_min_radius = 24.0f;

struct pixel_range {
    int from, to;
};

pixel_range hard_interior(const dab_shape& d, double yy, float x) {
    const double cs = d.cs, sn = d.sn, ratio2 = double(d.ratio) * d.ratio, inv_r2 = d.inv_r2;
    const double qa = (ratio2 * sn * sn + cs * cs) * inv_r2;
    const double qb = 2.0 * yy * sn * cs * (1.0 - ratio2) * inv_r2;
    const double qc = yy * yy * (ratio2 * cs * cs + sn * sn) * inv_r2 - (1.0 - interior_margin);
    const double disc = qb * qb - 4.0 * qa * qc;
    if (!(disc > 0.0)) return {1, 0};
    const double root = std::sqrt(disc);
    // Pixel px's centre lies at px + 0.5 - x across.
    const double lo = (-qb - root) / (2.0 * qa) + double(x) - 0.5, hi = (-qb + root) / (2.0 * qa) + double(x) - 0.5;
    if (!(lo > -1e9 && hi < 1e9)) return {1, 0};
    return {static_cast<int>(std::ceil(lo)) + 1, static_cast<int>(std::floor(hi)) - 1};
}

// The opacities of n pixels from x0 as dab_opacities gives them, the hard dab's interior
// (pixels from..to) filled with its one opacity.
void dab_opacities_around(const dab_shape& d, float yy, int x0, float x, int n, bool clamp, pixel_range interior,
                          float* out) {
    const int from = std::max(interior.from, x0), to = std::min(interior.to, x0 + n - 1);
    if (from > to) {
        dab_opacities(d, yy, x0, x, n, clamp, out);
        return;
    }
    const float inside = clamp ? unit_range(d.hard_opaque * d.alpha_factor) : d.hard_opaque * d.alpha_factor;
    if (from > x0) dab_opacities(d, yy, x0, x, from - x0, clamp, out);
    std::fill(out + (from - x0), out + (to - x0 + 1), inside);
    if (to < x0 + n - 1) dab_opacities(d, yy, to + 1, x, x0 + n - 1 - to, clamp, out + (to + 1 - x0));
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
    layer_bitmap_will_write(layer, box.x0, box.y0, box.x1 + 1, box.y1 + 1);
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
    const dab_shape shape{cs,          sn,    ratio,        inv_r2, hardness, hard ? opaque : 0.0f,
                          inner_slope, outer, alpha_factor, opaque};
    // A hard dab's opacity is one value inside it: only the pixels near its edge are worked out
    // one by one (within the bounds the error estimate of hard_interior holds for).
    // Small dabs gain nothing from it: their rows are mostly edge.
    const bool skip_interior = hard && radius >= interior_min_radius && ratio <= interior_max_ratio &&
                               box.x1 < (1 << 22) && box.y1 < (1 << 22);
    // Without a selection, paper, texture or erasing, the interior is painted at that value
    // in one go.
    const bool uniform_interior = skip_interior && !selection && !paper && !tex && !erase;
    const float inside = unit_range(shape.hard_opaque * shape.alpha_factor);

    // A texture's colours for a run of a row.
    BYTE colour_run[3 * dab_run];
    float opacity[dab_run], opacity_after[dab_run];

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
        const int row_x0 = lo - 1.0f > static_cast<float>(box.x0) ? static_cast<int>(lo - 1.0f) : box.x0;
        const int row_x1 = hi + 1.0f < static_cast<float>(box.x1) ? static_cast<int>(hi + 1.0f) : box.x1;
        const bool thumb_row = py % thumb_y == 0;
        const pixel_range interior = skip_interior ? hard_interior(shape, double(py) + 0.5 - double(y), x)
                                                   : pixel_range{1, 0};
        const BYTE* tex_row = tex ? dib_pixel_ptr(tex, 0, py % th) : nullptr;
        const BYTE* grain_row = paper ? dib_pixel_ptr(paper, 0, py % gh) : nullptr;
        auto touch = [&](int from, int to) {
            touched.left = std::min<LONG>(touched.left, from);
            touched.right = std::max<LONG>(touched.right, to + 1);
            touched.top = std::min<LONG>(touched.top, py);
            touched.bottom = std::max<LONG>(touched.bottom, py + 1);
        };
        // Pixels x0..x0 + n - 1 (n at most a run), each at its own opacity.
        auto paint_run = [&](int x0, int n) {
            // Each pixel's opacity: 0 outside the dab, where the selection leaves it out and
            // where it would paint nothing; at most 1.
            dab_opacities_around(shape, yy, x0, x, n, !paper, interior, opacity);
            if (selection)
                for (int i = 0; i < n; ++i) {
                    DWORD cell = 0;
                    if (opacity[i] != 0.0f && !rgn_get_cell(selection, x0 + i, py, &cell)) opacity[i] = 0.0f;
                }
            if (paper)
                for (int i = 0; i < n; ++i)
                    opacity[i] = unit_range(opacity[i] * opacity_of(grain_row[((x0 + i) % gw) * gbytes]));
            int first = 0, last = n - 1;
            while (first < n && opacity[first] == 0.0f) ++first;
            if (first == n) return;
            while (opacity[last] == 0.0f) --last;
            BYTE* pixel = dib_pixel_ptr(layer->image, x0, py);
            BYTE* alpha_byte = alpha ? dib_pixel_ptr(layer->alpha, x0, py) : nullptr;
            if (erase) {
                for (int i = first; i <= last; ++i)
                    if (opacity[i] > 0.0f)
                        pixel_erase_partial(alpha_byte ? alpha_byte + i : nullptr, nullptr, pixel + 3 * i, opacity[i]);
            } else if (tex) {
                for (int i = first; i <= last; ++i) std::memcpy(colour_run + 3 * i, tex_row + ((x0 + i) % tw) * 3, 3);
                pixel_paint_over_row_at(pixel + 3 * first, alpha_byte ? alpha_byte + first : nullptr,
                                        colour_run + 3 * first, opacity + first, last - first + 1);
            } else {
                // The whole run (pixels at opacity 0 stay as they are), so that its steps keep
                // their places.
                pixel_paint_colour_over_row_at(pixel, alpha_byte, cr, cg, cb, opacity, n);
            }
            if (thumb_row) {
                // The thumbnail's pixels of this run, read after painting.
                const int from = x0 + first, to = x0 + last;
                for (int px = (from + thumb_x - 1) / thumb_x * thumb_x; px <= to; px += thumb_x)
                    if (opacity[px - x0] > 0.0f) layer_bitmap_thumb_set_pixel(layer, px, py);
            }
            touch(x0 + first, x0 + last);
        };
        auto paint_runs = [&](int from, int to) {
            for (int x0 = from; x0 <= to; x0 += dab_run) paint_run(x0, std::min(dab_run, to - x0 + 1));
        };
        const int from = std::max(interior.from, row_x0), to = std::min(interior.to, row_x1);
        if (!uniform_interior || from > to) {
            paint_runs(row_x0, row_x1);
            continue;
        }
        // The interior at its one opacity, the pixels on either side one by one; the sides
        // take whole steps of eight from the interior's ends, so that only the last pixels of
        // the row make a part step.
        const int start = row_x0 + (from - row_x0 + 7) / 8 * 8;
        const int end = start + (to + 1 - start) / 8 * 8;
        const int first_n = start - row_x0, last_n = row_x1 + 1 - end;
        if (start >= end || first_n > dab_run || last_n > dab_run) {
            paint_runs(row_x0, row_x1);
            continue;
        }
        dab_opacities(shape, yy, row_x0, x, first_n, true, opacity);
        dab_opacities(shape, yy, end, x, last_n, true, opacity_after);
        pixel_paint_colour_over_row_parts(dib_pixel_ptr(layer->image, row_x0, py),
                                          alpha ? dib_pixel_ptr(layer->alpha, row_x0, py) : nullptr, cr, cg, cb,
                                          opacity, first_n, inside, end - start, opacity_after, last_n);
        // The opacity of pixel px of the row.
        auto opacity_at = [&](int px) {
            return px < start ? opacity[px - row_x0] : px < end ? inside : opacity_after[px - end];
        };
        int first = row_x0, last = row_x1;
        while (first <= row_x1 && !(opacity_at(first) > 0.0f)) first += first >= start && first < end ? end - first : 1;
        if (first > row_x1) continue;
        while (!(opacity_at(last) > 0.0f)) last -= last >= start && last < end ? last - start + 1 : 1;
        if (thumb_row)
            for (int px = (first + thumb_x - 1) / thumb_x * thumb_x; px <= last; px += thumb_x)
                if (opacity_at(px) > 0.0f) layer_bitmap_thumb_set_pixel(layer, px, py);
        touch(first, last);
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
