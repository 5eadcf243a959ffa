/*
 * Draws into window pictures and bitmaps held in memory, following the GDI model. surface_of turns
 * a DC into a pixel surface, a clip and an origin; shapes and scaled blits then go through
 * for_each_pixel, while BitBlt runs its own loops. Surfaces hold colours as 0xRRGGBB, so COLORREF
 * values pass through rgb_of. Changes to a window collect in the DC's dirty rectangle and are
 * reported when EndPaint, ReleaseDC or DeleteDC calls present_dc, so a window DC must be given
 * back. g_dcs and g_objects record the live handles.
 */
#include "platform/win_gdi.h"

#include "platform/backend.h"
#include "platform/win_gdi_internal.h"
#include "platform/win_input.h"
#include "platform/win_internal.h"
#include "platform/win_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

// Device contexts over window pictures and bitmaps, and the pixel operations on them.

using namespace platform_gdi;
using namespace platform_internal;

namespace platform_gdi {
// Hooks that stay null until other code installs them, so their users here test them before
// calling.
void (*free_path)(platform_path* path) = nullptr;
HFONT (*default_font)() = nullptr;
}  // namespace platform_gdi

namespace {

constexpr int max_side = 32767;
constexpr size_t max_pixels = size_t(1) << 28;  // 1 GiB of 32-bit pixels

// Live handles by address. A handle can be looked up without reading the memory it points to, so
// one that has been freed is turned away instead of being dereferenced.
std::unordered_set<HDC> g_dcs;
std::unordered_set<HGDIOBJ> g_objects;

// GetStockObject indexes this array with the stock constant itself, so the order must match
// WHITE_BRUSH to NULL_BRUSH. The pens below are indexed from WHITE_PEN in the same way.
platform_brush g_stock_brushes[] = {
    [] { platform_brush b; b.colour = 0xFFFFFF; b.stock = true; return b; }(),
    [] { platform_brush b; b.colour = 0xC0C0C0; b.stock = true; return b; }(),
    [] { platform_brush b; b.colour = 0x808080; b.stock = true; return b; }(),
    [] { platform_brush b; b.colour = 0x404040; b.stock = true; return b; }(),
    [] { platform_brush b; b.colour = 0x000000; b.stock = true; return b; }(),
    [] { platform_brush b; b.hollow = true; b.stock = true; return b; }(),
};
platform_pen g_stock_pens[] = {
    [] { platform_pen p; p.colour = 0xFFFFFF; p.stock = true; return p; }(),
    [] { platform_pen p; p.colour = 0x000000; p.stock = true; return p; }(),
    [] { platform_pen p; p.hollow = true; p.stock = true; return p; }(),
};

bool is_stock(HGDIOBJ o) {
    for (auto& b : g_stock_brushes) {
        if (o == &b) return true;
    }
    for (auto& p : g_stock_pens) {
        if (o == &p) return true;
    }
    return false;
}

// Returns a zero-filled, registered bitmap, or null for a bad size, a depth other than 24 or 32,
// or lack of memory. The side limit also keeps the int arithmetic for the stride from overflowing.
HBITMAP new_bitmap(int width, int height, int bpp, bool top_down) {
    if (width <= 0 || height <= 0 || width > max_side || height > max_side) return nullptr;
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > max_pixels) return nullptr;
    if (bpp != 24 && bpp != 32) return nullptr;
    auto* b = new (std::nothrow) platform_bitmap;
    if (!b) return nullptr;
    b->width = width;
    b->height = height;
    b->bits_per_pixel = bpp;
    b->top_down = top_down;
    // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, which rounds up to 16
    // bytes.
    b->stride = ((width * bpp + 31) / 32) * 4;
    try {
        b->storage.assign(static_cast<size_t>(b->stride) * static_cast<size_t>(height), 0);
    } catch (...) {
        delete b;
        return nullptr;
    }
    // Points into storage, so storage must not be resized after this.
    b->row0 = b->storage.data();
    g_objects.insert(b);
    return b;
}

// Membership is tested first because dynamic_cast reads the object, which must still exist.
HBITMAP as_bitmap(HGDIOBJ o) { return g_objects.count(o) ? dynamic_cast<HBITMAP>(o) : nullptr; }

gdi_surface bitmap_surface(HBITMAP b) {
    gdi_surface s;
    s.width = b->width;
    s.height = b->height;
    s.bpp = b->bits_per_pixel;
    s.first = b->row(0);
    // A bottom-up bitmap keeps its top row last in memory. The negative stride makes a step down
    // the picture a step back in memory, so users of the surface can count rows from the top
    // either way.
    s.stride = b->top_down ? b->stride : -static_cast<ptrdiff_t>(b->stride);
    return s;
}

// A DIB given by its header, palette and pixels, read pixel by pixel.
struct dib_reader {
    int width = 0, height = 0, bpp = 0;
    bool top_down = false;
    size_t stride = 0;
    const uint8_t* bits = nullptr;
    uint32_t palette[256] = {};
    int palette_size = 0;
    uint32_t masks[3] = {0, 0, 0};
    int shifts[3] = {0, 0, 0};
    int widths[3] = {0, 0, 0};

