/*
 * Implements the Win32 GDI calls in software, with every handle being a plain pointer that counts
 * as valid only while it is in a registry set or a stock array. A drawing call asks surface_of for
 * the pixels, clip and origin behind a DC, which are either the shared picture of the top-level
 * window or the selected bitmap. Changes to a window gather in the DC's dirty rectangle, and
 * present_dc passes them on when EndPaint, ReleaseDC or DeleteDC ends the DC. A DC therefore has
 * to be ended by one of those calls, both to show its output and to be freed.
 */
#include "platform/gdi/win_gdi.h"

#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi_internal.h"
#include "platform/window/win_input.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

// Device contexts over window pictures and bitmaps, GDI objects, and the shapes drawn on them.

using namespace platform_gdi;
using namespace platform_internal;

namespace platform_gdi {
// Both hooks start out null and are tested before each use here. While default_font is null,
// SelectObject can return null for a first font and GetStockObject has no font to give.
void (*free_path)(platform_path* path) = nullptr;
HFONT (*default_font)() = nullptr;
} // namespace platform_gdi

namespace {

constexpr int max_side = 32767;
// Needed besides max_side: a 32767 by 32767 bitmap passes the side check but has about four times
// this many pixels.
constexpr size_t max_pixels = size_t(1) << 28; // 1 GiB of 32-bit pixels

// Membership decides whether a handle is valid. is_dc looks the pointer up without reading through
// it, so a handle that was already freed is refused and not dereferenced.
std::unordered_set<HDC> g_dcs;
// Holds the objects that DeleteObject may free. Stock objects stay out of it and are recognised by
// address in is_stock.
std::unordered_set<HGDIOBJ> g_objects;

// The order must follow the constants WHITE_BRUSH (0) to NULL_BRUSH (5), because GetStockObject
// uses the constant itself as the index.
platform_brush g_stock_brushes[] = {
    [] {
        platform_brush b;
        b.colour = 0xFFFFFF;
        b.stock = true;
        return b;
    }(),
    [] {
        platform_brush b;
        b.colour = 0xC0C0C0;
        b.stock = true;
        return b;
    }(),
    [] {
        platform_brush b;
        b.colour = 0x808080;
        b.stock = true;
        return b;
    }(),
    [] {
        platform_brush b;
        b.colour = 0x404040;
        b.stock = true;
        return b;
    }(),
    [] {
        platform_brush b;
        b.colour = 0x000000;
        b.stock = true;
        return b;
    }(),
    [] {
        platform_brush b;
        b.hollow = true;
        b.stock = true;
        return b;
    }(),
};
// Indexed by the constant minus WHITE_PEN, so BLACK_PEN (7) is entry 1 and NULL_PEN (8) is entry
// 2.
platform_pen g_stock_pens[] = {
    [] {
        platform_pen p;
        p.colour = 0xFFFFFF;
        p.stock = true;
        return p;
    }(),
    [] {
        platform_pen p;
        p.colour = 0x000000;
        p.stock = true;
        return p;
    }(),
    [] {
        platform_pen p;
        p.hollow = true;
        p.stock = true;
        return p;
    }(),
};
// The brushes of the system colours: stock objects like the ones above, so that drawing calls
// accept them (a selection band filled with the highlight brush must show).
platform_brush g_system_colour_brushes[32];

// Compares addresses and never reads the object, so it can be called with a pointer of unknown
// state. The stock flag plays no part in the answer.
bool is_stock(HGDIOBJ o) {
    for (auto& b : g_stock_brushes) {
        if (o == &b) return true;
    }
    for (auto& p : g_stock_pens) {
        if (o == &p) return true;
    }
    for (auto& b : g_system_colour_brushes) {
        if (o == &b) return true;
    }
    return false;
}

} // namespace

namespace platform_gdi {

// Creates and registers a zeroed (black) bitmap, or returns null for a bad size, a depth other
// than 24 or 32, or lack of memory. The caller owns the result and frees it with DeleteObject,
// except for the private bitmap of a memory DC.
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
    // Rows are padded to a multiple of 4 bytes. For width 3 at 24 bits, (72 + 31) / 32 = 3 words,
    // so 9 bytes of pixels take a 12-byte row.
    b->stride = ((width * bpp + 31) / 32) * 4;
    try {
        b->storage.assign(static_cast<size_t>(b->stride) * static_cast<size_t>(height), 0);
    } catch (...) {
        delete b;
        return nullptr;
    }
    // row0 points into storage, and CreateDIBSection hands the same memory to its caller, so
    // storage must not be resized after this.
    b->row0 = b->storage.data();
    g_objects.insert(b);
    return b;
}

