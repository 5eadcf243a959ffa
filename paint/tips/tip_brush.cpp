/*
 * Stamps a square 8-bit coverage tip along a pen stroke, laying colour or pattern on a layer or
 * erasing from it. Loading copies the tip and sets its spacing, begin fixes the start point and
 * pressure mode, and segments or single dabs then go through the shared dab helpers, which call
 * back into the dab routine here with a position and pressure. Each dab clips its box, adds it to
 * the dirty rectangle and blends or erases the pixels. The tip outlives a stroke: ending or
 * resetting keeps it, while freeing or loading clears the whole state.
 */
#include "paint/tips/tip_brush.h"

#include "document/layers/layer_bitmap.h"
#include "image/codecs/dib_bmp.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "paint/tips/dab_segment.h"
#include "paint/tips/tip_opacity_rows.h"
#include "paint/tips/tip_row_pixels.h"
#include "platform/system/win_file.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Scales from 0.99 up count as full pressure, so the tip's bytes are used unscaled.
constexpr double scale_unity = 0.01;
constexpr double tip_min_scale = 0.1;
// Applies to tips under 20 pixels, where 2 / n would exceed it.
constexpr double tip_spacing_cap = 0.1;

// Leaves the tip, the last points and pressures and the dirty box as they are.
void clear_stroke(tip_brush* s) {
    s->layer = nullptr;
    s->active = 0;
    s->walk = dab_walk_state{};
}

// The fraction of the position is dropped, so dabs land on whole pixels. For x = 10.7 and n = 5
// the columns are 8 to 12. For n = 4 they are also 8 to 12, one more than the tip has, so code
// reading the tip must stop at left + n.
void dab_rect(RECT* box, double x, double y, int n) {
    const double c = (n - 1) / 2.0;
    const double fx = std::floor(x), fy = std::floor(y);
    box->left = static_cast<LONG>(std::floor(fx - c));
    box->top = static_cast<LONG>(std::floor(fy - c));
    // The right and bottom edges found this way are the last column and row the tip reaches.
    box->right = static_cast<LONG>(std::ceil(c + fx)) + 1;
    box->bottom = static_cast<LONG>(std::ceil(c + fy)) + 1;
}

// Paints the tip's pixels over the box a row at a time: each pixel the tip covers (its byte
// scaled by the dab's pressure; the selection holding it) at that byte's opacity times the pen's,
// in the pen colour or the pattern's. Only the stretch between the first and last pixel the tip
// covers is blended.
void paint_rows(tip_brush* s, const BYTE* tip, double scale, bool unity, LONG left, LONG top, LONG x_from, LONG x_to,
                LONG y_from, LONG y_to) {
    const int n = s->size;
    const LONG whole = x_to - x_from;
    if (whole <= 0) return;
    // The run is never longer than the tip's side, which loading limits to TIP_BRUSH_MAX_SIDE, so
    // these buffers hold it.
    BYTE colours[3 * TIP_BRUSH_MAX_SIDE], painted_run[TIP_BRUSH_MAX_SIDE], scaled[TIP_BRUSH_MAX_SIDE];
    float opacity_run[TIP_BRUSH_MAX_SIDE];
    for (LONG py = y_from; py < y_to; ++py) {
        // Index 0 of the row now stands for column x_from, not for the tip's left edge.
        const BYTE* tip_row = tip + size_t(py - top) * n + (x_from - left);
        if (!unity) tip_scale_bytes(tip_row, scale, whole, scaled);
        const BYTE* coverage = unity ? tip_row : scaled;
        // One colour needs which pixels are painted only where some paint at opacity 0.
        const bool one_colour = !s->selection && !s->pattern;
        const tip_opacity_span span = tip_opacity_row(coverage, nullptr, s->opacity, whole, opacity_run,
                                                      one_colour ? nullptr : painted_run);
        if (span.first < 0) continue;
        // From here on, positions and arrays are rebased to the first covered pixel and must stay
        // in step.
        const LONG x = x_from + span.first, count = span.last - span.first + 1;
        float* opacities = opacity_run + span.first;
        BYTE* painted = painted_run + span.first;
        if (one_colour) {
            // Without painted pixels at opacity 0, the opacities alone tell the painted ones.
            if (span.painted_zero) tip_painted_row(coverage + span.first, count, painted);
            layer_bitmap_blend_colour_row_at(s->layer, x, py, s->r, s->g, s->b, opacities,
                                             span.painted_zero ? painted : nullptr, count);
            continue;
        }
        if (!tip_keep_selected(s->selection, x, py, count, painted)) continue;
        tip_colour_run(s->pattern, s->r, s->g, s->b, x, py, count, colours);
        layer_bitmap_blend_row_at(s->layer, x, py, colours, opacities, painted, count);
    }
}