    // Checks the header and prepares the palette or masks for get. On false the fields may be half
    // filled, so the reader must not be used.
    bool open(const BITMAPINFO* info, const void* pixels) {
        if (!info || !pixels) return false;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        // A negative height marks a top-down picture. The limits on both sides are checked before
        // the sign is removed and the stride computed.
        if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > max_side) return false;
        if (h.biHeight < -max_side || h.biHeight > max_side) return false;
        width = h.biWidth;
        top_down = h.biHeight < 0;
        height = top_down ? -h.biHeight : h.biHeight;
        bpp = h.biBitCount;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
        bits = static_cast<const uint8_t*>(pixels);
        const uint8_t* after = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        if (bpp <= 8) {
            if (h.biCompression != BI_RGB) return false;
            int full = 1 << bpp;
            // Zero means a full palette, and a count above the maximum is cut to it: 16 entries at
            // 4 bits. This keeps the loop inside palette.
            palette_size = (h.biClrUsed == 0 || h.biClrUsed > static_cast<DWORD>(full)) ? full : static_cast<int>(h.biClrUsed);
            for (int i = 0; i < palette_size; ++i) {
                const uint8_t* q = after + 4 * i;
                palette[i] = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
            }
        } else if (bpp == 16 || bpp == 32) {
            if (h.biCompression == BI_BITFIELDS) {
                // Headers of 52 bytes or more contain the masks at offset 40; with a shorter one
                // they follow the header.
                const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(info) + 40 : after;
                for (int i = 0; i < 3; ++i) std::memcpy(&masks[i], m + 4 * i, 4);
            } else if (h.biCompression == BI_RGB) {
                if (bpp == 16) {
                    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
                } else {
                    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
                }
            } else {
                return false;
            }
            for (int i = 0; i < 3; ++i) {
                // A zero mask has no lowest set bit, and __builtin_ctz is undefined for 0.
                if (masks[i] == 0) return false;
                // The 16-bit red mask 0x7C00 gives shift 10 and width 5.
                shifts[i] = __builtin_ctz(masks[i]);
                widths[i] = __builtin_popcount(masks[i] >> shifts[i]);
            }
        } else if (h.biCompression != BI_RGB) {
            return false;
        }
        return true;
    }

    // Row y counted from the top of the picture.
    const uint8_t* row(int y) const {
        int memory_row = top_down ? y : height - 1 - y;
        return bits + stride * static_cast<size_t>(memory_row);
    }

    // Scales a w-bit value to 8 bits with rounding, so full intensity stays full: for 5 bits, 31
    // gives 255 and 16 gives 132. Wider fields keep their top 8 bits.
    static uint32_t scale_field(uint32_t v, int w) {
        if (w >= 8) return v >> (w - 8);
        if (w == 0) return 0;
        return (v * 255 + ((1u << w) - 1) / 2) / ((1u << w) - 1);
    }

    // Returns 0xRRGGBB. x and y are not checked, so callers must stay within width and height. A
    // palette index beyond the entries read gives black.
    uint32_t get(int x, int y) const {
        const uint8_t* r = row(y);
        switch (bpp) {
        case 1: {
            // The leftmost pixel is the highest bit: x 10 is bit 5 of byte 1.
            int i = (r[x >> 3] >> (7 - (x & 7))) & 1;
            return i < palette_size ? palette[i] : 0;
        }
        case 4: {
            // Two pixels share a byte, the even x in the high half.
            int i = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
            return i < palette_size ? palette[i] : 0;
        }
        case 8: {
            int i = r[x];
            return i < palette_size ? palette[i] : 0;
        }
        case 24: {
            const uint8_t* p = r + 3 * x;
            return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        }
        default: {
            uint32_t v = 0;
            if (bpp == 16) {
                v = static_cast<uint32_t>(r[2 * x]) | (static_cast<uint32_t>(r[2 * x + 1]) << 8);
            } else {
                std::memcpy(&v, r + 4 * x, 4);
            }
            uint32_t out = 0;
            // The masks are in the order red, green, blue, so red ends up in the highest of the
            // three bytes.
            for (int i = 0; i < 3; ++i) out = (out << 8) | scale_field((v & masks[i]) >> shifts[i], widths[i]);
            return out;
        }
        }
    }
};

uint32_t apply_rop(uint32_t dst, uint32_t src, DWORD rop) {
    switch (rop) {
    case SRCPAINT:
        return dst | src;
    case SRCAND:
        return dst & src;
    case SRCINVERT:
        return dst ^ src;
    case NOTSRCCOPY:
        // The mask keeps the inversion out of the unused top byte.
        return ~src & 0xFFFFFF;
    default:
        // Codes not listed above act as a plain copy.
        return src;
    }
}

// Reports the area drawn since the last call. dirty is in DC coordinates and the picture belongs
// to the top-level window, so the rectangle is shifted by the origin first. Memory DCs, untouched
// DCs and destroyed windows report nothing.
void present_dc(HDC dc) {
    if (!dc->window || IsRectEmpty(&dc->dirty) || !is_live(dc->window)) return;
    HWND top = top_level_of(dc->window);
    RECT r = dc->dirty;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    picture_changed(top, r);
    // Cleared so that the same area is not reported twice.
    dc->dirty = RECT{0, 0, 0, 0};
}

