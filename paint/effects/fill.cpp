// Fills: solid and pattern, flood, linear and radial gradients and fades.
#include "paint/effects/fill.h"

#include "image/dib_geometry.h"
#include "image/filters/dib_filter.h"
#include "image/pixel_layer_rows.h"
#include "paint/effects/fx_layer.h"
#include "platform/window/win_window.h"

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

// A row of the flood: its pixels, alphas and marks.
struct flood_row {
    LONG y;
    const BYTE* image;
    const BYTE* alpha; // null without an alpha plane
    BYTE* marks;
};

// The test every flood makes of a pixel before it joins: inside the selection, not looked at
// before, and the seed's colour exactly or within the tolerance of its grey level and alpha. A
// pixel that joins is marked accepted, one of another colour rejected. Whether the last colour
// looked at passes is kept (neighbours often share a colour).
class flood_test {
public:
    explicit flood_test(flood_fill* f)
        : f_(f), image_stride_(dib_row_stride(f->layer->image)),
          alpha_stride_(f->layer->alpha ? dib_row_stride(f->layer->alpha) : 0) {
        last_colour_ = uint32_t(f->reference[2]) | uint32_t(f->reference[1]) << 8 | uint32_t(f->reference[0]) << 16;
        last_passes_ = true;
        for (int a = 0; a < 256; ++a)
            alpha_passes_[a] = f->squared_tolerance == 0 ? a == f->reference_alpha
                                                         : std::abs(a - f->reference_alpha) <= f->squared_tolerance;
    }

    flood_row row(LONG y) const {
        const size_t from_bottom = size_t(f_->height - 1 - y);
        return flood_row{y, f_->layer->image_bits + from_bottom * image_stride_,
                         f_->layer->alpha ? f_->layer->alpha_bits + from_bottom * alpha_stride_ : nullptr,
                         f_->marks + size_t(y) * size_t(f_->width)};
    }

    // Takes the admitted pixels from x on in the direction of step (1 or -1), marking them
    // accepted, up to the first that is not or to end; returns where it stopped. Without a
    // selection, blocks of eight unvisited pixels of the last colour looked at (which passes)
    // are taken at once. The flood's fields are read into locals first: the byte stores to the
    // marks could alias them.
    LONG take_run(const flood_row& row, LONG x, LONG step, LONG end) {
        const rgn* selection = f_->selection;
        const bool any_colour = f_->kind == FLOOD_DISTANCE;
        const bool* alpha_passes = alpha_passes_;
        const BYTE* image = row.image;
        const BYTE* alpha = row.alpha;
        BYTE* marks = row.marks;
        const LONG y = row.y;
        uint32_t last = last_colour_;
        bool passes = last_passes_;
        BYTE block_colour[3 * block];
        uint32_t block_of = ~0u; // the colour block_colour repeats, none yet
        LONG single = 0;         // pixels to look at one by one before the next block
        for (;;) {
            if (!selection && passes)
                for (; single == 0 && (step > 0 ? end - x : x - end) >= block; x += step * block) {
                    const LONG first = step > 0 ? x : x - (block - 1);
                    uint64_t unvisited;
                    std::memcpy(&unvisited, marks + first, block);
                    if (unvisited != 0) break;
                    if (!any_colour) {
                        if (block_of != last) {
                            for (LONG i = 0; i < block; ++i)
                                block_colour[3 * i] = BYTE(last), block_colour[3 * i + 1] = BYTE(last >> 8),
                                                 block_colour[3 * i + 2] = BYTE(last >> 16);
                            block_of = last;
                        }
                        if (std::memcmp(image + size_t(first) * 3, block_colour, sizeof block_colour) != 0) break;
                        bool alphas = true;
                        if (alpha)
                            for (LONG i = 0; i < block; ++i) alphas &= alpha_passes[alpha[first + i]];
                        if (!alphas) break;
                    }
                    std::memset(marks + first, FLOOD_ACCEPTED, block);
                }
            if (x == end) break;
            if (selection && !rgn_get_cell(selection, x, y, nullptr)) break;
            BYTE& mark = marks[x];
            if (mark != FLOOD_UNVISITED) break;
            if (!any_colour) {
                const BYTE* p = image + size_t(x) * 3;
                const uint32_t colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
                if (colour != last) last = colour, passes = colour_passes(colour);
                if (!passes || !alpha_passes[alpha ? alpha[x] : 255]) {
                    mark = FLOOD_REJECTED;
                    break;
                }
            }
            mark = FLOOD_ACCEPTED;
            x += step;
            single = single > 0 ? single - 1 : block - 1;
        }
        last_colour_ = last, last_passes_ = passes;
        return x;
    }