// Reads the layer, its size, the selection, colour and opacity from the state, so they must be
// filled in before a dab is asked for.
void tip_brush_dab(tip_brush* s, double x, double y, double pressure) {
    const int n = s->size;
    // The floor is applied before the ceiling: with the loaded values, pressure 0.05 gives 0.1,
    // and nothing exceeds 1.
    const double scale = std::min(std::max(pressure * s->factor, s->min_scale), 1.0);
    RECT box;
    dab_rect(&box, x, y, n);
    // Taken before the box is clipped, since tip bytes are indexed from the unclipped corner.
    const LONG left = box.left, top = box.top;
    // The layer grown by one tip side all round, so the box added to the dirty rectangle may reach
    // past the layer's edges.
    const RECT limit{-n, -n, s->width + n, s->height + n};
    if (!rect_intersect_into(&box, &limit)) return;
    rect_union_into(&s->dirty, &box);
    // The coverage at the dab's pressure: the tip's bytes times the scale, or the tip itself.
    const bool unity = !(std::fabs(scale - 1.0) > scale_unity);
    const BYTE* tip = s->coverage;
    layer_bitmap* layer = s->layer;
    // Clips to the layer and also to the tip's own n columns, because the box is one wider for
    // even sides.
    const LONG x_from = std::max<LONG>({box.left, 0, left}), x_to = std::min<LONG>({box.right, s->width, left + n});
    const LONG y_from = std::max<LONG>({box.top, 0, top}), y_to = std::min<LONG>({box.bottom, s->height, top + n});
    if (!s->erasing) {
        paint_rows(s, tip, scale, unity, left, top, x_from, x_to, y_from, y_to);
        return;
    }
    for (LONG py = y_from; py < y_to; ++py) {
        BYTE* pixel = dib_pixel_ptr(layer->image, x_from, py);
        // A layer may have no alpha plane; the pointer then stays null along the whole row.
        BYTE* alpha = layer->alpha ? dib_pixel_ptr(layer->alpha, x_from, py) : nullptr;
        const BYTE* tip_row = tip + size_t(py - top) * n;
        for (LONG px = x_from; px < x_to; ++px, pixel += 3, alpha = alpha ? alpha + 1 : nullptr) {
            // The cast truncates: 200 at scale 0.5 gives 100, but 9 at scale 0.1 gives 0 and the
            // pixel is skipped.
            const BYTE b = unity ? tip_row[px - left] : static_cast<BYTE>(tip_row[px - left] * scale);
            if (b == 0) continue;
            if (s->selection) {
                // Only whether the lookup succeeds matters; the cell's value is not used.
                DWORD cell = 0;
                if (!rgn_get_cell(s->selection, px, py, &cell)) continue;
            }
            layer_bitmap_erase_pixel_at(layer, px, py, pixel, alpha, static_cast<float>(opacity_of(b) * s->opacity));
        }
    }
}

} // namespace

