#include "paint/tips/tex_brush.h"

#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "paint/tips/dab_segment.h"
#include "paint/tips/tip_opacity_rows.h"
#include "paint/tips/tip_row_pixels.h"
#include "platform/crt_random.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

constexpr int watercolour_threshold = 160;
constexpr double scale_unity = 0.01; // scales this close to 1 leave a tip as it is
constexpr double shading_light[3] = {-0.5, -0.5, 0.57735};
constexpr double shading_min_lightness = 0.2;
constexpr BYTE shading_dark_channel = 10; // pen colour channels below this count as 0

void clear_stroke(tex_brush* s) {
    s->layer = nullptr;
    s->active = 0;
    s->has_pressure = 0;
    s->walk = dab_walk_state{};
    s->shading_pending = 1;
    s->last_x = s->last_y = s->current_x = s->current_y = 0;
    s->previous_pressure = s->current_pressure = 0;
    mem_free_counted(s->coverage_scratch);
    s->coverage_scratch = nullptr;
    layer_bitmap_free(s->stroke_copy);
    s->stroke_copy = nullptr;
    // A paper may change under the same address between strokes: worked out again each stroke.
    s->paper_opacities_of = nullptr;
}

double hue_to_channel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

BYTE to_byte(double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 255.0)); }

// The shaded colour of every tip pixel for a dab at (x, y) whose box starts at (left, top): a
// hemisphere of radius R lit from the upper left, in the pen colour's hue and saturation.
void build_shading(tex_brush* s, double x, double y, LONG left, LONG top) {
    const int t = s->tips.size;
    const int radius = tex_shading_radius(t);
    const BYTE r = s->r < shading_dark_channel ? 0 : s->r, g = s->g < shading_dark_channel ? 0 : s->g,
               b = s->b < shading_dark_channel ? 0 : s->b;
    double h, sat, l;
    tex_rgb_to_hsl(r, g, b, &h, &sat, &l);
    for (int row = 0; row < t; ++row)
        for (int col = 0; col < t; ++col) {
            const double px = left + col, py = top + row;
            const double d = std::hypot(col - t / 2, row - t / 2);
            double n[3];
            if (d < radius) {
                n[0] = (px - x) / radius;
                n[1] = (py - y) / radius;
                n[2] = std::sqrt(std::fabs(1 - n[0] * n[0] - n[1] * n[1]));
            } else {
                n[0] = (px - x) / d;
                n[1] = (py - y) / d;
                n[2] = 0;
            }
            double light = n[0] * shading_light[0] + n[1] * shading_light[1] + n[2] * shading_light[2];
            light = std::max(std::clamp(light, 0.0, 1.0), shading_min_lightness);
            BYTE cr, cg, cb;
            tex_hsl_to_rgb(h, sat, light, &cr, &cg, &cb);
            s->shading_cache[size_t(row) * 2 * t + col] = RGB(cr, cg, cb);
        }
}

// Works out the paper's opacities once a stroke (or when the paper changes); without the memory
// for them the runs below convert the paper's bytes as they go.
void prepare_paper(tex_brush* s) {
    if (!s->paper || s->paper_opacities_of == s->paper) return;
    const int width = dib_width(s->paper), height = dib_height(s->paper), bytes = dib_bytes_per_pixel(s->paper);
    const size_t needed = size_t(width) * height;
    if (needed > s->paper_opacities_size) {
        mem_free_counted(s->paper_opacities);
        s->paper_opacities = static_cast<float*>(mem_alloc_counted(needed * sizeof(float)));
        s->paper_opacities_size = s->paper_opacities ? needed : 0;
        s->paper_opacities_of = nullptr;
        if (!s->paper_opacities) return;
    }
    for (int y = 0; y < height; ++y) {
        const BYTE* row = dib_pixel_ptr(s->paper, 0, y);
        float* out = s->paper_opacities + size_t(y) * width;
        for (int x = 0; x < width; ++x) out[x] = opacity_of(row[size_t(x) * bytes]);
    }
    s->paper_opacities_of = s->paper;
}

