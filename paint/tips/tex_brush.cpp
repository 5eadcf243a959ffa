#include "paint/tips/tex_brush.h"

#include "document/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "paint/tips/dab_segment.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int watercolour_threshold = 160;
constexpr double scale_unity = 0.01;    // scales this close to 1 leave a tip as it is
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

// opacity_within_range(o) for a pixel the mask covers (m not 0), else 0; without branches, as
// the values come from the paper's grain.
inline float within_range(BYTE m, float o) {
    const float clamped = std::min(std::max(0.0f, o), 1.0f); // not a number gives 0
    return m == 0 ? 0.0f : clamped;
}

// The pen's colour at a pixel: the pattern's pixel there (tiled from the origin) or the pen colour.
void pen_colour_at(const tex_brush* s, LONG px, LONG py, BYTE* r, BYTE* g, BYTE* b) {
    if (!s->pattern) {
        *r = s->r, *g = s->g, *b = s->b;
        return;
    }
    const COLORREF c = dib_get_pixel(s->pattern, int(std::labs(px) % dib_width(s->pattern)),
                                     int(std::labs(py) % dib_height(s->pattern)));
    *r = GetRValue(c), *g = GetGValue(c), *b = GetBValue(c);
}

// A mask byte's opacity at a pixel: the mask's times the pen's, times the paper's there.
double dab_opacity_at(const tex_brush* s, int m, LONG px, LONG py) {
    double v = opacity_of(static_cast<BYTE>(m)) * s->opacity;
    if (s->paper)
        v *= opacity_of(*dib_pixel_ptr(s->paper, int(std::labs(px) % dib_width(s->paper)),
                                       int(std::labs(py) % dib_height(s->paper))));
    return v;
}

