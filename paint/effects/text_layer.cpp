// Text on a layer: each pass renders the text white on black through the platform's fonts, turns
// that into a coverage mask and paints the layer through it.
#include "paint/effects/text_layer.h"

#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/drawing/dib_text.h"
#include "image/regions/rgn_border.h"
#include "paint/effects/fx_layer.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <vector>

namespace {

// Draws text by building a coverage mask the size of the text and painting the layer through it
// pixel by pixel. The entry point runs this once for an optional shadow and once for the text
// itself; both passes share the outline, mirror, flip, smooth and fade options, and differ in what
// this record holds and in position. Each pass adds its clipped rectangle to one local area, which
// becomes the caller's dirty rectangle at the end.
struct text_pass {
    COLORREF colour;
    float opacity;
    const dib* pattern;
};

// Softens the mask's edges: each set pixel is scaled by the share of set pixels among its
// neighbours (itself included) that lie in the mask. Judged on the mask as it was.
void smooth_mask(dib* mask) {
    const LONG w = dib_width(mask), h = dib_height(mask);
    std::vector<BYTE> set(size_t(w) * size_t(h));
    // A snapshot of which pixels are set, so that the result does not depend on the order of the
    // walk.
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) set[size_t(y) * size_t(w) + size_t(x)] = dib_pixel_ptr(mask, x, y)[0] != 0;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            if (!set[size_t(y) * size_t(w) + size_t(x)]) continue;
            int all = 0, on = 0;
            for (LONG j = std::max(y - 1, LONG(0)); j <= std::min(y + 1, h - 1); ++j)
                for (LONG i = std::max(x - 1, LONG(0)); i <= std::min(x + 1, w - 1); ++i) {
                    ++all;
                    on += set[size_t(j) * size_t(w) + size_t(i)];
                }
            if (on == all) continue;
            BYTE* p = dib_pixel_ptr(mask, x, y);
            // On a straight edge 6 of 9 neighbours are set, so 255 becomes 170; at an outer corner
            // 4 of 9 leave 113.
            for (int c = 0; c < 3; ++c) p[c] = BYTE(p[c] * on / all);
        }
}

// One pass at (x, y); its rectangle on the layer is added to the dirty one.
void text_render_mask(HFONT font, const char* text, HDC dc, layer_bitmap* layer, LONG x, LONG y,
                      const text_options& options, const text_pass& pass, const rgn* selection, RECT* dirty) {
    const int w = text_width(text, dc, font), h = text_height(text, font, dc);
    // Text without extent, or too large for a bitmap, ends the pass before a mask is made and adds
    // nothing to the dirty area.
    if (w <= 0 || h <= 0 || !dib_size_allowed(w, h, 24)) return;
    dib* mask = dib_text_coverage(dc, text, font, std::clamp(options.outline_width, 0, TEXT_MAX_OUTLINE), w, h);
    if (!mask) return;
    if (options.mirror) mask = dib_mirror(mask);
    if (options.flip) mask = dib_flip(mask);
    if (options.smooth) smooth_mask(mask);
    BYTE r = GetRValue(pass.colour), g = GetGValue(pass.colour), b = GetBValue(pass.colour);
    for (LONG row = 0; row < h; ++row) {
        // Fades from the top row down: with 20 rows, row 0 keeps the full opacity, row 10 half and
        // row 19 a twentieth. Flipping comes earlier, so the fade runs downwards on flipped text
        // too.
        const float fade = options.fade ? 1.0f - float(row) / float(h) : 1.0f;
        const LONG ly = y + row;
        // The mask is clipped here row by row and column by column, so text hanging over an edge
        // still paints its visible part, with the fade unchanged.
        if (ly < 0 || ly >= layer->height) continue;
        for (LONG column = 0; column < w; ++column) {
            const LONG lx = x + column;
            if (lx < 0 || lx >= layer->width) continue;
            const BYTE m = dib_pixel_ptr(mask, column, row)[0];
            if (m == 0) continue;
            // Tiled by layer position, not text position, so moving the text shows another part of
            // the pattern.
            if (pass.pattern) fx_pattern_pixel(pass.pattern, lx, ly, &r, &g, &b);
            layer_bitmap_paint_pixel_masked(layer, lx, ly, r, g, b, opacity_of(m) * pass.opacity * fade, true,
                                            selection);
        }
    }
    dib_free(mask);
    // The sums use 64 bits so that a position near the top of the range cannot overflow. The
    // rectangle covers the whole text box on the layer, whatever the selection let through.
    RECT area{std::max(x, LONG(0)), std::max(y, LONG(0)), LONG(std::min<int64_t>(int64_t(x) + w, layer->width)),
              LONG(std::min<int64_t>(int64_t(y) + h, layer->height))};
    if (area.left < area.right && area.top < area.bottom) rect_union_into(dirty, &area);
}

} // namespace

void text_apply(HFONT font, const char* text, HDC dc, layer_bitmap* layer, LONG x, LONG y, const text_options& options,
                const rgn* selection, RECT* dirty) {
    RECT area{0, 0, 0, 0};
    if (dirty) *dirty = area;
    if (!layer || !text || !*text) return;
    if (options.pattern && !dib_is_24bit(options.pattern)) return;
    const int offset = std::clamp(options.shadow_offset, -TEXT_MAX_SHADOW_OFFSET, TEXT_MAX_SHADOW_OFFSET);
    // The shadow goes first so that the text covers it, at a quarter of the opacity (0.8 becomes
    // 0.2) and without the pattern. A negative offset puts it up and to the left; 0 means no
    // shadow.
    if (offset != 0)
        text_render_mask(font, text, dc, layer, x + offset, y + offset, options,
                         text_pass{options.shadow_colour, options.opacity / 4, nullptr}, selection, &area);
    text_render_mask(font, text, dc, layer, x, y, options, text_pass{options.colour, options.opacity, options.pattern},
                     selection, &area);
    if (dirty && !rect_is_empty(&area)) {
        *dirty = area;
        layer_bitmap_clip_to_painted_box(dirty, layer, true);
    }
}