// The registry is asked before the cast because dynamic_cast reads the object, which a deleted
// handle no longer has.
HBITMAP as_bitmap(HGDIOBJ o) { return g_objects.count(o) ? dynamic_cast<HBITMAP>(o) : nullptr; }

gdi_surface bitmap_surface(HBITMAP b) {
    gdi_surface s;
    s.width = b->width;
    s.height = b->height;
    s.bpp = b->bits_per_pixel;
    s.first = b->row(0);
    // Surfaces are walked from the top row down. A bottom-up bitmap keeps its top row last in
    // memory, so each step down goes backwards through storage.
    s.stride = b->top_down ? b->stride : -static_cast<ptrdiff_t>(b->stride);
    return s;
}

} // namespace platform_gdi

namespace {

// Reports the dirty area to the top-level window, whose picture holds the pixels of its children
// too. Does nothing for memory, screen and printer DCs, or when the window has died in the
// meantime.
void present_dc(HDC dc) {
    if (!dc->window || IsRectEmpty(&dc->dirty) || !is_live(dc->window)) return;
    HWND top = top_level_of(dc->window);
    RECT r = dc->dirty;
    // Dirty rectangles are in DC coordinates and picture_changed takes picture coordinates. With
    // origin (10, 20), a dirty {0, 0, 5, 5} becomes {10, 20, 15, 25}.
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    picture_changed(top, r);
    dc->dirty = RECT{0, 0, 0, 0};
}

// Every DC starts here with a white brush, a black pen and no surface; the caller then attaches a
// window, a bitmap or a printer, or marks it as the screen.
HDC new_dc() {
    auto* dc = new platform_dc;
    dc->brush = &g_stock_brushes[WHITE_BRUSH];
    dc->pen = &g_stock_pens[BLACK_PEN - WHITE_PEN];
    g_dcs.insert(dc);
    return dc;
}

// The clip starts as the client area and a given clip can only shrink it. The origin is taken
// once, so it is the window's offset at the time the DC was made.
HDC window_dc(HWND w, const RECT* clip) {
    if (!is_live(w)) return nullptr;
    HDC dc = new_dc();
    dc->window = w;
    dc->origin = picture_offset(w);
    RECT client;
    GetClientRect(w, &client);
    dc->clip = client;
    if (clip) IntersectRect(&dc->clip, &dc->clip, clip);
    return dc;
}

void free_dc(HDC dc) {
    if (dc->printer) platform_gdi::free_printer(dc->printer);
    // Must come before own_bitmap is deleted, since the selected bitmap is often that very one.
    // The count also has to drop so that a caller's bitmap can be deleted or selected elsewhere.
    if (dc->bitmap) dc->bitmap->selected--;
    if (dc->own_bitmap) {
        g_objects.erase(dc->own_bitmap);
        delete dc->own_bitmap;
    }
    if (dc->path && free_path) free_path(dc->path);
    g_dcs.erase(dc);
    delete dc;
}

} // namespace

namespace platform_gdi {

bool is_dc(HDC dc) { return dc && g_dcs.count(dc) != 0; }

// The DC takes over the printer: free_dc releases it together with the DC.
HDC new_printer_dc(platform_printer* printer) {
    HDC dc = new_dc();
    dc->printer = printer;
    return dc;
}
bool is_object(HGDIOBJ o) { return o && (g_objects.count(o) != 0 || is_stock(o)); }

// Fills in where a DC draws. The clip is given in DC coordinates, and adding the origin turns them
// into surface coordinates. Returns false for an invalid DC, a dead window, an empty picture, or a
// DC without a bitmap, such as a screen DC.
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
        // The picture's bounds seen from the DC. With origin (10, 20) and a 200 by 100 picture
        // this is {-10, -20, 190, 80}, so nothing clipped to it can land outside the picture.
        RECT bounds{-dc->origin.x, -dc->origin.y, pic.width - dc->origin.x, pic.height - dc->origin.y};
        // A clip that misses the picture is still a success; the caller gets an empty clip and
        // draws nothing.
        return IntersectRect(clip, &dc->clip, &bounds) || true;
    }
    HBITMAP b = dc->bitmap;
    if (!b) return false;
    *surface = bitmap_surface(b);
    *origin = POINT{0, 0};
    RECT bounds{0, 0, b->width, b->height};
    // Until IntersectClipRect is called, the clip of a bitmap DC is an unused empty rectangle, so
    // the flag decides whether it applies.
    if (!dc->clipped) {
        *clip = bounds;
    } else {
        IntersectRect(clip, &dc->clip, &bounds);
    }
    return true;
}