    // Takes the pixel when it is admitted.
    bool take(const flood_row& row, LONG x) { return take_run(row, x, 1, x + 1) != x; }

private:
    static constexpr LONG block = 8;

    // A colour as stored (blue in the low byte) against the seed's.
    bool colour_passes(uint32_t colour) const {
        const int r = int(colour >> 16), g = int(colour >> 8 & 0xff), b = int(colour & 0xff);
        if (f_->squared_tolerance == 0) return r == f_->reference[0] && g == f_->reference[1] && b == f_->reference[2];
        return std::abs(rgb_to_grey(r, g, b) - f_->reference_grey) <= f_->squared_tolerance;
    }

    flood_fill* f_;
    size_t image_stride_, alpha_stride_;
    uint32_t last_colour_;
    bool last_passes_;
    bool alpha_passes_[256];
};

void paint_accepted(flood_fill* f, LONG x, LONG y, DWORD cell) {
    BYTE r = GetRValue(f->paint_colour), g = GetGValue(f->paint_colour), b = GetBValue(f->paint_colour);
    if (f->pattern) fx_pattern_pixel(f->pattern, x, y, &r, &g, &b);
    fx_layer_paint_cell(f->layer, cell, x, y, r, g, b, float(f->opacity * f->strength), f->selection);
}

// Painting through a selection, pixel by pixel while flooding, in the order of a queue of
// pixels that scan along their row and column: a selection's soft edge spills paint into
// neighbours that the flood reads later, so this order decides what is filled.
class flood_runner {
public:
    explicit flood_runner(flood_fill* f) : f_(f), test_(f) {}

    // One visit; false ends the current scan.
    bool visit(LONG x, LONG y, uint32_t owes) {
        if (!test_.take(test_.row(y), x)) return false;
        DWORD cell = RGN_CELL_INSIDE;
        rgn_get_cell(f_->selection, x, y, &cell);
        accept(x, y, cell, owes);
        return true;
    }

    void accept(LONG x, LONG y, DWORD cell, uint32_t owes) {
        paint_accepted(f_, x, y, cell);
        RECT pixel{x, y, x + 1, y + 1};
        rect_union_into(&f_->dirty, &pixel);
        f_->marks[size_t(y) * size_t(f_->width) + size_t(x)] = FLOOD_ACCEPTED;
        f_->queue[write_++] = uint32_t(int64_t(y) * f_->width + x) | owes;
        ++f_->accepted;
    }

    // False when the queue cannot be had.
    bool run() {
        const int64_t total = int64_t(f_->width) * f_->height;
        f_->queue = static_cast<uint32_t*>(mem_alloc_counted(size_t(total) * sizeof(uint32_t)));
        if (!f_->queue) return false;
        DWORD cell = RGN_CELL_INSIDE;
        rgn_get_cell(f_->selection, f_->seed_x, f_->seed_y, &cell);
        // The seed is taken whatever its own cell (a click outside the selection paints nothing
        // but its own cell, which is 0 there).
        accept(f_->seed_x, f_->seed_y, cell, scan_horizontal | scan_vertical);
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
        return true;
    }

private:
    flood_fill* f_;
    flood_test test_;
    int64_t read_ = 0;
    int64_t write_ = 0;
};

// Paints accepted runs of a row without a selection, as paint_accepted paints their pixels one
// by one: the same colours over at the same opacity, the thumbnail samples and the painted box
// of the pixels that changed. Each pixel is painted on its own (no selection edge spills paint
// into its neighbours), so the order of the runs does not matter. An opacity of 0 still rounds
// alpha bytes, which only the pixel-by-pixel painting does.
class run_painter {
public:
    explicit run_painter(flood_fill* f) : f_(f) {
        opacity_ = opacity_within_range(float(f->opacity * f->strength));
        std::fill(opacities_, opacities_ + run, opacity_);
        solid();
        thumb_x_ = f->layer->scale_x > 1.0f ? LONG(f->layer->scale_x) : 1;
        thumb_y_ = f->layer->scale_y > 1.0f ? LONG(f->layer->scale_y) : 1;
    }

