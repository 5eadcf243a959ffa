// Fills: solid and pattern, flood, linear and radial gradients and fades.
#include "paint/effects/fill.h"

#include "image/filters/dib_filter.h"
#include "image/dib_geometry.h"
#include "image/pixel_layer_rows.h"
#include "paint/effects/fx_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t scan_horizontal = 1u << 30;
constexpr uint32_t scan_vertical = 1u << 31;
constexpr uint32_t index_mask = scan_horizontal - 1;
constexpr double parallel_limit = 0.01;

double effective_strength(double strength) { return std::min(1.0, std::max(0.1, strength)); }

void grow_and_clip_to_box(RECT* rect, const layer_bitmap* layer) {
    if (!layer_bitmap_clip_to_painted_box(rect, layer, true)) *rect = RECT{0, 0, 0, 0};
}

// ---- flood ----

struct flood_view {
    const BYTE* image;
    size_t stride;
    const BYTE* alpha;
    size_t alpha_stride;
    LONG height;
    void read(LONG x, LONG y, BYTE* rgba) const {
        const BYTE* p = image + size_t(height - 1 - y) * stride + size_t(x) * 3;
        rgba[0] = p[2], rgba[1] = p[1], rgba[2] = p[0];
        rgba[3] = alpha ? alpha[size_t(height - 1 - y) * alpha_stride + size_t(x)] : 255;
    }
};

void paint_accepted(flood_fill* f, LONG x, LONG y, DWORD cell) {
    BYTE r = GetRValue(f->paint_colour), g = GetGValue(f->paint_colour), b = GetBValue(f->paint_colour);
    if (f->pattern) fx_pattern_pixel(f->pattern, x, y, &r, &g, &b);
    fx_layer_paint_cell(f->layer, cell, x, y, r, g, b, float(f->opacity * f->strength), f->selection);
}

class flood_runner {
public:
    // rows_later: the accepted pixels are painted and added to the dirty box afterwards, a row
    // at a time (paint_accepted_rows).
    flood_runner(flood_fill* f, const flood_view& v, bool rows_later) : f_(f), view_(v), rows_later_(rows_later) {}

    // One visit; false ends the current scan.
    bool visit(LONG x, LONG y, uint32_t owes) {
        DWORD cell = RGN_CELL_INSIDE; // every pixel's without a selection
        if (f_->selection && !rgn_get_cell(f_->selection, x, y, &cell)) return false;
        BYTE& mark = f_->marks[size_t(y) * size_t(f_->width) + size_t(x)];
        if (mark != FLOOD_UNVISITED) return false;
        if (f_->kind != FLOOD_DISTANCE) {
            BYTE rgba[4];
            view_.read(x, y, rgba);
            if (!matches(rgba)) {
                mark = FLOOD_REJECTED;
                return false;
            }
        }
        if (f_->kind == FLOOD_DISTANCE || f_->kind == FLOOD_MARK_DISTANCE) {
            const double d = std::hypot(double(x - f_->seed_x), double(y - f_->seed_y));
            if (d > f_->largest_distance) f_->largest_distance = d;
        }
        accept(x, y, cell, owes);
        f_->grew = 1;
        return true;
    }

    // Whether a pixel belongs to the flood: the seed's colour exactly, or within the tolerance
    // of its grey level and alpha. The grey level of the last colour looked at is kept
    // (neighbours often share a colour).
    bool matches(const BYTE* rgba) {
        if (f_->squared_tolerance == 0)
            return rgba[0] == f_->reference[0] && rgba[1] == f_->reference[1] && rgba[2] == f_->reference[2] &&
                   rgba[3] == f_->reference[3];
        const uint32_t colour = uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | 1u << 24;
        if (colour != grey_of_) {
            grey_of_ = colour;
            grey_ = rgb_to_grey(rgba[0], rgba[1], rgba[2]);
        }
        return std::abs(grey_ - f_->reference_grey) <= f_->squared_tolerance &&
               std::abs(int(rgba[3]) - f_->reference_alpha) <= f_->squared_tolerance;
    }

    void accept(LONG x, LONG y, DWORD cell, uint32_t owes) {
        if (!rows_later_) {
            if (f_->kind == FLOOD_PAINT) paint_accepted(f_, x, y, cell);
            RECT pixel{x, y, x + 1, y + 1};
            rect_union_into(&f_->dirty, &pixel);
        }
        f_->marks[size_t(y) * size_t(f_->width) + size_t(x)] = FLOOD_ACCEPTED;
        f_->queue[write_++] = uint32_t(int64_t(y) * f_->width + x) | owes;
        ++f_->accepted;
    }