// Takes DC coordinates and grows one bounding rectangle, so two far corners also mark everything
// between them. Bitmap DCs have nothing to present and are skipped.
void mark_dirty(HDC dc, const RECT& rect) {
    if (!dc->window) return;
    UnionRect(&dc->dirty, &dc->dirty, &rect);
}

// The buffer gets one entry per pixel and is zeroed first. It is resized even when the read then
// fails, so the return value has to be checked before the pixels are used.
bool read_screen(const RECT& rect, std::vector<uint32_t>* pixels) {
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return false;
    pixels->assign(static_cast<size_t>(w) * h, 0);
    platform_backend* b = platform_current_backend();
    return b && b->read_screen(rect, pixels->data());
}

} // namespace platform_gdi

// Window DCs.

HDC BeginPaint(HWND w, PAINTSTRUCT* paint) {
    if (!is_live(w) || !paint) return nullptr;
    RECT area{0, 0, 0, 0};
    bool erase = w->erase;
    if (w->invalid) area = w->invalid_rect;
    // The flags are cleared before WM_ERASEBKGND is sent, so an invalidation made by its handler
    // stays pending for the next paint.
    w->invalid = false;
    w->erase = false;
    // With nothing invalid the area is empty, and so is the clip: the caller gets a valid DC that
    // draws nothing.
    HDC dc = window_dc(w, &area);
    if (erase) {
        // fErase tells the painter whether it still has to erase: TRUE when the handler returned
        // 0, that is, did not erase.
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
    // Child windows share the top-level picture, so the parent's painting may have covered them;
    // those under the painted area are invalidated to paint again.
    if (is_live(w) && !IsRectEmpty(&paint->rcPaint)) invalidate_children_under(w, paint->rcPaint);
    // Runs even if the window was destroyed during painting, since the DC would otherwise stay
    // registered.
    free_dc(dc);
    return TRUE;
}

HDC GetDC(HWND w) {
    if (!w) {
        // A null window gives a screen DC, which has no surface: drawing on it fails, while
        // GetDeviceCaps answers with the screen's size.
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
    // A 1 by 1 bitmap stands in until the caller selects its own. The first SelectObject returns
    // it as the old object, and the DC keeps owning it, so free_dc deletes it whichever bitmap is
    // selected by then.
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
    // The bitmap is 32-bit whatever depth was asked for. Source bits of other depths are not read,
    // which leaves it black.
    if (b && bits && (bits_per_pixel == 32 || bits_per_pixel == 24)) {
        // Source rows are padded to 2 bytes here, not 4 as in new_bitmap: width 3 at 24 bits gives
        // (72 + 15) / 16 = 5 words, or 10 bytes.
        int src_stride = ((width * static_cast<int>(bits_per_pixel) + 15) / 16) * 2;
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        gdi_surface s = bitmap_surface(b);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = src + static_cast<size_t>(y) * src_stride + x * (bits_per_pixel / 8);
                // Source bytes run blue, green, red; a fourth byte, if present, is dropped.
                s.set(x, y, (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0]);
            }
        }
    }
    return b;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    // Cleared first, so the caller sees null after any failure below.
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression != BI_RGB || h.biHeight == 0) return nullptr;
    bool top_down = h.biHeight < 0;
    int height = top_down ? -h.biHeight : h.biHeight;
    HBITMAP b = new_bitmap(h.biWidth, height, h.biBitCount, top_down);
    if (b) b->dib_section = true;
    // This is the start of the memory, not the top of the image: for a positive biHeight the first
    // row here is the bottom one.
    if (b && bits) *bits = b->storage.data();
    return b;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
    if (auto* f = dynamic_cast<HFONT>(object); f && is_object(object)) return GetFontObject(f, size, out);
    if (HBITMAP b = as_bitmap(object)) {
        // A null buffer asks for the size needed. A buffer that is too small gets nothing and the
        // call returns 0.
        if (!out) return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{0,
                  b->width,
                  b->height,
                  b->stride,
                  1,
                  static_cast<WORD>(b->bits_per_pixel),
                  b->dib_section ? b->storage.data() : nullptr};
        std::memcpy(out, &bm, sizeof bm);
        return static_cast<int>(sizeof(BITMAP));
    }
    return 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!is_dc(dc) || !is_object(object)) return nullptr;
    if (auto* b = dynamic_cast<HBITMAP>(object)) {
        if (dc->window || dc->screen) return nullptr;
        // Selecting the bitmap this DC already holds is allowed: its count goes down and up again
        // below and ends unchanged.
        if (b->selected > 0 && dc->bitmap != b) return nullptr; // one DC at a time
        HBITMAP old = dc->bitmap;
        if (old) old->selected--;
        dc->bitmap = b;
        b->selected++;
        // The old clip was cut to the previous bitmap's size, so a new bitmap starts unclipped.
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
        // A DC that never had a font reports the default one, so callers can select the returned
        // handle back later.
        if (!old && default_font) old = default_font();
        return old;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    // Deleting a stock object succeeds without doing anything; null fails.
    if (!object || is_stock(object)) return object ? TRUE : FALSE;
    if (!g_objects.count(object)) return FALSE;
    // A bitmap still selected in a DC is refused, whereas brushes, pens and fonts are deleted and
    // replaced below.
    if (HBITMAP b = as_bitmap(object); b && b->selected > 0) return FALSE;
    // No DC may keep a pointer to the object about to be freed, so each one using it falls back to
    // its starting brush or pen, or to no font.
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
// Registers an object made elsewhere. Without this SelectObject and DeleteObject refuse it;
// afterwards DeleteObject frees it with delete, so it must come from new.
void track_object(HGDIOBJ object) { g_objects.insert(object); }
} // namespace platform_gdi