HDC new_dc() {
    auto* dc = new platform_dc;
    dc->brush = &g_stock_brushes[WHITE_BRUSH];
    dc->pen = &g_stock_pens[BLACK_PEN - WHITE_PEN];
    g_dcs.insert(dc);
    return dc;
}

HDC window_dc(HWND w, const RECT* clip) {
    if (!is_live(w)) return nullptr;
    HDC dc = new_dc();
    dc->window = w;
    dc->origin = picture_offset(w);
    RECT client;
    GetClientRect(w, &client);
    // The clip is in client coordinates. Drawing is confined to the client area, and for
    // BeginPaint also to the invalid part.
    dc->clip = client;
    if (clip) IntersectRect(&dc->clip, &dc->clip, clip);
    return dc;
}

void free_dc(HDC dc) {
    // Gives up the selection so that the bitmap can be selected elsewhere or deleted. It comes
    // before the deletion below because the selected bitmap may be the DC's own.
    if (dc->bitmap) dc->bitmap->selected--;
    if (dc->own_bitmap) {
        g_objects.erase(dc->own_bitmap);
        delete dc->own_bitmap;
    }
    if (dc->path && free_path) free_path(dc->path);
    g_dcs.erase(dc);
    delete dc;
}

// Walks the pixels of dst rect (DC coordinates) that the DC's clip allows.
template <typename F>
bool for_each_pixel(HDC dc, RECT rect, F&& f) {
    // Calls f with DC coordinates and the old colour, and stores what it returns if that differs.
    // The origin is added only for surface access, so callbacks need not know where the window
    // lies in the picture.
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dc, &s, &clip, &o)) return false;
    RECT r;
    // Being clipped away entirely counts as success; false means that the DC has no surface.
    if (!IntersectRect(&r, &rect, &clip)) return true;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            uint32_t v = s.get(x + o.x, y + o.y);
            uint32_t n = f(x, y, v);
            if (n != v) s.set(x + o.x, y + o.y, n);
        }
    }
    mark_dirty(dc, r);
    return true;
}

}  // namespace

namespace platform_gdi {

bool is_dc(HDC dc) { return dc && g_dcs.count(dc) != 0; }
bool is_object(HGDIOBJ o) { return o && (g_objects.count(o) != 0 || is_stock(o)); }

// Resolves a DC anew for each operation, because the window may have been destroyed or its picture
// resized since the last one. The returned clip lies within the surface, which lets callers write
// pixels without further checks.
bool surface_of(HDC dc, gdi_surface* surface, RECT* clip, POINT* origin) {
    if (!is_dc(dc)) return false;
    if (dc->window) {
        if (!is_live(dc->window)) return false;
        HWND top = top_level_of(dc->window);
        platform_picture& pic = top->picture;
        if (pic.width <= 0 || pic.height <= 0) return false;
        surface->first = reinterpret_cast<uint8_t*>(pic.pixels.data());
        surface->stride = static_cast<ptrdiff_t>(pic.width) * 4;
        surface->width = pic.width;
        surface->height = pic.height;
        surface->bpp = 32;
        *origin = dc->origin;
        // The picture's edges in DC coordinates: origin 10,20 in a 100 by 50 picture gives
        // -10,-20,90,30.
        RECT bounds{-dc->origin.x, -dc->origin.y, pic.width - dc->origin.x, pic.height - dc->origin.y};
        // An empty clip is still a usable surface, so the result is true whether or not the
        // rectangles meet.
        return IntersectRect(clip, &dc->clip, &bounds) || true;
    }
    HBITMAP b = dc->bitmap;
    if (!b) return false;
    *surface = bitmap_surface(b);
    *origin = POINT{0, 0};
    RECT bounds{0, 0, b->width, b->height};
    // The clip of a memory DC counts only after IntersectClipRect has set it; until then the whole
    // bitmap is open.
    if (!dc->clipped) {
        *clip = bounds;
    } else {
        IntersectRect(clip, &dc->clip, &bounds);
    }
    return true;
}

// Grows one bounding rectangle, so two distant changes also cover the space between them. Memory
// DCs have nothing to present and are skipped.
void mark_dirty(HDC dc, const RECT& rect) {
    if (!dc->window) return;
    UnionRect(&dc->dirty, &dc->dirty, &rect);
}

bool read_screen(const RECT& rect, std::vector<uint32_t>* pixels) {
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return false;
    pixels->assign(static_cast<size_t>(w) * h, 0);
    platform_backend* b = platform_current_backend();
    return b && b->read_screen(rect, pixels->data());
}

}  // namespace platform_gdi

// Window DCs.