// The paper's opacities under pixels x0 .. x0 + count - 1 of layer row py, the paper tiled from
// the origin (x0 and py are not negative): its worked-out row itself where the run does not
// wrap round, else put together in out; of a deeper paper, each pixel's first byte.
const float* paper_run(const tex_brush* s, LONG x0, LONG py, LONG count, float* out) {
    const int width = dib_width(s->paper), row = int(py % dib_height(s->paper));
    LONG column = x0 % width;
    if (s->paper_opacities_of == s->paper) {
        const float* opacities = s->paper_opacities + size_t(row) * width;
        if (column + count <= width) return opacities + column;
        for (LONG i = 0; i < count; column = 0) {
            const LONG n = std::min<LONG>(count - i, width - column);
            std::memcpy(out + i, opacities + column, size_t(n) * sizeof(float));
            i += n;
        }
        return out;
    }
    const BYTE* bytes = dib_pixel_ptr(s->paper, 0, row);
    const int step = dib_bytes_per_pixel(s->paper);
    for (LONG i = 0; i < count; ++i, column = column + 1 == width ? 0 : column + 1)
        out[i] = opacity_of(bytes[column * step]);
    return out;
}

// A mask byte's opacity at a pixel: the mask's times the pen's, times the paper's there.
double dab_opacity_at(const tex_brush* s, int m, LONG px, LONG py) {
    double v = opacity_of(static_cast<BYTE>(m)) * s->opacity;
    if (s->paper)
        v *= opacity_of(*dib_pixel_ptr(s->paper, int(std::labs(px) % dib_width(s->paper)),
                                       int(std::labs(py) % dib_height(s->paper))));
    return v;
}

constexpr LONG run_length = 256; // pixels a row is painted in at a time

// Paints the tip's pixels over the box a run of a row at a time (every rule but watercolour,
// whose pixels depend on what the stroke painted before): each pixel the mask covers (and the
// selection holds) at the mask's opacity times the pen's and the paper's, in the colour the rule
// gives it from the pen colour, the pattern, the shading or the pixel itself. Only the stretch
// between the first and last pixel the mask covers is blended.
void paint_rows(tex_brush* s, tex_dab_rule rule, const BYTE* mask, LONG left, LONG top, LONG x_from, LONG x_to,
                LONG y_from, LONG y_to) {
    const int t = s->tips.size;
    layer_bitmap* layer = s->layer;
    BYTE colour_run[3 * run_length], painted_run[run_length];
    float opacity_run[run_length], paper_opacities[run_length];
    // In the pen colour without a selection, a run is painted in one colour.
    const bool one_colour = rule == TEX_RULE_NORMAL && !s->pattern && !s->selection;
    for (LONG py = y_from; py < y_to; ++py) {
        const BYTE* tip_row = mask + size_t(py - top) * t;
        for (LONG x0 = x_from; x0 < x_to; x0 += run_length) {
            const LONG whole = std::min(run_length, x_to - x0);
            const float* paper_whole = s->paper ? paper_run(s, x0, py, whole, paper_opacities) : nullptr;
            // One colour needs which pixels are painted only where some paint at opacity 0.
            const tip_opacity_span span = tip_opacity_row(tip_row + (x0 - left), paper_whole, s->opacity, whole,
                                                          opacity_run, one_colour ? nullptr : painted_run);
            if (span.first < 0) continue;
            const LONG x = x0 + span.first, count = span.last - span.first + 1;
            const BYTE* m_row = tip_row + (x - left);
            const float* paper = paper_whole ? paper_whole + span.first : nullptr;
            float* opacities = opacity_run + span.first;
            BYTE* painted = painted_run + span.first;
            if (one_colour) {
                // Without painted pixels at opacity 0, the opacities alone tell the painted ones.
                if (span.painted_zero) tip_painted_row(m_row, count, painted);
                layer_bitmap_blend_colour_row_at(layer, x, py, s->r, s->g, s->b, opacities,
                                                 span.painted_zero ? painted : nullptr, count);
                continue;
            }
            if (!tip_keep_selected(s->selection, x, py, count, painted)) continue;
            BYTE* colours = colour_run;
            if (rule == TEX_RULE_SHADING) {
                const COLORREF* shades = s->shading_cache + size_t(py - top) * 2 * t + (x - left);
                for (LONG i = 0; i < count; ++i)
                    colours[3 * i] = GetBValue(shades[i]), colours[3 * i + 1] = GetGValue(shades[i]),
                                colours[3 * i + 2] = GetRValue(shades[i]);
            } else {
                tip_colour_run(s->pattern, s->r, s->g, s->b, x, py, count, colours);
            }
            if (rule == TEX_RULE_MULTIPLY) {
                // The glaze darkens by the pen colour: each channel towards itself times the colour.
                const BYTE* pixel = dib_pixel_ptr(layer->image, x, py);
                for (LONG i = 0; i < count; ++i) {
                    if (!painted[i]) continue;
                    double v = opacity_of(m_row[i]) * s->opacity;
                    if (paper) v *= paper[i];
                    auto glaze = [v](BYTE e, BYTE c) { return to_byte(e * (1 - v) + v * e * (c / 255.0)); };
                    const BYTE* p = pixel + 3 * i;
                    BYTE* colour = colours + 3 * i;
                    colour[0] = glaze(p[0], colour[0]), colour[1] = glaze(p[1], colour[1]),
                    colour[2] = glaze(p[2], colour[2]);
                }
            }
            layer_bitmap_blend_row_at(layer, x, py, colours, opacities, painted, count);
        }
    }
}