// Paints the tip's pixels over the box a run of a row at a time (every rule but watercolour,
// whose pixels depend on what the stroke painted before): each pixel the mask covers (and the
// selection holds) at the mask's opacity times the pen's and the paper's, in the colour the rule
// gives it from the pen colour, the pattern, the shading or the pixel itself.
void paint_rows(tex_brush* s, tex_dab_rule rule, const BYTE* mask, LONG left, LONG top, LONG x_from, LONG x_to,
                LONG y_from, LONG y_to) {
    constexpr LONG run = 256;
    const int t = s->tips.size;
    layer_bitmap* layer = s->layer;
    BYTE colours[3 * run], painted[run];
    float opacities[run];
    // In the pen colour without a selection, a run is painted in one colour, from the opacity
    // of each mask byte times the pen's (and the paper's) worked out from tables.
    const bool one_colour = rule == TEX_RULE_NORMAL && !s->pattern && !s->selection;
    double opacity_of_mask[256], opacity_of_paper[256];
    if (one_colour)
        for (int m = 0; m < 256; ++m) {
            opacity_of_mask[m] = opacity_of(static_cast<BYTE>(m)) * s->opacity;
            opacity_of_paper[m] = opacity_of(static_cast<BYTE>(m));
        }
    const int paper_w = s->paper ? dib_width(s->paper) : 1, paper_h = s->paper ? dib_height(s->paper) : 1;
    const int paper_bytes = s->paper ? dib_bytes_per_pixel(s->paper) : 0;
    for (LONG py = y_from; py < y_to; ++py) {
        const BYTE* tip_row = mask + size_t(py - top) * t;
        const BYTE* paper_row = s->paper ? dib_pixel_ptr(s->paper, 0, int(std::labs(py) % paper_h)) : nullptr;
        for (LONG x0 = x_from; x0 < x_to; x0 += run) {
            const LONG count = std::min(run, x_to - x0);
            if (one_colour) {
                const BYTE* m_row = tip_row + (x0 - left);
                if (paper_row) {
                    // The paper's column, stepping along with the pixel (x0 is not negative).
                    for (LONG i = 0, column = x0 % paper_w; i < count; ++i, column = column + 1 == paper_w ? 0 : column + 1) {
                        const BYTE m = m_row[i];
                        opacities[i] = within_range(
                            m, static_cast<float>(opacity_of_mask[m] * opacity_of_paper[paper_row[column * paper_bytes]]));
                        painted[i] = m != 0;
                    }
                } else {
                    for (LONG i = 0; i < count; ++i) {
                        const BYTE m = m_row[i];
                        opacities[i] = within_range(m, static_cast<float>(opacity_of_mask[m]));
                        painted[i] = m != 0;
                    }
                }
                layer_bitmap_blend_colour_row_at(layer, x0, py, s->r, s->g, s->b, opacities, painted, count);
                continue;
            }
            const BYTE* pixel = dib_pixel_ptr(layer->image, x0, py);
            bool any = false;
            for (LONG i = 0; i < count; ++i) {
                const LONG px = x0 + i;
                const int m = tip_row[px - left];
                DWORD cell = 0;
                painted[i] = m != 0 && (!s->selection || rgn_get_cell(s->selection, px, py, &cell));
                if (!painted[i]) continue;
                any = true;
                BYTE cr, cg, cb;
                pen_colour_at(s, px, py, &cr, &cg, &cb);
                const double v = dab_opacity_at(s, m, px, py);
                opacities[i] = static_cast<float>(v);
                BYTE* colour = colours + 3 * i;
                if (rule == TEX_RULE_MULTIPLY) {
                    // The glaze darkens by the pen colour: each channel towards itself times the colour.
                    auto glaze = [&](BYTE e, BYTE c) { return to_byte(e * (1 - v) + v * e * (c / 255.0)); };
                    const BYTE* p = pixel + 3 * i;
                    colour[0] = glaze(p[0], cb), colour[1] = glaze(p[1], cg), colour[2] = glaze(p[2], cr);
                } else if (rule == TEX_RULE_SHADING) {
                    const COLORREF c = s->shading_cache[size_t(py - top) * 2 * t + (px - left)];
                    colour[0] = GetBValue(c), colour[1] = GetGValue(c), colour[2] = GetRValue(c);
                } else {
                    colour[0] = cb, colour[1] = cg, colour[2] = cr;
                }
            }
            if (any) layer_bitmap_blend_row_at(layer, x0, py, colours, opacities, painted, count);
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
    const bool watercolour = rule == TEX_RULE_WATERCOLOUR && !s->erasing;
    if (!s->erasing && !watercolour) {
        paint_rows(s, rule, mask, left, top, x_from, x_to, y_from, y_to);
        return;
    }
    // Erasing, and watercolour, pixel by pixel.
    for (LONG py = y_from; py < y_to; ++py) {
        BYTE* pixel = dib_pixel_ptr(layer->image, x_from, py);
        BYTE* alpha = layer->alpha ? dib_pixel_ptr(layer->alpha, x_from, py) : nullptr;
        const BYTE* tip_row = mask + size_t(py - top) * t;
        for (LONG px = x_from; px < x_to; ++px, pixel += 3, alpha = alpha ? alpha + 1 : nullptr) {
            int m = tip_row[px - left];
            if (m == 0) continue;
            if (watercolour) m = std::max(m, watercolour_threshold);
            if (s->selection) {
                DWORD cell = 0;
                if (!rgn_get_cell(s->selection, px, py, &cell)) continue;
            }
            BYTE cr, cg, cb;
            pen_colour_at(s, px, py, &cr, &cg, &cb);
            const double v = dab_opacity_at(s, m, px, py);
            const float o = static_cast<float>(v);
            if (s->erasing) {
                layer_bitmap_erase_pixel_at(layer, px, py, pixel, alpha, o);
                continue;
            }
            // Watercolour: a pixel is painted once a stroke, unless a weak edge crosses a strongly
            // painted one.
            BYTE& q = s->coverage_scratch[size_t(py) * s->width + px];
            if (q == 0) {
                layer_bitmap_blend_pixel_at(layer, px, py, pixel, alpha, cr, cg, cb, o, true);
                q = static_cast<BYTE>(std::max(1, m));
            } else if (q > watercolour_threshold && m == watercolour_threshold) {
                // A weak edge crossing a strongly painted pixel: it ends at the edge's strength.
                layer_bitmap_copy_pixel(s->stroke_copy, px, py, layer);
                layer_bitmap_blend_pixel_at(layer, px, py, pixel, alpha, cr, cg, cb, o, true);
                q = watercolour_threshold;
            }
        }
    }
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
    if (hi == rf) *h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (hi == gf) *h = (bf - rf) / d + 2;
    else *h = (rf - gf) / d + 4;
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
            const int modulus = kind == 4 ? 11 : 13;
            for (size_t i = 0; i < area; ++i) {
                const BYTE m = crt_rand() % modulus <= 1 ? 0 : c1[tip[i]];
                mask[i] = c2[m];
            }
            break;
        }
        case 2:
        case 7:
        case 8:
        case 13:
            for (size_t i = 0; i < area; ++i) mask[i] = c2[c1[tip[i]]];
            break;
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
    for (size_t i = 0; i < area; ++i) tips->mask[i] = static_cast<BYTE>(tip[i] * scale);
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

int tex_brush_segment(layer_bitmap* layer, tex_brush* s, double x, double y, COLORREF colour, double opacity,
                      double pressure, int has_pressure, const dib* pattern, const dib* paper, const rgn* selection,
                      RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!s || !s->ready || !s->active || (has_pressure ? 1 : 0) != s->has_pressure || !layer || !layer->image)
        return 0;
    if (s->coverage_scratch && (layer->width != s->width || layer->height != s->height)) return 0;
    s->paper = s->info->uses_paper && dib_is_valid(paper) && dib_bits_per_pixel(paper) >= 8 ? paper : nullptr;
    return dab_segment(s, layer, pattern, selection, x, y, colour, opacity, pressure, (s->tips.size - 1) * s->spacing,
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
    tex_tip_set_free(&s->tips);
    mem_free_counted(s->shading_cache);
    *s = tex_brush{};
}