HDC BeginPaint(HWND w, PAINTSTRUCT* paint) {
    if (!is_live(w) || !paint) return nullptr;
    RECT area{0, 0, 0, 0};
    bool erase = w->erase;
    if (w->invalid) area = w->invalid_rect;
    // Cleared before WM_ERASEBKGND is sent, so that an invalidation made by that handler or during
    // painting is kept for the next paint.
    w->invalid = false;
    w->erase = false;
    // With nothing invalid the area is empty, and the clip then suppresses all drawing through
    // this DC.
    HDC dc = window_dc(w, &area);
    if (erase) {
        // A zero reply means that the handler did not erase, and fErase passes that task on to the
        // caller.
        paint->fErase = SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    } else {
        paint->fErase = FALSE;
    }
    paint->hdc = dc;
    paint->rcPaint = area;
    paint->fRestore = FALSE;
    paint->fIncUpdate = FALSE;
    return dc;
}

BOOL EndPaint(HWND w, const PAINTSTRUCT* paint) {
    if (!paint || !is_dc(paint->hdc)) return FALSE;
    HDC dc = paint->hdc;
    present_dc(dc);
    // Child windows share the top-level picture and are not cut out of the parent's clip, so the
    // parent may have painted over them and they must paint again.
    if (is_live(w) && !IsRectEmpty(&paint->rcPaint)) invalidate_children_under(w, paint->rcPaint);
    free_dc(dc);
    return TRUE;
}

