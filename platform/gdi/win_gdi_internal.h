#pragma once
// Private to the platform layer: the records behind DCs and GDI objects.
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/win_types.h"
#include "platform/window/win_window.h"

#include <cstdint>
#include <vector>

struct platform_path;
struct platform_printer;
struct platform_print_picture;

// A pixel's colour as 0x00RRGGBB from its bytes (blue first), and back; a fourth byte is left alone.
inline uint32_t read_rgb(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}
inline void write_rgb(uint8_t* p, uint32_t rgb) {
    p[0] = static_cast<uint8_t>(rgb);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb >> 16);
}

// A view of the pixels a DC draws on: 24 or 32 bits per pixel, rows from the top.
struct gdi_surface {
    uint8_t* first = nullptr; // row 0 (top)
    ptrdiff_t stride = 0;     // may be negative
    int width = 0;
    int height = 0;
    int bpp = 32;
    uint32_t get(int x, int y) const { return read_rgb(first + y * stride + x * (bpp / 8)); }
    void set(int x, int y, uint32_t rgb) { write_rgb(first + y * stride + x * (bpp / 8), rgb); } // 0x00RRGGBB
};

struct platform_dc {
    HWND window = nullptr;        // a window DC (GetDC, BeginPaint)
    HBITMAP bitmap = nullptr;     // a memory DC's selected bitmap
    HBITMAP own_bitmap = nullptr; // the 1x1 bitmap a memory DC starts with
    bool screen = false;          // GetDC(null): reads the screen, draws nowhere
    POINT origin{0, 0};           // window DCs: client origin inside the top-level picture
    RECT clip{0, 0, 0, 0};        // DC coordinates; window DCs always, memory DCs when clipped
    bool clipped = false;
    RECT dirty{0, 0, 0, 0}; // device coordinates drawn since the DC was made
    HFONT font = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    COLORREF text_colour = 0;
    COLORREF back_colour = 0xFFFFFF;
    int back_mode = OPAQUE;
    POINT pen_position{0, 0};
    platform_path* path = nullptr; // while BeginPath..EndPath records, and until stroked
    bool path_open = false;
    platform_printer* printer = nullptr; // a printer DC: its job (pages are kept, not drawn)
};

namespace platform_gdi {

// Printer DCs (win_print.cpp): a DC that keeps pictures for its job instead of drawing them.
HDC new_printer_dc(platform_printer* printer);
void free_printer(platform_printer* printer);
int printer_caps(const platform_printer* printer, int index);
// Keeps a picture on the printer's current page; false outside a page.
bool printer_add_picture(platform_printer* printer, platform_print_picture&& picture);

// The drawable pixels of a DC; false when it draws nowhere. A point (x, y) of the DC (client
// coordinates of a window, pixels of a bitmap) is pixel (x + origin.x, y + origin.y) of the
// surface; clip is in the DC's coordinates and lies inside the surface.
bool surface_of(HDC dc, gdi_surface* surface, RECT* clip, POINT* origin);
// Marks pixels as drawn (DC coordinates); window DCs show them when released.
void mark_dirty(HDC dc, const RECT& rect);
bool is_dc(HDC dc);
bool is_object(HGDIOBJ object);
// Makes an object made elsewhere in the layer (a font) known to SelectObject and DeleteObject.
void track_object(HGDIOBJ object);
// The screen DC's pixels (read-only copy of the composed screen).
bool read_screen(const RECT& rect, std::vector<uint32_t>* pixels);
// Converts 0x00BBGGRR to 0x00RRGGBB.
inline uint32_t rgb_of(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Bitmaps: a new one (24 or 32 bits, within the size limits; null otherwise), a handle checked
// to be a live bitmap, and its pixels as a surface.
HBITMAP new_bitmap(int width, int height, int bpp, bool top_down);
HBITMAP as_bitmap(HGDIOBJ object);
gdi_surface bitmap_surface(HBITMAP bitmap);

// Walks the pixels of dst rect (DC coordinates) that the DC's clip allows.
template <typename F> bool for_each_pixel(HDC dc, RECT rect, F&& f) {
    gdi_surface s;
    RECT clip;
    POINT o;
    if (!surface_of(dc, &s, &clip, &o)) return false;
    RECT r;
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

// Font side hooks, set by the text code so that this file does not depend on it.
extern void (*free_path)(platform_path* path);
extern HFONT (*default_font)();

} // namespace platform_gdi
