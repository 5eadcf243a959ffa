/*
 * Paints a stroke by copying pixels from one layer to another through a soft tip mask. Tips are
 * loaded once per size and outlive the strokes, each of which runs begin, moves, end. A move
 * stores the layers, source point, selection and opacity in the brush before walking the segment,
 * because the dab callback reads all its inputs from there.
 */
#include "paint/tips/clone_brush.h"

#include "document/layers/layer_bitmap.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "paint/tips/dab_segment.h"
#include "paint/tips/tex_brush.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double clone_min_scale = 0.5;

void clone_brush_dab(clone_brush* c, double x, double y, double pressure) {
    const int t = c->tips.size;
    // Light pressure stops at the minimum: 0.3 gives 0.5, while 0.8 stays 0.8. The scale picks a
    // row of the tone table in tex_dab_mask and does not resize the tip.
    const double scale = std::clamp(pressure * c->factor, c->min_scale, 1.0);
    RECT box;
    tex_dab_rect(&box, x, y, t, TEX_MODE_GRID);
    // The mask is indexed from this corner, so it is kept before clipping moves the box.
    const LONG left = box.left, top = box.top;
    layer_bitmap* target = c->target;
    if (!tex_dab_clip(&box, target->width, target->height, t)) return;
    rect_union_into(&c->dirty, &box);
    const BYTE* mask = tex_dab_mask(&c->tips, c->kind, x, y, scale);
    // The source pixel of a target pixel lies at a fixed offset for the whole stroke.
    const LONG offset_x = static_cast<LONG>(std::lround(c->source_x - c->start_x));
    const LONG offset_y = static_cast<LONG>(std::lround(c->source_y - c->start_y));
    // The box can be wider than the mask: with t = 10 and x = 20 it spans 15..27, but the mask
    // ends at 25. Clipping also leaves a margin of t around the layer, hence the layer bounds
    // here.
    const LONG x_from = std::max<LONG>({box.left, 0, left}), x_to = std::min<LONG>({box.right, target->width, left + t});
    const LONG y_from = std::max<LONG>({box.top, 0, top}), y_to = std::min<LONG>({box.bottom, target->height, top + t});
    for (LONG py = y_from; py < y_to; ++py)
        for (LONG px = x_from; px < x_to; ++px) {
            const BYTE m = mask[size_t(py - top) * t + (px - left)];
            if (m == 0) continue;
            DWORD cell = RGN_CELL_INSIDE;
            if (c->selection && !rgn_get_cell(c->selection, px, py, &cell)) continue;
            const LONG sx = px + offset_x, sy = py + offset_y;
            BYTE rgba[4];
            if (!layer_bitmap_get_pixel(c->source, sx, sy, rgba)) continue;
            const float o = static_cast<float>(layer_bitmap_pixel_opacity(c->source, sx, sy) * c->opacity *
                                               opacity_of(m));
            // Written this way round so that a NaN opacity is skipped too.
            if (!(o > 0)) continue;
            layer_bitmap_paint_cell_clipped(target, cell, px, py, rgba[0], rgba[1], rgba[2], o, c->selection);
        }
}

} // namespace

int clone_brush_init(clone_brush* c, int size, const char* folder) {
    clone_brush_free(c);
    size = std::max(size, 2);
    c->kind = TEX_KIND_CLONE;
    c->size = size;
    // Sizes 10 to 25 step 2.5 pixels; size 40 is held at 0.1, a step of 4.
    c->spacing = std::clamp(2.5 / size, 0.1, 0.25);
    c->min_scale = clone_min_scale;
    c->factor = 1.0;
    const char* prefix = tex_kind_prefix(TEX_KIND_CLONE);
    if (!tex_tip_set_alloc(&c->tips, TEX_MODE_GRID, size) || !tex_tone_load(&c->tips, folder, prefix) ||
        !tex_tips_load(&c->tips, folder, prefix)) {
        tex_tip_set_free(&c->tips);
        return 0;
    }
    c->ready = 1;
    return 1;
}

// Paints nothing itself: the first dab falls here once a move has some length.
int clone_brush_begin(clone_brush* c, double x, double y, double pressure) {
    if (!c) return 0;
    c->start_x = c->last_x = c->current_x = x;
    c->start_y = c->last_y = c->current_y = y;
    c->target = c->source = nullptr;
    c->walk = dab_walk_state{};
    c->active = 1;
    c->previous_pressure = c->current_pressure = std::clamp(pressure, 0.0, 1.0);
    return c->ready;
}

int clone_brush_move(clone_brush* c, layer_bitmap* source, layer_bitmap* target, double source_x, double source_y,
                     double x, double y, double opacity, double pressure, const rgn* selection, RECT* dirty) {
    if (dirty) *dirty = RECT{0, 0, 0, 0};
    if (!c || !c->ready || !c->active || !source || !target || !source->image || !target->image) return 0;
    // The offset stays fixed only while the caller passes the same source point with every move.
    c->source_x = source_x;
    c->source_y = source_y;
    c->target = target;
    c->source = source;
    c->selection = selection;
    c->current_x = x;
    c->current_y = y;
    c->current_pressure = std::clamp(pressure, 0.0, 1.0);
    c->opacity = opacity;
    return dab_walk_segment(
        c, target, x, y, c->size * c->spacing, [c](double dx, double dy, double p) { clone_brush_dab(c, dx, dy, p); },
        dirty);
}

// The tips stay loaded, so another stroke can begin without init.
int clone_brush_end(clone_brush* c) {
    if (!c) return 0;
    c->target = c->source = nullptr;
    c->walk = dab_walk_state{};
    c->active = 0;
    return c->ready;
}

void clone_brush_free(clone_brush* c) {
    if (!c) return;
    tex_tip_set_free(&c->tips);
    *c = clone_brush{};
}