    void paint(LONG y, LONG left, LONG right) {
        if (opacity_ <= 0.0f) {
            for (LONG x = left; x <= right; ++x) paint_accepted(f_, x, y, RGN_CELL_INSIDE);
            return;
        }
        for (LONG x0 = left; x0 <= right; x0 += run) paint_up_to_run(y, x0, std::min<LONG>(run, right + 1 - x0));
    }

private:
    static constexpr LONG run = 256;

    void solid() {
        const BYTE r = GetRValue(f_->paint_colour), g = GetGValue(f_->paint_colour), b = GetBValue(f_->paint_colour);
        for (LONG i = 0; i < run; ++i) colour_[3 * i] = b, colour_[3 * i + 1] = g, colour_[3 * i + 2] = r;
    }

    bool changed(LONG i, const BYTE* p, const BYTE* a) const {
        return std::memcmp(before_ + 3 * i, p + 3 * i, 3) != 0 || (a && before_alpha_[i] != a[i]);
    }

    void paint_up_to_run(LONG y, LONG x0, LONG n) {
        layer_bitmap* layer = f_->layer;
        BYTE* p = dib_pixel_ptr_in(layer->image, layer->image_bits, x0, y);
        BYTE* a = layer->alpha ? dib_pixel_ptr_in(layer->alpha, layer->alpha_bits, x0, y) : nullptr;
        layer_bitmap_will_write(layer, x0, y, x0 + n, y + 1);
        if (f_->pattern) {
            solid();
            for (LONG i = 0; i < n; ++i)
                fx_pattern_pixel(f_->pattern, x0 + i, y, &colour_[3 * i + 2], &colour_[3 * i + 1], &colour_[3 * i]);
        }
        std::memcpy(before_, p, size_t(3 * n));
        if (a) std::memcpy(before_alpha_, a, size_t(n));
        pixel_paint_over_row_at(p, a, colour_, opacities_, n);
        // The thumbnail samples among the pixels that changed.
        if (y % thumb_y_ == 0)
            for (LONG i = (thumb_x_ - x0 % thumb_x_) % thumb_x_; i < n; i += thumb_x_) {
                if (!changed(i, p, a)) continue;
                const BYTE rgba[4] = {p[3 * i + 2], p[3 * i + 1], p[3 * i], BYTE(a ? a[i] : 255)};
                layer_bitmap_thumb_set_rgba(layer, x0 + i, y, rgba);
            }
        // The painted box: the first and the last pixel that changed and is not transparent.
        auto counts = [&](LONG i) { return (!a || a[i] != 0) && changed(i, p, a); };
        LONG first = 0, last = n - 1;
        while (first < n && !counts(first)) ++first;
        if (first == n) return;
        while (!counts(last)) --last;
        layer_bitmap_extend_box_point(layer, x0 + first, y);
        layer_bitmap_extend_box_point(layer, x0 + last, y);
    }

    flood_fill* f_;
    float opacity_;
    float opacities_[run];
    BYTE colour_[3 * run], before_[3 * run], before_alpha_[run];
    LONG thumb_x_, thumb_y_;
};

// A row's range still to be looked at: the pixels of row y from left to right, each below
// (dy 1) or above (dy -1) an accepted pixel of row y - dy.
struct flood_span {
    LONG y, left, right, dy;
};

// Every other flood, a run of a row at a time: each run of admitted pixels is taken whole, and
// the rows above and below it are then looked at over its length. The filled set is the seed and
// the pixels 4-connected to it through admitted pixels, whatever the order.
class span_flood {
public:
    explicit span_flood(flood_fill* f) : f_(f), test_(f), total_(int64_t(f->width) * f->height) {}
    ~span_flood() { mem_free_counted(spans_); }
    span_flood(const span_flood&) = delete;
    span_flood& operator=(const span_flood&) = delete;

    // False when the list of spans cannot grow.
    bool run() {
        const LONG x = f_->seed_x, y = f_->seed_y;
        const flood_row row = test_.row(y);
        row.marks[x] = FLOOD_ACCEPTED; // the seed is taken whatever its own cell
        const LONG left = take_from(row, x - 1, -1), right = take_from(row, x + 1, 1);
        accept(y, left, right);
        if (!push(y - 1, left, right, -1) || !push(y + 1, left, right, 1)) return false;
        while (count_ > 0 && f_->accepted < total_)
            if (!scan(spans_[--count_])) return false;
        return true;
    }

private:
    // Takes the admitted pixels from x on in the direction of step (1 or -1) up to the first
    // that is not; returns the last taken (x - step for none).
    LONG take_from(const flood_row& row, LONG x, LONG step) {
        return test_.take_run(row, x, step, step > 0 ? f_->width : -1) - step;
    }