// The old tip is dropped before the picture is checked, so a failed load leaves no tip. The
// erasing flag is cleared too and has to be set after loading.
int tip_brush_load_picture(tip_brush* s, const dib* picture) {
    tip_brush_free(s);
    if (!dib_is_valid(picture) || dib_bits_per_pixel(picture) != 8) return 0;
    const int n = dib_width(picture);
    // The tip is the picture's top n rows: a picture shorter than it is wide does not hold it.
    if (n < 1 || n > TIP_BRUSH_MAX_SIDE || dib_height(picture) < n) return 0;
    const size_t area = size_t(n) * n;
    s->coverage = static_cast<BYTE*>(mem_alloc_counted(area));
    if (!s->coverage) {
        tip_brush_free(s);
        return 0;
    }
    // Copied row by row through the pixel pointer, so the tip ends up as tightly packed top-down
    // rows whatever the picture's row layout.
    for (int y = 0; y < n; ++y) std::memcpy(s->coverage + size_t(y) * n, dib_pixel_ptr(picture, 0, y), size_t(n));
    s->size = n;
    // For n = 10, 2 / n is 0.2 and is capped to 0.1, a step of 0.9 pixels; for n = 41 it is about
    // 0.049, a step of about 1.95.
    s->spacing = std::min(2.0 / n, tip_spacing_cap);
    s->min_scale = tip_min_scale;
    s->factor = 1.0;
    s->loaded = 1;
    return 1;
}

int tip_brush_load(tip_brush* s, const char* path) {
    tip_brush_free(s);
    FILE* file = path && path[0] ? crt_fopen(path, "rb") : nullptr;
    if (!file) return 0;
    dib* picture = dib_read_bmp_close(file);
    const int ok = tip_brush_load_picture(s, picture);
    // The coverage was copied, so the picture can go whether or not the load succeeded.
    dib_free(picture);
    return ok;
}

// Last and current point start out equal, as do both pressures, which are clamped to 0..1. The
// dirty box and the erasing flag are not touched.
int tip_brush_begin(tip_brush* s, double x, double y, double pressure, int has_pressure) {
    if (!s || !s->loaded) return 0;
    clear_stroke(s);
    s->has_pressure = has_pressure ? 1 : 0;
    s->last_x = s->current_x = x;
    s->last_y = s->current_y = y;
    s->previous_pressure = s->current_pressure = std::clamp(pressure, 0.0, 1.0);
    s->active = 1;
    return 1;
}

namespace {

// The pressure flag is reduced to 0 or 1 before comparing, as begin stored it, so any nonzero
// value matches.
bool stroke_goes_on(const layer_bitmap* layer, const tip_brush* s, int has_pressure) {
    return s && s->loaded && s->active && layer && layer->image && (has_pressure ? 1 : 0) == s->has_pressure;
}

} // namespace

// The caller's box is emptied before the checks, so a refused call reports no change.
int tip_brush_segment(layer_bitmap* layer, const dib* pattern, tip_brush* s, double x, double y, COLORREF colour,
                      double opacity, double pressure, int has_pressure, const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!stroke_goes_on(layer, s, has_pressure)) return 0;
    // The tip's fractional spacing becomes a step in pixels here, measured on n - 1.
    return dab_segment(
        s, layer, pattern, selection, x, y, colour, opacity, pressure, (s->size - 1) * s->spacing,
        [s](double dx, double dy, double p) { tip_brush_dab(s, dx, dy, p); }, dirty);
}

// Passes the same gate as a segment but needs no step, as nothing is walked.
int tip_brush_dab_in_place(layer_bitmap* layer, const dib* pattern, tip_brush* s, double x, double y, COLORREF colour,
                           double opacity, double pressure, int has_pressure, const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!stroke_goes_on(layer, s, has_pressure)) return 0;
    return dab_in_place(
        s, layer, pattern, selection, x, y, colour, opacity, pressure,
        [s](double dx, double dy, double p) { tip_brush_dab(s, dx, dy, p); }, dirty);
}

void tip_brush_end(tip_brush* s) {
    if (s) clear_stroke(s);
}

// Unlike ending a stroke, this also empties the dirty box.
void tip_brush_reset(tip_brush* s) {
    if (!s) return;
    clear_stroke(s);
    s->dirty = RECT{0, 0, 0, 0};
}

// Zeroing the state afterwards leaves no dangling coverage pointer, so it can be freed again or
// loaded anew.
void tip_brush_free(tip_brush* s) {
    if (!s) return;
    mem_free_counted(s->coverage);
    *s = tip_brush{};
}