HDC GetDC(HWND w) {
    if (!w) {
        // A screen DC has neither window nor bitmap, so surface_of refuses it and drawing fails;
        // as a blit source it is read through the backend.
        HDC dc = new_dc();
        dc->screen = true;
        return dc;
    }
    return window_dc(w, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
    if (!is_dc(dc)) return 0;
    present_dc(dc);
    free_dc(dc);
    return 1;
}

// Memory DCs and bitmaps.

HDC CreateCompatibleDC(HDC) {
    HDC dc = new_dc();
    // A new memory DC starts with its own one-pixel bitmap, which is what SelectObject returns the
    // first time and what free_dc deletes. If it cannot be created, the DC has no surface until a
    // bitmap is selected.
    dc->own_bitmap = new_bitmap(1, 1, 32, true);
    dc->bitmap = dc->own_bitmap;
    if (dc->bitmap) dc->bitmap->selected++;
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (!is_dc(dc)) return FALSE;
    present_dc(dc);
    free_dc(dc);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return new_bitmap(width, height, 32, true); }

HBITMAP CreateBitmap(int width, int height, UINT, UINT bits_per_pixel, const void* bits) {
    HBITMAP b = new_bitmap(width, height, 32, true);
    if (b && bits && (bits_per_pixel == 32 || bits_per_pixel == 24)) {
        // Rows in this call are padded to 16 bits, not 32: 3 pixels at 24 bits take 10 bytes.
        int src_stride = ((width * static_cast<int>(bits_per_pixel) + 15) / 16) * 2;
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        gdi_surface s = bitmap_surface(b);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = src + static_cast<size_t>(y) * src_stride + x * (bits_per_pixel / 8);
                s.set(x, y, (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0]);
            }
        }
    }
    return b;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    // Cleared first so that the caller sees null on each failure path below.
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression != BI_RGB || h.biHeight == 0) return nullptr;
    bool top_down = h.biHeight < 0;
    int height = top_down ? -h.biHeight : h.biHeight;
    HBITMAP b = new_bitmap(h.biWidth, height, h.biBitCount, top_down);
    if (b) b->dib_section = true;
    // The caller writes straight into the bitmap's storage, so the pointer is valid only until the
    // bitmap is deleted. For a bottom-up section the first bytes are the bottom row.
    if (b && bits) *bits = b->storage.data();
    return b;
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP b = new_bitmap(header->biWidth, height, 32, true);
    if (!b || !(init & CBM_INIT)) return b;
    dib_reader r;
    // If the pixels cannot be read, the bitmap is still returned, filled with zeros.
    if (!r.open(info, bits)) return b;
    gdi_surface s = bitmap_surface(b);
    // The size comes from header and the pixels from info. The two may differ, so only the common
    // part is copied.
    int w = std::min(r.width, b->width), hh = std::min(r.height, b->height);
    for (int y = 0; y < hh; ++y) {
        for (int x = 0; x < w; ++x) s.set(x, y, r.get(x, y));
    }
    return b;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT) {
    HBITMAP b = as_bitmap(bitmap);
    if (!b || !info) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without a buffer this is a query: it describes the bitmap as uncompressed 32-bit data so
    // that the caller can allocate biSizeImage bytes and call again.
    if (!bits) {
        h.biSize = 40;
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b->width) * 4 * b->height;
        return b->height;
    }
    int bpp = h.biBitCount;
    if ((bpp != 24 && bpp != 32) || h.biWidth <= 0 || h.biHeight == 0) return 0;
    bool top_down = h.biHeight < 0;
    int target_height = top_down ? -h.biHeight : h.biHeight;
    size_t stride = ((static_cast<size_t>(h.biWidth) * bpp + 31) / 32) * 4;
    gdi_surface s = bitmap_surface(b);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int target_row = static_cast<int>(start + i);  // memory row of the target
        if (target_row >= target_height) break;
        // The picture row (from the top) this memory row holds.
        int picture_row = top_down ? target_row : target_height - 1 - target_row;
        // The target may be taller than the bitmap; rows with no picture behind them are left
        // unwritten and not counted.
        if (picture_row < 0 || picture_row >= b->height) continue;
        // The buffer starts at scan line start, so the offset uses i and not target_row.
        uint8_t* out = static_cast<uint8_t*>(bits) + stride * static_cast<size_t>(i);
        // Clears the padding and the columns to the right of a narrower bitmap.
        std::memset(out, 0, stride);
        int w = std::min<int>(h.biWidth, b->width);
        for (int x = 0; x < w; ++x) {
            uint32_t v = s.get(x, picture_row);
            uint8_t* p = out + x * (bpp / 8);
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
        }
        ++copied;
    }
    return copied;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    HBITMAP b = as_bitmap(bitmap);
    dib_reader r;
    if (!b || !r.open(info, bits)) return 0;
    gdi_surface s = bitmap_surface(b);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int memory_row = static_cast<int>(start + i);
        if (memory_row >= r.height) break;
        int picture_row = r.top_down ? memory_row : r.height - 1 - memory_row;
        if (picture_row >= b->height) continue;
        for (int x = 0; x < std::min(r.width, b->width); ++x) s.set(x, picture_row, r.get(x, picture_row));
        ++copied;
    }
    return copied;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    if (auto* f = dynamic_cast<HFONT>(object); f && is_object(object)) return GetFontObject(f, size, out);
    if (HBITMAP b = as_bitmap(object)) {
        // A null buffer asks for the size needed.
        if (!out) return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{0, b->width, b->height, b->stride, 1, static_cast<WORD>(b->bits_per_pixel),
                  b->dib_section ? b->storage.data() : nullptr};
        std::memcpy(out, &bm, sizeof bm);
        return static_cast<int>(sizeof(BITMAP));
    }
    return 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!is_dc(dc) || !is_object(object)) return nullptr;
    if (auto* b = dynamic_cast<HBITMAP>(object)) {
        // Bitmaps go into memory DCs only; a window DC draws into the window's picture.
        if (dc->window || dc->screen) return nullptr;
        if (b->selected > 0 && dc->bitmap != b) return nullptr;  // one DC at a time
        HBITMAP old = dc->bitmap;
        // The old count drops before the new one rises, so selecting the same bitmap again leaves
        // its count unchanged.
        if (old) old->selected--;
        dc->bitmap = b;
        b->selected++;
        // The clip was measured against the previous bitmap, so the new one starts unclipped.
        dc->clip = RECT{0, 0, 0, 0};
        dc->clipped = false;
        return old;
    }
    if (auto* br = dynamic_cast<HBRUSH>(object)) {
        HBRUSH old = dc->brush;
        dc->brush = br;
        return old;
    }
    if (auto* p = dynamic_cast<HPEN>(object)) {
        HPEN old = dc->pen;
        dc->pen = p;
        return old;
    }
    if (auto* f = dynamic_cast<HFONT>(object)) {
        HFONT old = dc->font;
        dc->font = f;
        // A null font stands for the default one. Returning the default as a handle lets the
        // caller select it back later.
        if (!old && default_font) old = default_font();
        return old;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Deleting a stock object succeeds without doing anything, and null fails.
    if (!object || is_stock(object)) return object ? TRUE : FALSE;
    if (!g_objects.count(object)) return FALSE;
    // A bitmap selected into a DC is refused, since that DC still draws into its memory. The
    // caller must select another one first.
    if (HBITMAP b = as_bitmap(object); b && b->selected > 0) return FALSE;
    // Unlike bitmaps, brushes, pens and fonts may be deleted while in use. The DCs holding them
    // fall back to the defaults, so none keeps a pointer to freed memory.
    for (HDC dc : g_dcs) {
        if (dc->brush == object) dc->brush = &g_stock_brushes[WHITE_BRUSH];
        if (dc->pen == object) dc->pen = &g_stock_pens[BLACK_PEN - WHITE_PEN];
        if (static_cast<HGDIOBJ>(dc->font) == object) dc->font = nullptr;
    }
    g_objects.erase(object);
    delete object;
    return TRUE;
}

namespace platform_gdi {
// Registers an object made in other code so that SelectObject and DeleteObject accept it.
// DeleteObject ends its life with delete, so it must come from new.
void track_object(HGDIOBJ object) { g_objects.insert(object); }
}  // namespace platform_gdi

HGDIOBJ GetStockObject(int index) {
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return &g_stock_brushes[index];
    if (index >= WHITE_PEN && index <= NULL_PEN) return &g_stock_pens[index - WHITE_PEN];
    if ((index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) && default_font) return default_font();
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!is_dc(dc)) return nullptr;
    switch (type) {
    case 1:
        return dc->pen;
    case 2:
        return dc->brush;
    case 6:
        return dc->font;
    case 7:
        return dc->bitmap;
    default:
        return nullptr;
    }
}

