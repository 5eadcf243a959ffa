/*
 * Draws text by letting GDI render it white on black into a bitmap and using the brightness as
 * coverage for blending a colour or texture into a 24-bit picture. text_width and text_height
 * measure first and set the size of that bitmap, so the room they allow for italics must agree
 * with where render_coverage starts the text. dib_render_text then writes pixels directly in the
 * plain case, or goes pixel by pixel through the selection, texture and fade. The shadowed and
 * boxed calls are built on top of it.
 */
#include "image/drawing/dib_text.h"

#include "image/dib_gdi.h"
#include "image/dib_geometry.h"
#include "image/regions/rgn_border.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float full_opacity_tolerance = 0.01f;

// Selects a font on a DC for the length of a scope (nothing for a null font).
struct font_selection {
    HDC dc;
    HGDIOBJ previous = nullptr;
    // The destructor puts the old font back, as GDI should not be left holding a font its owner
    // may delete. If the selection fails, `previous` stays null and nothing is restored.
    font_selection(HDC d, HFONT font) : dc(d) {
        if (font) previous = SelectObject(dc, font);
    }
    ~font_selection() {
        if (previous) SelectObject(dc, previous);
    }
    // A copy would restore the old font a second time, perhaps after another one was selected.
    font_selection(const font_selection&) = delete;
    font_selection& operator=(const font_selection&) = delete;
};

// Any failure gives a zero size, which dib_render_text takes as nothing to draw.
SIZE extent(const char* text, HDC dc) {
    SIZE size{0, 0};
    if (!text || !dc || !GetTextExtentPointA(dc, text, int(std::strlen(text)), &size)) return SIZE{0, 0};
    return size;
}

// The white-on-black rendering of the text as a 24-bit picture of w x h; null on failure.
dib* render_coverage(HDC dc, const char* text, HFONT font, int outline_width, int w, int h) {
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) return nullptr;
    // Made to match `dc`, not `memory`: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the grey levels of smoothed edges.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (!bitmap) {
        DeleteDC(memory);
        return nullptr;
    }
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    const RECT all{0, 0, w, h};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // With an opaque background GDI would fill the box behind the letters, which would then count
    // as coverage.
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, 0xFFFFFF);
    {
        // The inner scope puts the old font back before the DC is deleted.
        font_selection selected(memory, font);
        // Italic text starts further right so that a slant to the left is not cut off; text_width
        // includes this shift.
        const int x = text_italic_overhang(memory);
        const int length = int(std::strlen(text));
        if (outline_width <= 0) {
            TextOutA(memory, x, 0, text, length);
        } else {
            HPEN pen = CreatePen(PS_SOLID, outline_width, 0xFFFFFF);
            HGDIOBJ old_pen = pen ? SelectObject(memory, pen) : nullptr;
            // Between BeginPath and EndPath the text is recorded as outlines and not painted;
            // StrokePath then draws them with the selected pen.
            BeginPath(memory);
            TextOutA(memory, x, 0, text, length);
            EndPath(memory);
            StrokePath(memory); // only the outlines: the letters stay hollow
            if (old_pen) SelectObject(memory, old_pen);
            if (pen) DeleteObject(pen);
        }
    }
    // The bitmap must leave the DC before it is read and deleted, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, old_bitmap);
    DeleteDC(memory);
    dib* coverage = dib_from_hbitmap(bitmap);
    DeleteObject(bitmap);
    return coverage;
}

} // namespace

// The size is the caller's and is not measured here, so text beyond it is cut off. The caller
// frees the result.
dib* dib_text_coverage(HDC dc, const char* text, HFONT font, int outline_width, int width, int height) {
    if (!dc || !text || width <= 0 || height <= 0 || width > DIB_MAX_SIDE || height > DIB_MAX_SIDE) return nullptr;
    return render_coverage(dc, text, font, outline_width, width, height);
}

// Reads the font selected in the DC at that moment, so the font must be selected first. A largest
// character width of 30 gives 5, an upright font 0.
int text_italic_overhang(HDC dc) {
    TEXTMETRICA tm{};
    if (!dc || !GetTextMetricsA(dc, &tm) || !tm.tmItalic) return 0;
    return tm.tmMaxCharWidth / 6;
}

int text_width(const char* text, HDC dc, HFONT font) {
    if (!dc) return 0;
    font_selection selected(dc, font);
    int width = extent(text, dc).cx;
    TEXTMETRICA tm{};
    // With a largest character width of 30 this adds 5 + 6 = 11: 5 for the shift made in
    // render_coverage and 6 for the slant past the last letter.
    if (GetTextMetricsA(dc, &tm) && tm.tmItalic) width += tm.tmMaxCharWidth / 6 + tm.tmMaxCharWidth / 5;
    return width;
}

int text_height(const char* text, HFONT font, HDC dc) {
    if (!dc) return 0;
    font_selection selected(dc, font);
    return extent(text, dc).cy;
}