// Watercolour's rule over a run of pixels the mask covers (painted): a pixel not yet painted this
// stroke (coverage 0) takes the wet byte; a weak edge (the threshold) crossing a strongly
// painted one (above it) is marked crossing and ends at the threshold; the others are left
// unpainted, at opacity 0. Returns whether any pixel is painted; any_crossing tells whether
// one crosses.
bool wet_rule(BYTE* coverage, const BYTE* wet, BYTE* painted, float* opacities, BYTE* crossing, LONG count,
              bool* any_crossing) {
    constexpr BYTE threshold = watercolour_threshold;
    LONG i = 0;
    bool any = false, crosses = false;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1), weak = _mm_set1_epi8(char(threshold));
    const __m128i above = _mm_set1_epi8(char(threshold + 1));
    __m128i any_lanes = zero, crossing_lanes = zero;
    for (; i + 16 <= count; i += 16) {
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wet + i));
        const __m128i covered = _mm_andnot_si128(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(painted + i)), zero), _mm_set1_epi8(-1));
        const __m128i fresh = _mm_and_si128(covered, _mm_cmpeq_epi8(q, zero));
        const __m128i strong = _mm_cmpeq_epi8(_mm_max_epu8(q, above), q); // q > threshold
        const __m128i cross = _mm_and_si128(_mm_and_si128(covered, strong), _mm_cmpeq_epi8(w, weak));
        const __m128i paints = _mm_or_si128(fresh, cross);
        const __m128i kept = _mm_andnot_si128(paints, q);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coverage + i),
                         _mm_or_si128(kept, _mm_or_si128(_mm_and_si128(fresh, w), _mm_and_si128(cross, weak))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(painted + i), _mm_and_si128(paints, one));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(crossing + i), _mm_and_si128(cross, one));
        // The paints lanes widened to the opacities' four vectors of four.
        const __m128i low = _mm_unpacklo_epi8(paints, paints), high = _mm_unpackhi_epi8(paints, paints);
        const __m128i widened[4] = {_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low),
                                    _mm_unpacklo_epi16(high, high), _mm_unpackhi_epi16(high, high)};
        for (int k = 0; k < 4; ++k)
            _mm_storeu_ps(opacities + i + 4 * k,
                          _mm_and_ps(_mm_loadu_ps(opacities + i + 4 * k), _mm_castsi128_ps(widened[k])));
        any_lanes = _mm_or_si128(any_lanes, paints);
        crossing_lanes = _mm_or_si128(crossing_lanes, cross);
    }
    any = _mm_movemask_epi8(any_lanes) != 0;
    crosses = _mm_movemask_epi8(crossing_lanes) != 0;