    void run() {
        const int64_t total = int64_t(f_->width) * f_->height;
        while (read_ < write_ && f_->accepted < total) {
            const uint32_t entry = f_->queue[read_++];
            const int64_t index = entry & index_mask;
            const LONG x = LONG(index % f_->width), y = LONG(index / f_->width);
            if (entry & scan_horizontal) {
                for (LONG i = x + 1; i < f_->width && visit(i, y, scan_vertical); ++i) {
                }
                for (LONG i = x - 1; i >= 0 && visit(i, y, scan_vertical); --i) {
                }
            }
            if (entry & scan_vertical) {
                for (LONG j = y + 1; j < f_->height && visit(x, j, scan_horizontal); ++j) {
                }
                for (LONG j = y - 1; j >= 0 && visit(x, j, scan_horizontal); --j) {
                }
            }
        }
    }

private:
    flood_fill* f_;
    flood_view view_;
    bool rows_later_;
    uint32_t grey_of_ = 0; // the colour grey_ belongs to (bit 24 set), 0 for none yet
    int grey_ = 0;
    int64_t read_ = 0;
    int64_t write_ = 0;
};

// Whether painting can wait until the flood is done: without a selection every accepted pixel
// is painted on its own (no selection edge spills paint into its neighbours), and a pixel is
// read only before it is accepted, so the flood reads the same pixels either way. An opacity
// of 0 still rounds alpha bytes, which only the pixel-by-pixel painting does.
bool paint_in_rows(const flood_fill* f) {
    return f->kind == FLOOD_PAINT && !f->selection && opacity_within_range(float(f->opacity * f->strength)) > 0.0f;
}

// Paints the accepted pixels a run of a row at a time, as paint_accepted paints them one by one:
// the same colours over at the same opacity, the thumbnail samples and the painted box of the
// pixels that changed, and the dirty box of all that were accepted.
void paint_accepted_rows(flood_fill* f) {
    constexpr LONG run = 256;
    layer_bitmap* layer = f->layer;
    const float o = opacity_within_range(float(f->opacity * f->strength));
    float opacity[run];
    std::fill(opacity, opacity + run, o);
    BYTE colour[3 * run], before[3 * run], before_alpha[run];
    const BYTE r = GetRValue(f->paint_colour), g = GetGValue(f->paint_colour), b = GetBValue(f->paint_colour);
    auto solid = [&] {
        for (LONG i = 0; i < run; ++i) colour[3 * i] = b, colour[3 * i + 1] = g, colour[3 * i + 2] = r;
    };
    solid();
    const LONG thumb_x = layer->scale_x > 1.0f ? LONG(layer->scale_x) : 1;
    const LONG thumb_y = layer->scale_y > 1.0f ? LONG(layer->scale_y) : 1;
    for (LONG y = 0; y < f->height; ++y) {
        const BYTE* marks = f->marks + size_t(y) * size_t(f->width);
        for (LONG x0 = 0; x0 < f->width;) {
            if (marks[x0] != FLOOD_ACCEPTED) {
                ++x0;
                continue;
            }
            LONG n = 1;
            while (n < run && x0 + n < f->width && marks[x0 + n] == FLOOD_ACCEPTED) ++n;
            RECT pixels{x0, y, x0 + n, y + 1};
            rect_union_into(&f->dirty, &pixels);
            BYTE* p = dib_pixel_ptr_in(layer->image, layer->image_bits, x0, y);
            BYTE* a = layer->alpha ? dib_pixel_ptr_in(layer->alpha, layer->alpha_bits, x0, y) : nullptr;
            if (f->pattern) {
                solid();
                for (LONG i = 0; i < n; ++i) fx_pattern_pixel(f->pattern, x0 + i, y, &colour[3 * i + 2], &colour[3 * i + 1], &colour[3 * i]);
            }
            std::memcpy(before, p, size_t(3 * n));
            if (a) std::memcpy(before_alpha, a, size_t(n));
            pixel_paint_over_row_at(p, a, colour, opacity, n);
            // The pixels that changed: their thumbnail samples, and the painted box where they
            // are not transparent.
            LONG first = -1, last = -1;
            for (LONG i = 0; i < n; ++i) {
                if (std::memcmp(before + 3 * i, p + 3 * i, 3) == 0 && (!a || before_alpha[i] == a[i])) continue;
                const LONG x = x0 + i;
                if (y % thumb_y == 0 && x % thumb_x == 0) {
                    const BYTE rgba[4] = {p[3 * i + 2], p[3 * i + 1], p[3 * i], BYTE(a ? a[i] : 255)};
                    layer_bitmap_thumb_set_rgba(layer, x, y, rgba);
                }
                if (a && a[i] == 0) continue;
                if (first < 0) first = i;
                last = i;
            }
            if (first >= 0) {
                layer_bitmap_extend_box_point(layer, x0 + first, y);
                layer_bitmap_extend_box_point(layer, x0 + last, y);
            }
            x0 += n;
        }
    }
}

