// Text on a layer: each pass renders the text white on black through the platform's fonts, turns
// that into a coverage mask and paints the layer through it.
#include "paint/text_layer.h"

#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/dib_text.h"
#include "image/rgn_border.h"
#include "paint/fx_layer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct text_pass {
    COLORREF colour;
    float opacity;
    const dib* pattern;
};

// The white-on-black rendering of the text (filled, or outlined with a pen of the width) as a
// 24-bit picture of w x h; null when the surface cannot be made.
dib* render_text_bitmap(HDC dc, HFONT font, const char* text, int outline_width, int w, int h) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (!bitmap) {
        DeleteDC(memory);
        return nullptr;
    }
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    const RECT all{0, 0, w, h};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, 0xFFFFFF);
    HGDIOBJ old_font = font ? SelectObject(memory, font) : nullptr;
    const int x = text_italic_overhang(memory);
    const int length = int(std::strlen(text));
    if (outline_width <= 0) {
        TextOutA(memory, x, 0, text, length);
    } else {
        HPEN pen = CreatePen(PS_SOLID, outline_width, 0xFFFFFF);
        HGDIOBJ old_pen = pen ? SelectObject(memory, pen) : nullptr;
        BeginPath(memory);
        TextOutA(memory, x, 0, text, length);
        EndPath(memory);
        StrokePath(memory);
        if (old_pen) SelectObject(memory, old_pen);
        if (pen) DeleteObject(pen);
    }
    if (old_font) SelectObject(memory, old_font);
    SelectObject(memory, old_bitmap);
    DeleteDC(memory);
    dib* picture = dib_from_hbitmap(bitmap);
    DeleteObject(bitmap);
    return picture;
}

// Softens the mask's edges: each set pixel is scaled by the share of set pixels among its
// neighbours (itself included) that lie in the mask. Judged on the mask as it was.
void smooth_mask(dib* mask) {
    const LONG w = dib_width(mask), h = dib_height(mask);
    std::vector<BYTE> set(size_t(w) * size_t(h));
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
            for (int c = 0; c < 3; ++c) p[c] = BYTE(p[c] * on / all);
        }
}

// One pass at (x, y); its rectangle on the layer is added to the dirty one.
void text_render_mask(HFONT font, const char* text, HDC dc, layer_bitmap* layer, LONG x, LONG y,
                      const text_options& options, const text_pass& pass, const rgn* selection, RECT* dirty) {
    const int w = text_width(text, dc, font), h = text_height(text, font, dc);
    if (w <= 0 || h <= 0 || !dib_size_allowed(w, h, 24)) return;
    dib* mask = render_text_bitmap(dc, font, text, std::clamp(options.outline_width, 0, TEXT_MAX_OUTLINE), w, h);
    if (!mask) return;
    if (options.mirror) mask = dib_mirror(mask);
    if (options.flip) mask = dib_flip(mask);
    if (options.smooth) smooth_mask(mask);
    BYTE r = GetRValue(pass.colour), g = GetGValue(pass.colour), b = GetBValue(pass.colour);
    for (LONG row = 0; row < h; ++row) {
        const float fade = options.fade ? 1.0f - float(row) / float(h) : 1.0f;
        const LONG ly = y + row;
        if (ly < 0 || ly >= layer->height) continue;
        for (LONG column = 0; column < w; ++column) {
            const LONG lx = x + column;
            if (lx < 0 || lx >= layer->width) continue;
            const BYTE m = dib_pixel_ptr(mask, column, row)[0];
            if (m == 0) continue;
            if (pass.pattern) fx_pattern_pixel(pass.pattern, lx, ly, &r, &g, &b);
            layer_bitmap_paint_pixel_masked(layer, lx, ly, r, g, b, opacity_of(m) * pass.opacity * fade, true,
                                            selection);
        }
    }
    dib_free(mask);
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