#endif
    for (; i < count; ++i) {
        BYTE& q = coverage[i];
        crossing[i] = 0;
        if (!painted[i]) {
            opacities[i] = 0.0f;
            continue;
        }
        if (q == 0) {
            q = wet[i];
        } else if (q > threshold && wet[i] == threshold) {
            crossing[i] = 1;
            crosses = true;
            q = threshold;
        } else {
            painted[i] = 0;
            opacities[i] = 0.0f;
        }
        any = any || painted[i];
    }
    *any_crossing = crosses;
    return any;
}

// Watercolour a run of a row at a time: a pixel is painted once a stroke at its mask byte's
// opacity (weak bytes raised to the threshold), unless a weak edge crosses a strongly painted
// pixel, which then ends at the edge's strength over what the layer held when the stroke began.
void paint_watercolour_rows(tex_brush* s, const BYTE* mask, LONG left, LONG top, LONG x_from, LONG x_to, LONG y_from,
                            LONG y_to) {
    const int t = s->tips.size;
    layer_bitmap* layer = s->layer;
    BYTE colour_run[3 * run_length], painted_run[run_length], wet_run[run_length];
    float opacity_run[run_length], paper_opacities[run_length];
    for (LONG py = y_from; py < y_to; ++py) {
        const BYTE* tip_row = mask + size_t(py - top) * t;
        BYTE* coverage = s->coverage_scratch + size_t(py) * s->width;
        for (LONG x0 = x_from; x0 < x_to; x0 += run_length) {
            const LONG whole = std::min(run_length, x_to - x0);
            const BYTE* m_row = tip_row + (x0 - left);
            for (LONG i = 0; i < whole; ++i)
                wet_run[i] = m_row[i] == 0 ? 0 : static_cast<BYTE>(std::max<int>(m_row[i], watercolour_threshold));
            const float* paper = s->paper ? paper_run(s, x0, py, whole, paper_opacities) : nullptr;
            const tip_opacity_span span = tip_opacity_row(wet_run, paper, s->opacity, whole, opacity_run, painted_run);
            if (span.first < 0) continue;
            const LONG x = x0 + span.first, count = span.last - span.first + 1;
            const BYTE* wet = wet_run + span.first;
            float* opacities = opacity_run + span.first;
            BYTE* painted = painted_run + span.first;
            if (!tip_keep_selected(s->selection, x, py, count, painted)) continue;
            BYTE crossing[run_length];
            bool any_crossing = false;
            if (!wet_rule(coverage + x, wet, painted, opacities, crossing, count, &any_crossing)) continue;
            if (any_crossing)
                for (LONG i = 0; i < count; ++i)
                    if (crossing[i]) layer_bitmap_copy_pixel(s->stroke_copy, x + i, py, layer);
            if (s->pattern) {
                tip_colour_run(s->pattern, s->r, s->g, s->b, x, py, count, colour_run);
                layer_bitmap_blend_row_at(layer, x, py, colour_run, opacities, painted, count);
            } else {
                layer_bitmap_blend_colour_row_at(layer, x, py, s->r, s->g, s->b, opacities, painted, count);
            }
        }
    }
}