// ---- gradients ----

BYTE mix(int first, int second, float t) { return BYTE(int(t * float(first - second) + float(second))); }

void mix_colour(COLORREF first, COLORREF second, float t, BYTE* r, BYTE* g, BYTE* b) {
    *r = mix(GetRValue(first), GetRValue(second), t);
    *g = mix(GetGValue(first), GetGValue(second), t);
    *b = mix(GetBValue(first), GetBValue(second), t);
}

// Paints one pixel of a linear gradient (fade false) or fade (fade true) at (x, y).
void paint_linear(const fill_request* q, const gradient_axis* axis, LONG x, LONG y, float opacity, bool fade) {
    float t = 0;
    const int where = gradient_axis_locate(axis, x, y, &t);
    if (fade) {
        if (t <= 0.01f) return;
        fx_layer_paint_masked(q->layer, x, y, GetRValue(q->first), GetGValue(q->first), GetBValue(q->first),
                              t * opacity, true, q->selection);
        return;
    }
    if (where < 0) return;
    BYTE r, g, b;
    mix_colour(q->first, q->second, where == 0 ? 1.0f : where == 2 ? 0.0f : t, &r, &g, &b);
    fx_layer_paint_masked(q->layer, x, y, r, g, b, opacity, true, q->selection);
}

int fill_solid(const fill_request* q, RECT* dirty) {
    RECT area;
    if (!fx_layer_area(q->layer, q->selection, &area)) return 0;
    const float opacity = float(q->opacity * effective_strength(q->strength));
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            DWORD cell = 0;
            if (!rgn_get_cell(q->selection, x, y, &cell)) continue;
            BYTE r = GetRValue(q->first), g = GetGValue(q->first), b = GetBValue(q->first);
            if (q->pattern) fx_pattern_pixel(q->pattern, x, y, &r, &g, &b);
            fx_layer_paint_cell(q->layer, cell, x, y, r, g, b, opacity, q->selection);
        }
    *dirty = area;
    grow_and_clip_to_box(dirty, q->layer);
    return 1;
}

int fill_flood(const fill_request* q, RECT* dirty) {
    if (!layer_bitmap_contains(q->layer, q->x, q->y)) return 0;
    flood_fill f{};
    f.kind = FLOOD_PAINT;
    f.layer = q->layer;
    f.selection = q->selection;
    f.tolerance = q->tolerance;
    f.seed_x = q->x, f.seed_y = q->y;
    f.paint_colour = q->first;
    f.pattern = q->pattern;
    f.opacity = q->opacity;
    f.strength = effective_strength(q->strength);
    const int ran = flood_fill_run(&f);
    if (ran) {
        // Border cells spill into their neighbours: one more pixel round the flood.
        *dirty = f.dirty;
        dirty->left -= 1, dirty->top -= 1, dirty->right += 1, dirty->bottom += 1;
        layer_bitmap_clip_rect(q->layer, dirty);
    }
    flood_release(&f);
    return ran;
}

int fill_flood_linear(const fill_request* q, RECT* dirty, bool fade) {
    gradient_axis axis;
    if (!layer_bitmap_contains(q->layer, q->x, q->y) || !gradient_axis_init(q->x, q->y, q->dx, q->dy, &axis)) return 0;
    flood_fill f{};
    f.kind = FLOOD_MARK_DISTANCE;
    f.layer = q->layer;
    f.selection = q->selection;
    f.tolerance = q->tolerance;
    f.seed_x = q->x, f.seed_y = q->y;
    if (!flood_fill_run(&f)) {
        flood_release(&f);
        return 0;
    }
    const float opacity = float(q->opacity * effective_strength(q->strength));
    for (LONG y = f.dirty.top; y < f.dirty.bottom; ++y)
        for (LONG x = f.dirty.left; x < f.dirty.right; ++x) {
            if (f.marks[size_t(y) * size_t(f.width) + size_t(x)] != FLOOD_ACCEPTED) continue;
            DWORD cell = 0;
            if (!rgn_get_cell(q->selection, x, y, &cell)) continue;
            paint_linear(q, &axis, x, y, opacity, fade);
        }
    *dirty = f.dirty;
    flood_release(&f);
    grow_and_clip_to_box(dirty, q->layer);
    return 1;
}