int GetDeviceCaps(HDC dc, int index) {
    if (!is_dc(dc)) return 0;
    switch (index) {
    case HORZRES:
    case VERTRES: {
        gdi_surface s;
        RECT clip;
        POINT o;
        // A screen DC, or one without a surface, reports the screen size; a window DC reports its
        // client area and a memory DC its bitmap.
        if (dc->screen || !surface_of(dc, &s, &clip, &o)) {
            return GetSystemMetrics(index == HORZRES ? 0 : 1);
        }
        if (dc->window) {
            RECT client;
            GetClientRect(dc->window, &client);
            return index == HORZRES ? client.right : client.bottom;
        }
        return index == HORZRES ? s.width : s.height;
    }
    case BITSPIXEL:
        return platform_current_backend() ? platform_current_backend()->screen_depth() : 24;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* b = new platform_brush;
    b->colour = colour & 0xFFFFFF;
    g_objects.insert(b);
    return b;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    auto* p = new platform_pen;
    p->colour = colour & 0xFFFFFF;
    // A width of 0 would make the dot in LineTo empty, so the thinnest pen is one pixel.
    p->width = std::max(width, 1);
    p->hollow = style == PS_NULL;
    g_objects.insert(p);
    return p;
}

DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
        return 0xFFFFFF;
    case COLOR_WINDOWTEXT:
        return 0x000000;
    case COLOR_HIGHLIGHT:
        return 0xD77800;  // 0x00BBGGRR: a blue
    case COLOR_HIGHLIGHTTEXT:
        return 0xFFFFFF;
    case COLOR_BTNFACE:
        return 0xF0F0F0;
    default:
        return 0xC0C0C0;
    }
}

HBRUSH GetSysColorBrush(int index) {
    static platform_brush brushes[32];
    if (index < 0 || index >= 32) return nullptr;
    brushes[index].colour = GetSysColor(index);
    brushes[index].stock = true;
    return &brushes[index];
}

// Blits.

namespace {

// Reads a source pixel of a DC (DC coordinates); false when outside what it holds.
struct source_reader {
    gdi_surface surface;
    POINT origin{0, 0};
    RECT bounds{0, 0, 0, 0};  // DC coordinates
    std::vector<uint32_t> screen;
    bool ok = false;