// One dab of the stroke at (x, y) with a pressure.
void tex_brush_dab(tex_brush* s, double x, double y, double pressure) {
    const tex_kind_info& k = *s->info;
    const int t = s->tips.size;
    const double scale = tex_pressure_scale(s->kind, pressure);
    const tex_dab_rule rule = s->erasing ? TEX_RULE_NORMAL : k.rule;
    RECT box;
    tex_dab_rect(&box, x, y, t, s->tips.mode);
    const LONG left = box.left, top = box.top;
    if (!tex_dab_clip(&box, s->width, s->height, t)) return;
    rect_union_into(&s->dirty, &box);
    const BYTE* mask = tex_dab_mask(&s->tips, s->kind, x, y, scale);
    if (rule == TEX_RULE_SHADING && !s->erasing && s->shading_pending) build_shading(s, x, y, left, top);
    s->shading_pending = 0;

    layer_bitmap* layer = s->layer;
    // Only pixels of the layer under the tip are visited; their addresses come row by row.
    const LONG x_from = std::max<LONG>({box.left, 0, left}), x_to = std::min<LONG>({box.right, s->width, left + t});
    const LONG y_from = std::max<LONG>({box.top, 0, top}), y_to = std::min<LONG>({box.bottom, s->height, top + t});
    if (!s->erasing) {
        if (rule == TEX_RULE_WATERCOLOUR)
            paint_watercolour_rows(s, mask, left, top, x_from, x_to, y_from, y_to);
        else
            paint_rows(s, rule, mask, left, top, x_from, x_to, y_from, y_to);
        return;
    }
    // Erasing, pixel by pixel.
    for (LONG py = y_from; py < y_to; ++py) {
        BYTE* pixel = dib_pixel_ptr(layer->image, x_from, py);
        BYTE* alpha = layer->alpha ? dib_pixel_ptr(layer->alpha, x_from, py) : nullptr;
        const BYTE* tip_row = mask + size_t(py - top) * t;
        for (LONG px = x_from; px < x_to; ++px, pixel += 3, alpha = alpha ? alpha + 1 : nullptr) {
            const int m = tip_row[px - left];
            if (m == 0) continue;
            if (s->selection) {
                DWORD cell = 0;
                if (!rgn_get_cell(s->selection, px, py, &cell)) continue;
            }
            layer_bitmap_erase_pixel_at(layer, px, py, pixel, alpha, static_cast<float>(dab_opacity_at(s, m, px, py)));
        }
    }
}

// A grid mask through curve 1 and curve 2 with holes where a draw by the modulus is 0 or 1.
template <int Modulus>
void holed_mask(const uint16_t* draws, const BYTE* tip, const BYTE* c1, const BYTE* c2, size_t n, BYTE* mask) {
    for (size_t i = 0; i < n; ++i) mask[i] = c2[draws[i] % Modulus <= 1 ? 0 : c1[tip[i]]];
}

} // namespace

void tex_rgb_to_hsl(BYTE r, BYTE g, BYTE b, double* h, double* s, double* l) {
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double hi = std::max({rf, gf, bf}), lo = std::min({rf, gf, bf});
    *l = (hi + lo) / 2;
    *h = *s = 0;
    if (hi == lo) return;
    const double d = hi - lo;
    *s = *l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    if (hi == rf)
        *h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (hi == gf)
        *h = (bf - rf) / d + 2;
    else
        *h = (rf - gf) / d + 4;
    *h /= 6;
}