int fill_linear(const fill_request* q, RECT* dirty, bool fade) {
    gradient_axis axis;
    if (!layer_bitmap_contains(q->layer, q->x, q->y) || !gradient_axis_init(q->x, q->y, q->dx, q->dy, &axis)) return 0;
    RECT area;
    if (!fx_layer_area(q->layer, q->selection, &area)) area = RECT{0, 0, 0, 0};
    const float opacity = float(q->opacity * effective_strength(q->strength));
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            DWORD cell = 0;
            if (!rgn_get_cell(q->selection, x, y, &cell)) continue;
            paint_linear(q, &axis, x, y, opacity, fade);
        }
    *dirty = RECT{0, 0, q->layer->width, q->layer->height};
    grow_and_clip_to_box(dirty, q->layer);
    return 1;
}

int fill_radial_any(const fill_request* q, RECT* dirty, bool fade) {
    // In doubles: a centre near the ends of the coordinate range must not wrap.
    const double dx = q->dx ? double(q->dx) : double(q->layer->width) - double(q->x);
    const double dy = q->dy ? double(q->dy) : double(q->layer->height) - double(q->y);
    const double radius = std::max(1.0, std::sqrt(dx * dx + dy * dy));
    RECT area;
    if (!fx_layer_area(q->layer, q->selection, &area)) return 0;
    const double opacity = q->opacity * effective_strength(q->strength);
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            DWORD cell = 0;
            if (!rgn_get_cell(q->selection, x, y, &cell)) continue;
            const double d = std::hypot(double(x) - double(q->x), double(y) - double(q->y));
            if (fade) {
                if (d > radius) continue;
                fx_layer_paint_cell(q->layer, cell, x, y, GetRValue(q->first), GetGValue(q->first),
                                    GetBValue(q->first), float((1 - d / radius) * opacity), q->selection);
                continue;
            }
            BYTE r, g, b;
            mix_colour(q->first, q->second, d <= radius ? float(1 - d / radius) : 0.0f, &r, &g, &b);
            fx_layer_paint_cell(q->layer, cell, x, y, r, g, b, float(opacity), q->selection);
        }
    *dirty = area;
    grow_and_clip_to_box(dirty, q->layer);
    return 1;
}

} // namespace

// ---- flood engine ----

int flood_fill_run(flood_fill* f) {
    if (!f || !f->layer || !f->layer->image) return 0;
    f->strength = std::min(1.0, std::max(0.0, f->strength));
    f->grew = 0;
    f->accepted = 0;
    f->largest_distance = 0;
    f->dirty = RECT{0, 0, 0, 0};
    f->width = f->layer->width;
    f->height = f->layer->height;
    if (dib_width(f->pattern) <= 0 || !dib_is_24bit(f->pattern)) f->pattern = nullptr;
    if (!layer_bitmap_contains(f->layer, f->seed_x, f->seed_y)) return 0;
    const int64_t total = int64_t(f->width) * f->height;
    if (total <= 0 || total > int64_t(index_mask) + 1) return 0;

    BYTE seed[4];
    layer_bitmap_get_pixel(f->layer, f->seed_x, f->seed_y, seed);
    std::copy(seed, seed + 4, f->reference);
    f->tolerance = std::clamp(f->tolerance, 0, 255);
    f->reference_grey = rgb_to_grey(seed[0], seed[1], seed[2]);
    f->reference_alpha = seed[3];
    const float quotient = float(f->tolerance) / 255.0f;
    f->squared_tolerance = int(255.0f * (quotient * quotient));

    f->marks = static_cast<BYTE*>(mem_alloc_counted(size_t(total)));
    f->queue = static_cast<uint32_t*>(mem_alloc_counted(size_t(total) * sizeof(uint32_t)));
    if (!f->marks || !f->queue) {
        flood_release(f);
        return 0;
    }
    flood_view view{f->layer->image_bits, dib_row_stride(f->layer->image), f->layer->alpha_bits,
                    f->layer->alpha ? dib_row_stride(f->layer->alpha) : 0, f->height};
    const bool rows = paint_in_rows(f);
    flood_runner runner(f, view, rows);
    DWORD cell = RGN_CELL_INSIDE;
    rgn_get_cell(f->selection, f->seed_x, f->seed_y, &cell);
    // The seed is taken whatever its own cell (a click outside the selection paints nothing
    // but its own cell, which is 0 there).
    runner.accept(f->seed_x, f->seed_y, cell, scan_horizontal | scan_vertical);
    runner.run();
    if (rows) paint_accepted_rows(f);
    layer_bitmap_clip_rect(f->layer, &f->dirty);
    return 1;
}