    bool open(HDC dc, const RECT& want) {
        if (!is_dc(dc)) return false;
        if (dc->screen) {
            if (!read_screen(want, &screen)) return false;
            // The surface points into screen, so that vector must live unchanged as long as the
            // reader is used.
            surface.first = reinterpret_cast<uint8_t*>(screen.data());
            surface.width = want.right - want.left;
            surface.height = want.bottom - want.top;
            surface.stride = static_cast<ptrdiff_t>(surface.width) * 4;
            surface.bpp = 32;
            // Maps screen coordinates to the copied part: with want.left 100, x 100 is column 0.
            origin = POINT{-want.left, -want.top};
            bounds = want;
            return ok = true;
        }
        RECT clip;
        if (!surface_of(dc, &surface, &clip, &origin)) return false;
        bounds = RECT{-origin.x, -origin.y, surface.width - origin.x, surface.height - origin.y};
        if (dc->window) {
            RECT client;
            GetClientRect(dc->window, &client);
            // A window's surface is the whole top-level picture, so reading stops at the client
            // area and does not pick up neighbouring windows.
            IntersectRect(&bounds, &bounds, &client);
        }
        return ok = true;
    }
    bool get(int x, int y, uint32_t* v) const {
        if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom) return false;
        *v = surface.get(x + origin.x, y + origin.y);
        return true;
    }
};

}  // namespace

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop) {
    if (!is_dc(dst)) return FALSE;
    // These operations take no source, so src may be null here.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY) {
        return PatBlt(dst, x, y, width, height, rop);
    }
    if (width == 0 || height == 0 || src_width == 0 || src_height == 0) return FALSE;
    source_reader reader;
    RECT want{std::min(src_x, src_x + src_width), std::min(src_y, src_y + src_height), std::max(src_x, src_x + src_width),
              std::max(src_y, src_y + src_height)};
    if (!reader.open(src, want)) return FALSE;
    RECT target{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    int aw = std::abs(width), ah = std::abs(height);
    // A negative size mirrors that axis. If source and destination are both negative, the two
    // mirrorings cancel out.
    bool flip_x = (width < 0) != (src_width < 0), flip_y = (height < 0) != (src_height < 0);
    int sw = std::abs(src_width), sh = std::abs(src_height);
    int sx0 = std::min(src_x, src_x + src_width), sy0 = std::min(src_y, src_y + src_height);
    for_each_pixel(dst, target, [&](int px, int py, uint32_t v) -> uint32_t {
        int dx = px - target.left, dy = py - target.top;
        if (flip_x) dx = aw - 1 - dx;
        if (flip_y) dy = ah - 1 - dy;
        // Nearest-pixel scaling: 2 source pixels over 4 give 0, 0, 1, 1. The product is computed
        // in 64 bits because two large int values could overflow.
        int sx = sx0 + static_cast<int>(static_cast<int64_t>(dx) * sw / aw);
        int sy = sy0 + static_cast<int>(static_cast<int64_t>(dy) * sh / ah);
        uint32_t s;
        // Where the source holds no pixel the destination keeps its colour.
        if (!reader.get(sx, sy, &s)) return v;
        return apply_rop(v, s, rop);
    });
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT || rop == PATCOPY) {
        return PatBlt(dst, x, y, width, height, rop);
    }
    if (!is_dc(dst) || !is_dc(src) || width <= 0 || height <= 0) return FALSE;
    // Same-size copies go row by row; the source is read first when both DCs share pixels.
    source_reader reader;
    RECT want{src_x, src_y, src_x + width, src_y + height};
    if (!reader.open(src, want)) return FALSE;
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dst, &s, &clip, &o)) return FALSE;
    RECT target{x, y, x + width, y + height}, r;
    if (!IntersectRect(&r, &target, &clip)) return TRUE;
    std::vector<uint32_t> row(static_cast<size_t>(r.right - r.left));
    std::vector<uint8_t> have(row.size());
    // The same first row means the same pixels, as when a window scrolls its own content or two
    // DCs share a top-level window. Without the copy, a move to the right would read pixels that
    // it had just overwritten.
    bool overlapping = reader.surface.first == s.first;
    std::vector<uint32_t> copy;
    if (overlapping) {
        copy.resize(row.size() * static_cast<size_t>(r.bottom - r.top));
        std::vector<uint8_t> copy_have(copy.size());
        for (int py = r.top; py < r.bottom; ++py) {
            for (int px = r.left; px < r.right; ++px) {
                // Index into the copy, which covers just the clipped rectangle r, row after row.
                size_t i = static_cast<size_t>(py - r.top) * row.size() + (px - r.left);
                uint32_t v = 0;
                copy_have[i] = reader.get(px - x + src_x, py - y + src_y, &v);
                // The top bit marks a position that the source does not hold; the loop below skips
                // it.
                copy[i] = copy_have[i] ? v : 0x80000000u;
            }
        }
    }
    for (int py = r.top; py < r.bottom; ++py) {
        for (int px = r.left; px < r.right; ++px) {
            uint32_t sv;
            bool ok;
            if (overlapping) {
                sv = copy[static_cast<size_t>(py - r.top) * row.size() + (px - r.left)];
                ok = !(sv & 0x80000000u);
            } else {
                ok = reader.get(px - x + src_x, py - y + src_y, &sv);
            }
            if (!ok) continue;
            uint32_t dv = s.get(px + o.x, py + o.y);
            s.set(px + o.x, py + o.y, apply_rop(dv, sv, rop));
        }
    }
    mark_dirty(dst, r);
    return TRUE;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width, int src_height,
                  const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
    dib_reader r;
    if (!is_dc(dc) || !r.open(info, bits) || width == 0 || height == 0 || src_width == 0 || src_height == 0) return 0;
    int sw = std::abs(src_width), sh = std::abs(src_height);
    int sx0 = std::min(src_x, src_x + src_width);
    // In a bottom-up DIB src_y counts from the bottom row: with height 100, src_y 10 and 20 rows,
    // top_row becomes 70.
    int sy_low = std::min(src_y, src_y + src_height);
    // Top row of the source rectangle, counted from the picture's top.
    int top_row = r.top_down ? sy_low : r.height - sy_low - sh;
    RECT target{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    int aw = std::abs(width), ah = std::abs(height);
    bool flip_x = (width < 0) != (src_width < 0), flip_y = (height < 0) != (src_height < 0);
    for_each_pixel(dc, target, [&](int px, int py, uint32_t v) -> uint32_t {
        int dx = px - target.left, dy = py - target.top;
        if (flip_x) dx = aw - 1 - dx;
        if (flip_y) dy = ah - 1 - dy;
        int sx = sx0 + static_cast<int>(static_cast<int64_t>(dx) * sw / aw);
        int sy = top_row + static_cast<int>(static_cast<int64_t>(dy) * sh / ah);
        // get does no range check, so positions outside the picture are stopped here and leave the
        // destination as it is.
        if (sx < 0 || sy < 0 || sx >= r.width || sy >= r.height) return v;
        return apply_rop(v, r.get(sx, sy), rop);
    });
    // The full destination height, even if clipping hid part of it.
    return ah;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y, UINT, UINT, const void* bits,
                      const BITMAPINFO* info, UINT usage) {
    // The same size on both sides makes the scaling one to one.
    return StretchDIBits(dc, x, y, static_cast<int>(width), static_cast<int>(height), src_x, src_y, static_cast<int>(width),
                         static_cast<int>(height), bits, info, usage, SRCCOPY);
}