HGDIOBJ GetStockObject(int index) {
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return &g_stock_brushes[index];
    if (index >= WHITE_PEN && index <= NULL_PEN) return &g_stock_pens[index - WHITE_PEN];
    if ((index == SYSTEM_FONT || index == DEFAULT_GUI_FONT) && default_font) return default_font();
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!is_dc(dc)) return nullptr;
    switch (type) {
    case 1: return dc->pen;
    case 2: return dc->brush;
    // Gives null when no font was selected, unlike SelectObject, which substitutes the default.
    case 6: return dc->font;
    case 7: return dc->bitmap;
    default: return nullptr;
    }
}

int GetDeviceCaps(HDC dc, int index) {
    if (!is_dc(dc)) return 0;
    if (dc->printer) return printer_caps(dc->printer, index);
    switch (index) {
    case HORZRES:
    case VERTRES: {
        gdi_surface s;
        RECT clip;
        POINT o;
        // Screen DCs, and DCs whose surface cannot be reached, answer with the screen size.
        if (dc->screen || !surface_of(dc, &s, &clip, &o)) {
            return GetSystemMetrics(index == HORZRES ? 0 : 1);
        }
        if (dc->window) {
            // The surface of a window DC is the whole top-level picture, so the size comes from
            // the window's own client area.
            RECT client;
            GetClientRect(dc->window, &client);
            return index == HORZRES ? client.right : client.bottom;
        }
        return index == HORZRES ? s.width : s.height;
    }
    case BITSPIXEL: return platform_current_backend() ? platform_current_backend()->screen_depth() : 24;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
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
    // Widths of 0 or less become 1, so LineTo always has a dot to draw.
    p->width = std::max(width, 1);
    p->hollow = style == PS_NULL;
    g_objects.insert(p);
    return p;
}

DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    case COLOR_HIGHLIGHT: return 0xD77800; // 0x00BBGGRR: a blue
    case COLOR_HIGHLIGHTTEXT: return 0xFFFFFF;
    case COLOR_BTNFACE: return 0xF0F0F0;
    default: return 0xC0C0C0;
    }
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= 32) return nullptr;
    platform_brush& b = g_system_colour_brushes[index];
    // Each index has one shared brush, filled in on request. Repeated calls return the same
    // pointer, which DeleteObject leaves alone.
    b.colour = GetSysColor(index);
    b.stock = true;
    return &b;
}