void tex_hsl_to_rgb(double h, double s, double l, BYTE* r, BYTE* g, BYTE* b) {
    if (s == 0) {
        *r = *g = *b = to_byte(std::lround(l * 255));
        return;
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    *r = to_byte(std::lround(hue_to_channel(p, q, h + 1.0 / 3) * 255));
    *g = to_byte(std::lround(hue_to_channel(p, q, h) * 255));
    *b = to_byte(std::lround(hue_to_channel(p, q, h - 1.0 / 3) * 255));
}

void tex_dab_rect(RECT* box, double x, double y, int t, int16_t mode) {
    const double c = (t - 1) / 2.0;
    const double fx = std::floor(x), fy = std::floor(y);
    const double extra = mode == TEX_MODE_GRID ? 0.9 : 0.0;
    box->left = static_cast<LONG>(std::floor(fx - c));
    box->top = static_cast<LONG>(std::floor(fy - c));
    // The right and bottom edges found this way are the last column and row the tip reaches.
    box->right = static_cast<LONG>(std::ceil(c + fx + extra)) + 1;
    box->bottom = static_cast<LONG>(std::ceil(c + fy + extra)) + 1;
}

bool tex_dab_clip(RECT* box, LONG width, LONG height, int t) {
    const RECT limit{-t, -t, width + t, height + t};
    return rect_intersect_into(box, &limit);
}

const BYTE* tex_dab_mask(tex_tip_set* tips, int kind, double x, double y, double scale) {
    const int t = tips->size;
    const size_t area = size_t(t) * t;
    if (tips->mode == TEX_MODE_GRID) {
        const int vx = std::min(9, static_cast<int>((x - std::floor(x)) / 0.1));
        const int vy = std::min(9, static_cast<int>((y - std::floor(y)) / 0.1));
        const BYTE* tip = tips->tips[vx + 10 * vy];
        const int row = std::clamp(static_cast<int>(scale * 511), 0, TEX_TONE_SIDE - 1);
        const BYTE* c1 = tips->tone + size_t(row) * TEX_TONE_SIDE;
        const BYTE* c2 = c1 + TEX_TONE_CURVE;
        BYTE* mask = tips->mask;
        switch (kind) {
        case 1:
            for (size_t i = 0; i < area; ++i) mask[i] = c1[tip[i]];
            break;
        case 4:
        case 9: {
            // Holes at random: a pixel whose draw of the shared generator leaves 0 or 1 by the
            // kind's modulus is not painted.
            uint16_t draws[1024];
            for (size_t i = 0; i < area; i += std::size(draws)) {
                const size_t n = std::min(std::size(draws), area - i);
                crt_rand_fill(draws, n);
                if (kind == 4)
                    holed_mask<11>(draws, tip + i, c1, c2, n, mask + i);
                else
                    holed_mask<13>(draws, tip + i, c1, c2, n, mask + i);
            }
            break;
        }
        case 2:
        case 7:
        case 8:
        case 13: {
            BYTE both[256]; // curve 2 after curve 1
            for (int v = 0; v < 256; ++v) both[v] = c2[c1[v]];
            for (size_t i = 0; i < area; ++i) mask[i] = both[tip[i]];
            break;
        }
        default: return tip;
        }
        return mask;
    }
    const bool unity = std::fabs(scale - 1.0) <= scale_unity;
    const BYTE* tip = tips->tips[0];
    bool scaled = tips->mode == TEX_MODE_SINGLE;
    if (tips->mode == TEX_MODE_SERIES) {
        const int n = tex_tip_count(TEX_MODE_SERIES, t);
        if (n < 1) return tips->mask; // no tips: the zeroed mask paints nothing
        const int index = std::clamp(static_cast<int>(std::floor((1 - scale) * n)), 0, n - 1);
        tip = tips->tips[index];
        scaled = kind == 5 || kind == 11;
    }
    if (!scaled || unity) return tip;
    tip_scale_bytes(tip, scale, static_cast<LONG>(area), tips->mask);
    return tips->mask;
}

int tex_brush_init(int kind, tex_brush* s, int erasing, int pen_size, const char* folder) {
    *s = tex_brush{};
    const tex_kind_info* k = tex_kind(kind);
    if (!k) return 0;
    const int t = tex_tip_size(kind, pen_size);
    if (!tex_tip_set_build(&s->tips, kind, t, folder)) {
        *s = tex_brush{};
        return 0;
    }
    if (k->rule == TEX_RULE_SHADING) {
        s->shading_cache = static_cast<COLORREF*>(mem_alloc_counted(size_t(t) * 2 * t * sizeof(COLORREF)));
        if (!s->shading_cache) {
            tex_tip_set_free(&s->tips);
            *s = tex_brush{};
            return 0;
        }
    }
    s->kind = kind;
    s->info = k;
    s->erasing = erasing ? 1 : 0;
    s->spacing = tex_spacing(kind, t);
    s->shading_pending = 1;
    s->ready = 1;
    return 1;
}

int tex_brush_begin(tex_brush* s, layer_bitmap* layer, double x, double y, double pressure, int has_pressure) {
    if (!s || !s->ready) return 0;
    clear_stroke(s);
    s->layer = layer;
    if (s->info->rule == TEX_RULE_WATERCOLOUR) {
        if (!layer) return 0;
        s->coverage_scratch = static_cast<BYTE*>(mem_alloc_counted(size_t(layer->width) * layer->height));
        s->stroke_copy = layer_bitmap_clone(layer);
        if (!s->coverage_scratch || !s->stroke_copy) {
            // Without its buffers the watercolour cannot keep to its rule: no stroke at all.
            clear_stroke(s);
            return 0;
        }
        s->width = layer->width;
        s->height = layer->height;
    }
    s->last_x = s->current_x = x;
    s->last_y = s->current_y = y;
    s->previous_pressure = s->current_pressure = std::clamp(pressure, 0.0, 1.0);
    s->has_pressure = has_pressure ? 1 : 0;
    s->active = 1;
    return 1;
}

namespace {

// Whether the stroke can go on onto the layer in the pressure mode; the paper taken in when so.
bool stroke_goes_on(layer_bitmap* layer, tex_brush* s, int has_pressure, const dib* paper) {
    if (!s || !s->ready || !s->active || (has_pressure ? 1 : 0) != s->has_pressure || !layer || !layer->image)
        return false;
    if (s->coverage_scratch && (layer->width != s->width || layer->height != s->height)) return false;
    s->paper = s->info->uses_paper && dib_is_valid(paper) && dib_bits_per_pixel(paper) >= 8 ? paper : nullptr;
    prepare_paper(s);
    return true;
}

} // namespace

int tex_brush_segment(layer_bitmap* layer, tex_brush* s, double x, double y, COLORREF colour, double opacity,
                      double pressure, int has_pressure, const dib* pattern, const dib* paper, const rgn* selection,
                      RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!stroke_goes_on(layer, s, has_pressure, paper)) return 0;
    return dab_segment(
        s, layer, pattern, selection, x, y, colour, opacity, pressure, (s->tips.size - 1) * s->spacing,
        [s](double dx, double dy, double p) { tex_brush_dab(s, dx, dy, p); }, dirty);
}

int tex_brush_dab_in_place(layer_bitmap* layer, tex_brush* s, double x, double y, COLORREF colour, double opacity,
                           double pressure, int has_pressure, const dib* pattern, const dib* paper,
                           const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!stroke_goes_on(layer, s, has_pressure, paper)) return 0;
    return dab_in_place(
        s, layer, pattern, selection, x, y, colour, opacity, pressure,
        [s](double dx, double dy, double p) { tex_brush_dab(s, dx, dy, p); }, dirty);
}

void tex_brush_end(tex_brush* s) {
    if (s) clear_stroke(s);
}

void tex_brush_reset(tex_brush* s) {
    if (!s) return;
    clear_stroke(s);
    s->dirty = RECT{0, 0, 0, 0};
}

void tex_brush_free(tex_brush* s) {
    if (!s) return;
    clear_stroke(s);
    mem_free_counted(s->paper_opacities);
    tex_tip_set_free(&s->tips);
    mem_free_counted(s->shading_cache);
    *s = tex_brush{};
}