// Shapes.

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    // is_object rejects a null brush before hollow is read.
    if (!rect || !is_object(brush) || brush->hollow) return 0;
    uint32_t c = rgb_of(brush->colour);
    return for_each_pixel(dc, *rect, [&](int, int, uint32_t) { return c; }) ? 1 : 0;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect || IsRectEmpty(rect)) return 0;
    // Right and bottom are exclusive, so the last row of a rectangle from 0 to 5 is row 4, which
    // is bottom - 1.
    RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                     {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                     {rect->left, rect->top, rect->left + 1, rect->bottom},
                     {rect->right - 1, rect->top, rect->right, rect->bottom}};
    for (auto& s : sides) FillRect(dc, &s, brush);
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!is_dc(dc)) return FALSE;
    // Negative sizes extend left or up from x and y, so the corners are put in order first.
    RECT r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    uint32_t brush = dc->brush && !dc->brush->hollow ? rgb_of(dc->brush->colour) : 0;
    return for_each_pixel(dc, r, [&](int, int, uint32_t v) -> uint32_t {
        switch (rop) {
        case BLACKNESS:
            return 0;
        case WHITENESS:
            return 0xFFFFFF;
        case DSTINVERT:
            return ~v & 0xFFFFFF;
        default:
            return brush;
        }
    }) ? TRUE : FALSE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (!is_dc(dc)) return FALSE;
    RECT r{left, top, right, bottom};
    if (dc->brush && !dc->brush->hollow) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FillRect(dc, &inner, dc->brush);
    }
    if (dc->pen && !dc->pen->hollow) {
        platform_brush edge;
        edge.colour = dc->pen->colour;
        FrameRect(dc, &r, &edge);
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
    if (!is_dc(dc)) return FALSE;
    if (old) *old = dc->pen_position;
    dc->pen_position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!is_dc(dc)) return FALSE;
    POINT a = dc->pen_position;
    // The position moves even when the pen is hollow and nothing is drawn, so the next LineTo
    // starts from here.
    dc->pen_position = POINT{x, y};
    if (!dc->pen || dc->pen->hollow) return TRUE;
    uint32_t c = rgb_of(dc->pen->colour);
    // Centres the dot on the line: width 3 covers px - 1 to px + 1, and width 2 covers px and px +
    // 1.
    int half = (dc->pen->width - 1) / 2;
    // Bresenham, leaving out the end point as GDI does.
    int dx = std::abs(x - a.x), sx = a.x < x ? 1 : -1;
    int dy = -std::abs(y - a.y), sy = a.y < y ? 1 : -1;
    // err decides which axis moves next. From 0,0 to 4,2 it starts at 2, and the dots fall on 0,0,
    // 1,1, 2,1 and 3,2.
    int err = dx + dy;
    int px = a.x, py = a.y;
    while (px != x || py != y) {
        RECT dot{px - half, py - half, px - half + dc->pen->width, py - half + dc->pen->width};
        for_each_pixel(dc, dot, [&](int, int, uint32_t) { return c; });
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            px += sx;
        }
        if (e2 <= dx) {
            err += dx;
            py += sy;
        }
    }
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    RECT r{x, y, x + 1, y + 1};
    uint32_t c = rgb_of(colour);
    // The callback runs only for a pixel inside the clip, so drawn tells whether it was reached;
    // otherwise the result is CLR_INVALID.
    bool drawn = false;
    for_each_pixel(dc, r, [&](int, int, uint32_t) {
        drawn = true;
        return c;
    });
    return drawn ? (colour & 0xFFFFFF) : CLR_INVALID;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dc, &s, &clip, &o)) return CLR_INVALID;
    int sx = x + o.x, sy = y + o.y;
    // Checks against the surface and not the clip, so a pixel outside the clip can still be read.
    if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) return CLR_INVALID;
    return rgb_of(s.get(sx, sy));  // the swap is its own inverse
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!is_dc(dc)) return CLR_INVALID;
    COLORREF old = dc->text_colour;
    // The top byte is dropped, so a stored colour cannot equal CLR_INVALID, which the getters
    // return for a bad DC.
    dc->text_colour = colour & 0xFFFFFF;
    return old;
}
COLORREF GetTextColor(HDC dc) { return is_dc(dc) ? dc->text_colour : CLR_INVALID; }
COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (!is_dc(dc)) return CLR_INVALID;
    COLORREF old = dc->back_colour;
    dc->back_colour = colour & 0xFFFFFF;
    return old;
}
COLORREF GetBkColor(HDC dc) { return is_dc(dc) ? dc->back_colour : CLR_INVALID; }
int SetBkMode(HDC dc, int mode) {
    if (!is_dc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->back_mode;
    dc->back_mode = mode;
    return old;
}
int GetBkMode(HDC dc) { return is_dc(dc) ? dc->back_mode : 0; }

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!is_dc(dc)) return ERROR_REGION;
    RECT r{left, top, right, bottom};
    // The clip of a memory DC is unused until now, so the first call starts from the whole bitmap.
    // Later calls can only shrink it; selecting a bitmap resets it.
    if (!dc->clipped && dc->bitmap) dc->clip = RECT{0, 0, dc->bitmap->width, dc->bitmap->height};
    dc->clipped = true;
    if (!IntersectRect(&dc->clip, &dc->clip, &r)) return NULLREGION;
    return SIMPLEREGION;
}

int GetClipBox(HDC dc, RECT* rect) {
    gdi_surface s;
    RECT clip;
    POINT o;
    // surface_of has already cut the clip to the surface, so the box is the area where drawing can
    // take effect.
    if (!rect || !surface_of(dc, &s, &clip, &o)) return ERROR_REGION;
    *rect = clip;
    return IsRectEmpty(&clip) ? NULLREGION : SIMPLEREGION;
}