    // Takes the runs of admitted pixels that touch the span, and looks at the row beyond each,
    // and back at the row the span came from wherever a run reaches past the span's ends.
    bool scan(flood_span s) {
        const flood_row row = test_.row(s.y);
        for (LONG x = s.left; x <= s.right; ++x) {
            if (!test_.take(row, x)) continue;
            const LONG left = x == s.left ? take_from(row, x - 1, -1) : x, right = take_from(row, x + 1, 1);
            accept(s.y, left, right);
            if (!push(s.y + s.dy, left, right, s.dy)) return false;
            if (left < s.left && !push(s.y - s.dy, left, s.left - 1, -s.dy)) return false;
            if (right > s.right && !push(s.y - s.dy, s.right + 1, right, -s.dy)) return false;
            x = right + 1; // looked at, and not admitted
        }
        return true;
    }

    void accept(LONG y, LONG left, LONG right) {
        f_->accepted += right - left + 1;
        if (f_->kind == FLOOD_DISTANCE || f_->kind == FLOOD_MARK_DISTANCE)
            for (LONG x = left; x <= right; ++x) {
                const double d = std::hypot(double(x - f_->seed_x), double(y - f_->seed_y));
                if (d > f_->largest_distance) f_->largest_distance = d;
            }
        RECT pixels{left, y, right + 1, y + 1};
        rect_union_into(&f_->dirty, &pixels);
    }

    bool push(LONG y, LONG left, LONG right, LONG dy) {
        if (y < 0 || y >= f_->height) return true;
        if (count_ == capacity_) {
            const size_t grown = capacity_ ? capacity_ * 2 : 1024;
            auto* spans = static_cast<flood_span*>(mem_alloc_counted(grown * sizeof(flood_span)));
            if (!spans) return false;
            if (count_) std::memcpy(spans, spans_, count_ * sizeof(flood_span));
            mem_free_counted(spans_);
            spans_ = spans;
            capacity_ = grown;
        }
        spans_[count_++] = flood_span{y, left, right, dy};
        return true;
    }

    flood_fill* f_;
    flood_test test_;
    int64_t total_;
    flood_span* spans_ = nullptr;
    size_t count_ = 0, capacity_ = 0;
};

// Paints the accepted pixels of a flood without a selection, a run of a row at a time.
void paint_accepted_runs(flood_fill* f) {
    run_painter painter(f);
    const LONG left = f->dirty.left, right = f->dirty.right;
    for (LONG y = f->dirty.top; y < f->dirty.bottom; ++y) {
        const BYTE* marks = f->marks + size_t(y) * size_t(f->width);
        for (LONG x = left; x < right; ++x) {
            if (marks[x] != FLOOD_ACCEPTED) continue;
            // The run's end, eight marks at a time while they all are accepted.
            constexpr uint64_t accepted8 = 0x0101010101010101ull * FLOOD_ACCEPTED;
            LONG end = x + 1;
            for (uint64_t eight; end + 8 <= right; end += 8) {
                std::memcpy(&eight, marks + end, 8);
                if (eight != accepted8) break;
            }
            while (end < right && marks[end] == FLOOD_ACCEPTED) ++end;
            painter.paint(y, x, end - 1);
            x = end;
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
                fx_layer_paint_cell(q->layer, cell, x, y, GetRValue(q->first), GetGValue(q->first), GetBValue(q->first),
                                    float((1 - d / radius) * opacity), q->selection);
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
    if (!f->marks) return 0;
    const bool through_selection = f->kind == FLOOD_PAINT && f->selection;
    const bool ran = through_selection ? flood_runner(f).run() : span_flood(f).run();
    if (!ran) {
        flood_release(f);
        return 0;
    }
    // Without a selection the flood paints once it is done, so that a list of spans that
    // cannot grow leaves the layer as it was.
    if (f->kind == FLOOD_PAINT && !through_selection) paint_accepted_runs(f);
    f->grew = f->accepted > 1;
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