// Shapes.

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    // The brush has to pass is_object before its fields are read. A hollow brush draws nothing and
    // reports 0.
    if (!rect || !is_object(brush) || brush->hollow) return 0;
    uint32_t c = rgb_of(brush->colour);
    return for_each_pixel(dc, *rect, [&](int, int, uint32_t) { return c; }) ? 1 : 0;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect || IsRectEmpty(rect)) return 0;
    // Right and bottom are exclusive, so the frame lies inside the rectangle: {0, 0, 10, 5} has
    // its last row at y = 4 and its last column at x = 9.
    RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                     {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                     {rect->left, rect->top, rect->left + 1, rect->bottom},
                     {rect->right - 1, rect->top, rect->right, rect->bottom}};
    for (auto& s : sides) FillRect(dc, &s, brush);
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!is_dc(dc)) return FALSE;
    // Negative sizes extend left or up from the start point: x = 10 with width -4 covers 6 to 10.
    RECT r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
    uint32_t brush = dc->brush && !dc->brush->hollow ? rgb_of(dc->brush->colour) : 0;
    return for_each_pixel(dc, r,
                          [&](int, int, uint32_t v) -> uint32_t {
                              switch (rop) {
                              case BLACKNESS: return 0;
                              case WHITENESS: return 0xFFFFFF;
                              case DSTINVERT: return ~v & 0xFFFFFF;
                              default: return brush;
                              }
                          })
               ? TRUE
               : FALSE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    if (!is_dc(dc)) return FALSE;
    RECT r{left, top, right, bottom};
    if (dc->brush && !dc->brush->hollow) {
        RECT inner = r;
        // The fill is inset by one pixel on each side, so {0, 0, 10, 5} fills x 1 to 8 and y 1 to
        // 3.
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
    // The position moves even when the pen is hollow, so a chain of LineTo calls continues from
    // the right point.
    dc->pen_position = POINT{x, y};
    if (!dc->pen || dc->pen->hollow) return TRUE;
    uint32_t c = rgb_of(dc->pen->colour);
    // Centres the square dot on the line: width 3 covers px - 1 to px + 1. An even width leans
    // right and down, so width 2 covers px and px + 1.
    int half = (dc->pen->width - 1) / 2;
    // Bresenham, leaving out the end point as GDI does.
    int dx = std::abs(x - a.x), sx = a.x < x ? 1 : -1;
    int dy = -std::abs(y - a.y), sy = a.y < y ? 1 : -1;
    int err = dx + dy;
    int px = a.x, py = a.y;
    // From (0, 0) to (3, 1), err starts at 3 - 1 = 2 and the dots fall on (0, 0), (1, 0) and (2,
    // 1); the loop ends on reaching (3, 1). A line of zero length draws nothing.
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
    bool drawn = false;
    for_each_pixel(dc, r, [&](int, int, uint32_t) {
        // The callback runs only for a pixel that is really written, so a clipped point returns
        // CLR_INVALID.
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
    // Moves the point from DC to surface coordinates before the bounds test; a point outside the
    // surface gives CLR_INVALID.
    int sx = x + o.x, sy = y + o.y;
    if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) return CLR_INVALID;
    return rgb_of(s.get(sx, sy)); // the swap is its own inverse
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!is_dc(dc)) return CLR_INVALID;
    COLORREF old = dc->text_colour;
    // Stored colours keep 24 bits, so a returned colour can never be mistaken for CLR_INVALID.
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
    // Valid modes are 1 and 2, which leaves 0 free to mean failure.
    if (!is_dc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->back_mode;
    dc->back_mode = mode;
    return old;
}
int GetBkMode(HDC dc) { return is_dc(dc) ? dc->back_mode : 0; }

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!is_dc(dc)) return ERROR_REGION;
    RECT r{left, top, right, bottom};
    // The first clip on a bitmap DC starts from the whole bitmap, because intersecting with the
    // unused empty rectangle would leave nothing. Window DCs already have their client area here.
    if (!dc->clipped && dc->bitmap) dc->clip = RECT{0, 0, dc->bitmap->width, dc->bitmap->height};
    // Set even if the result is empty, so that surface_of then blocks all drawing and does not
    // treat the DC as unclipped. Later calls can only narrow the clip.
    dc->clipped = true;
    if (!IntersectRect(&dc->clip, &dc->clip, &r)) return NULLREGION;
    return SIMPLEREGION;
}

int GetClipBox(HDC dc, RECT* rect) {
    gdi_surface s;
    RECT clip;
    POINT o;
    // Reports the clip after surface_of has cut it to the surface, which can be smaller than the
    // rectangle stored in the DC.
    if (!rect || !surface_of(dc, &s, &clip, &o)) return ERROR_REGION;
    *rect = clip;
    return IsRectEmpty(&clip) ? NULLREGION : SIMPLEREGION;
}
