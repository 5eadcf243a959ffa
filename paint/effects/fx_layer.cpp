// Pixel writes of the fills and effects onto a layer, keeping its derived data current.
#include "paint/effects/fx_layer.h"

#include "image/dib_geometry.h"
#include "image/pixel_layer.h"

#include <cstdlib>

namespace {

// Puts single pixels or selected areas onto a layer and keeps the layer's thumbnail and painted
// box in step with them. The single-pixel writers follow one order: announce the rectangle or cell
// about to change, write the pixel, then hand the resulting value to one helper that refreshes the
// thumbnail sample and, unless the result is fully transparent, grows the box. The area copy
// instead announces its whole rectangle once and rebuilds the derived data at the end. A new
// writer must keep that order, with the announcement ahead of the first changed byte.
void note_change(layer_bitmap* layer, LONG x, LONG y, const pixel_rgba& v) {
    const BYTE rgba[4] = {v.r, v.g, v.b, v.a};
    layer_bitmap_thumb_set_rgba(layer, x, y, rgba);
    if (v.a) layer_bitmap_extend_box_point(layer, x, y);
}

} // namespace

int fx_layer_paint_cell(layer_bitmap* layer, DWORD cell, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity,
                        const rgn* selection) {
    if (!layer || cell == 0) return 0;
    layer_bitmap_will_write_cell(layer, cell, x, y);
    // A border cell can change neighbours as well as (x, y), so the painter lists each pixel it
    // touched and the loop below refreshes them one by one.
    pixel_change_list changes{};
    if (!pixel_paint_cell_clipped(cell, layer->image, layer->alpha, x, y, r, g, b, opacity, selection, &changes))
        return 0;
    for (LONG i = 0; i < changes.count; ++i)
        note_change(layer, changes.entries[i].x, changes.entries[i].y, changes.entries[i].value);
    return 1;
}

int fx_layer_paint_masked(layer_bitmap* layer, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity, bool use_cells,
                          const rgn* selection) {
    if (!layer) return 0;
    if (!selection) return fx_layer_blend_pixel(layer, x, y, r, g, b, opacity);
    DWORD cell = 0;
    if (!rgn_get_cell(selection, x, y, &cell)) return 0;
    // Without use_cells the cell serves only as a yes/no test, so a border pixel takes the full
    // opacity.
    if (!use_cells) return fx_layer_blend_pixel(layer, x, y, r, g, b, opacity);
    return fx_layer_paint_cell(layer, cell, x, y, r, g, b, opacity, selection);
}

int fx_layer_blend_pixel(layer_bitmap* layer, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity) {
    if (!layer) return 0;
    layer_bitmap_will_write(layer, x, y, x + 1, y + 1);
    pixel_rgba v{};
    if (!pixel_paint_over_at(&v, layer->image, layer->alpha, x, y, r, g, b, opacity)) return 0;
    note_change(layer, x, y, v);
    return 1;
}

int fx_layer_set_pixel(layer_bitmap* layer, LONG x, LONG y, BYTE r, BYTE g, BYTE b, float opacity) {
    if (!layer || !layer_bitmap_contains(layer, x, y)) return 0;
    BYTE* p = dib_pixel_ptr_in(layer->image, layer->image_bits, x, y);
    BYTE* a = layer->alpha ? dib_pixel_ptr_in(layer->alpha, layer->alpha_bits, x, y) : nullptr;
    if (!p) return 0;
    layer_bitmap_will_write(layer, x, y, x + 1, y + 1);
    pixel_rgba v{};
    pixel_set_rgba(p, a, r, g, b, opacity, &v);
    note_change(layer, x, y, v);
    return 1;
}

int fx_layer_copy_selected(const layer_bitmap* source, const rgn* selection, layer_bitmap* destination) {
    if (!source || !destination || source->width != destination->width || source->height != destination->height ||
        !source->alpha != !destination->alpha)
        return 0;
    RECT area;
    // A selection that misses the layer leaves nothing to copy, which counts as success, unlike
    // mismatched layers.
    if (!fx_layer_area(destination, selection, &area)) return 1;
    layer_bitmap_will_write(destination, area.left, area.top, area.right, area.bottom);
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            DWORD cell = 0;
            if (!rgn_get_cell(selection, x, y, &cell)) continue;
            const BYTE* s = dib_pixel_ptr_in(source->image, source->image_bits, x, y);
            BYTE* d = dib_pixel_ptr_in(destination->image, destination->image_bits, x, y);
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            if (destination->alpha)
                *dib_pixel_ptr_in(destination->alpha, destination->alpha_bits, x,
                                  y) = *dib_pixel_ptr_in(source->alpha, source->alpha_bits, x, y);
        }
    // The box is recomputed, not extended, because copied pixels may be transparent and the
    // painted area can shrink.
    if (destination->alpha) layer_bitmap_compute_painted_box(destination);
    layer_bitmap_update_thumbnail(destination);
    return 1;
}

void fx_pattern_pixel(const dib* pattern, LONG x, LONG y, BYTE* r, BYTE* g, BYTE* b) {
    const LONG w = dib_width(pattern), h = dib_height(pattern);
    if (w <= 0 || h <= 0) return;
    // Negative coordinates mirror about 0 instead of continuing the tiling: with a width of 8, x =
    // -3 reads column 3, the same as x = 3.
    const BYTE* p = dib_pixel_ptr(pattern, int(std::labs(x) % w), int(std::labs(y) % h));
    if (!p) return;
    *b = p[0], *g = p[1], *r = p[2];
}

int fx_layer_area(const layer_bitmap* layer, const rgn* selection, RECT* out) {
    RECT bounds;
    layer_bitmap_bounds(&bounds, layer);
    return rect_clip_region(nullptr, &bounds, out, selection);
}