void flood_release(flood_fill* f) {
    if (!f) return;
    mem_free_counted(f->queue);
    mem_free_counted(f->marks);
    f->queue = nullptr;
    f->marks = nullptr;
}

// ---- gradient geometry ----

void line_through_points(double x0, double y0, double x1, double y1, gradient_line* out) {
    double a = y1 - y0, b = x0 - x1;
    if (a < 0) a = -a, b = -b;
    *out = gradient_line{a, b, -(a * x0 + b * y0)};
}

void line_perpendicular_through(const gradient_line* line, double x, double y, gradient_line* out) {
    double a = -line->b, b = line->a;
    if (a < 0) a = -a, b = -b;
    *out = gradient_line{a, b, -(a * x + b * y)};
}

int line_intersection(const gradient_line* p, const gradient_line* q, double* x, double* y) {
    const double det = p->a * q->b - q->a * p->b;
    if (std::fabs(det) <= parallel_limit) return 0;
    *x = (p->b * q->c - q->b * p->c) / det;
    *y = (q->a * p->c - p->a * q->c) / det;
    return 1;
}

int gradient_axis_init(LONG x, LONG y, LONG dx, LONG dy, gradient_axis* out) {
    if (!out || (dx == 0 && dy == 0)) return 0;
    line_through_points(x, y, double(x) + dx, double(y) + dy, &out->axis);
    line_perpendicular_through(&out->axis, x, y, &out->start);
    line_perpendicular_through(&out->axis, double(x) + dx, double(y) + dy, &out->end);
    out->length = std::max(1.0f, float(std::sqrt(double(dx) * dx + double(dy) * dy)));
    return 1;
}

int gradient_axis_locate(const gradient_axis* axis, LONG x, LONG y, float* t) {
    gradient_line through{axis->axis.a, axis->axis.b, -(axis->axis.a * x + axis->axis.b * y)};
    auto distance_to = [&](const gradient_line* line) {
        double fx, fy;
        if (!line_intersection(&through, line, &fx, &fy)) return 0.0;
        return std::hypot(double(x) - double(LONG(fx)), double(y) - double(LONG(fy)));
    };
    const double d0 = distance_to(&axis->start), d1 = distance_to(&axis->end);
    if (d0 <= axis->length && d1 <= axis->length) {
        *t = float(1 - d0 / axis->length);
        return 1;
    }
    if (d1 > d0) {
        *t = 1;
        return 0;
    }
    if (d1 < d0) {
        *t = 0;
        return 2;
    }
    return -1;
}

// ---- entry points ----

int fill_dispatch(const fill_request* q, RECT* dirty) {
    RECT ignored;
    if (!dirty) dirty = &ignored;
    *dirty = RECT{0, 0, 0, 0};
    if (!q || !q->layer || !q->layer->image) return 0;
    switch (q->mode) {
    case FILL_SOLID: return fill_solid(q, dirty);
    case FILL_FLOOD: return fill_flood(q, dirty);
    case FILL_FLOOD_GRADIENT: return fill_flood_linear(q, dirty, false);
    case FILL_FLOOD_FADE: return fill_flood_linear(q, dirty, true);
    case FILL_GRADIENT: return fill_linear(q, dirty, false);
    case FILL_RADIAL: return fill_radial_any(q, dirty, false);
    case FILL_FADE: return fill_linear(q, dirty, true);
    case FILL_RADIAL_FADE: return fill_radial_any(q, dirty, true);
    default: return 0;
    }
}

int fill_apply(layer_bitmap* layer, int mode, LONG x, LONG y, LONG dx, LONG dy, COLORREF first, COLORREF second,
               float opacity, float strength, const dib* pattern, const rgn* selection, int tolerance, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!layer) return 0;
    fill_request q{};
    q.mode = mode;
    q.layer = layer;
    q.pattern = dib_is_24bit(pattern) ? pattern : nullptr;
    q.first = first;
    q.second = second;
    q.selection = selection;
    q.x = x, q.y = y, q.dx = dx, q.dy = dy;
    q.tolerance = std::clamp(tolerance, 0, 255);
    q.strength_floor = 0.1;
    q.opacity = opacity;
    q.strength = strength;
    return fill_dispatch(&q, dirty);
}