void dib_render_text(LONG x, LONG y, const rgn* selection, dib* target, HDC dc, const char* text,
                     const dib_text_style& style) {
    if (!dib_is_24bit(target) || !text || !*text || !dc) return;
    const int w = text_width(text, dc, style.font), h = text_height(text, style.font, dc);
    if (w <= 0 || h <= 0 || w > DIB_MAX_SIDE || h > DIB_MAX_SIDE) return;
    dib* coverage = render_coverage(dc, text, style.font, style.outline_width, w, h);
    if (!coverage) return;
    // Mirroring and flipping change the coverage alone; the texture and the fade keep the
    // direction of the target.
    if (style.mirror) coverage = dib_mirror(coverage);
    if (style.flip) coverage = dib_flip(coverage);
    const dib* texture = dib_is_24bit(style.texture) ? style.texture : nullptr;
    const int64_t tw = dib_width(target), th = dib_height(target);
    // The sums are 64-bit, so a position near the end of the LONG range cannot wrap round and pass
    // as inside.
    const bool inside = x >= 0 && y >= 0 && int64_t(x) + w <= tw && int64_t(y) + h <= th;
    BYTE* cbits = dib_bits(coverage);
    // With the text wholly inside and no selection, texture or fade, no pixel needs a test of its
    // own, so the rows are written through plain pointers.
    if (inside && !selection && !texture && !style.fade) {
        const bool full = std::fabs(style.opacity - 1.0f) <= full_opacity_tolerance;
        BYTE* tbits = dib_bits(target);
        for (int r = 0; r < h; ++r) {
            const BYTE* c = dib_pixel_ptr_in(coverage, cbits, 0, r);
            BYTE* p = dib_pixel_ptr_in(target, tbits, x, y + r);
            for (int j = 0; j < w; ++j, c += 3, p += 3) {
                const BYTE level = c[0];
                if (level == 0) continue;
                if (full && level == 255) {
                    // A COLORREF has red in its lowest byte while the pixel starts with blue,
                    // hence the falling shifts.
                    p[0] = BYTE(style.colour >> 16);
                    p[1] = BYTE(style.colour >> 8);
                    p[2] = BYTE(style.colour);
                } else {
                    pixel_blend_colour(style.colour, p, full ? opacity_of(level) : opacity_of(level) * style.opacity);
                }
            }
        }
    } else {
        for (int r = 0; r < h; ++r) {
            // Full strength in the top row, falling evenly: of 20 rows, row 10 gets 0.5 and the
            // last 0.05.
            const float fade = style.fade ? 1.0f - float(r) / float(h) : 1.0f;
            const BYTE* c = dib_pixel_ptr_in(coverage, cbits, 0, r);
            const LONG ty = LONG(y + r);
            for (int j = 0; j < w; ++j, c += 3) {
                if (c[0] == 0) continue; // nothing to blend
                const LONG tx = LONG(x + j);
                DWORD cell = 0;
                // Pixels the selection turns down are dropped before the texture is read.
                if (!rgn_get_cell(selection, tx, ty, &cell)) continue;
                COLORREF colour = style.colour;
                if (texture) {
                    // The texture repeats from the origin of the target, not of the text, so
                    // neighbouring texts share one pattern. The absolute value keeps the index
                    // from going negative: column -3 reads column 3. It is taken in 64 bits
                    // because the lowest LONG has no positive counterpart.
                    const int u = int(std::llabs(int64_t(tx)) % dib_width(texture));
                    const int v = int(std::llabs(int64_t(ty)) % dib_height(texture));
                    colour = dib_get_pixel(texture, u, v);
                }
                rgn_splat_cell(target, tx, ty, colour, opacity_of(c[0]) * style.opacity * fade, false, selection, cell,
                               true);
            }
        }
    }
    dib_free(coverage);
}

void dib_render_text_shadowed(LONG x, LONG y, const rgn* selection, dib* target, HDC dc, const char* text,
                              const dib_text_style& style, COLORREF shadow_colour, int shadow_offset) {
    if (shadow_offset != 0) {
        dib_text_style shadow = style;
        shadow.colour = shadow_colour;
        shadow.texture = nullptr;
        // The shadow has a quarter of the text's strength, 0.2 for 0.8, and is drawn first so that
        // the text lies over it. Font, outline, mirroring and fade stay the same.
        shadow.opacity = style.opacity / 4;
        dib_render_text(x + shadow_offset, y + shadow_offset, selection, target, dc, text, shadow);
    }
    dib_render_text(x, y, selection, target, dc, text, style);
}

void dib_draw_text_box(HDC dc, HFONT font, dib* target, const char* text, const RECT& rect, bool centre,
                       COLORREF colour, float opacity, COLORREF shadow_colour, int shadow_offset, int outline_width) {
    if (!dib_is_24bit(target) || !text || !*text || !dc) return;
    LONG x = rect.left, y = rect.top;
    if (centre) {
        const int w = text_width(text, dc, font), h = text_height(text, font, dc);
        const LONG rw = rect.right - rect.left, rh = rect.bottom - rect.top;
        // The shadow counts towards the centred size only if it fits. In a box 100 wide, text of
        // 60 with offset 4 starts at (100 - 4 - 60) / 2 = 18, leaving 18 on both sides of text and
        // shadow. Text wider than the box starts left of it and is not cut to it.
        const LONG ox = rw < w + shadow_offset ? 0 : shadow_offset;
        const LONG oy = rh < h + shadow_offset ? 0 : shadow_offset;
        x = rect.left + (rw - ox - w) / 2;
        y = rect.top + (rh - oy - h) / 2;
    }
    const dib_text_style style{font, colour, nullptr, opacity, outline_width, false, false, false};
    dib_render_text_shadowed(x, y, nullptr, target, dc, text, style, shadow_colour, shadow_offset);
}
