/*
 * Moves pictures between packed blocks and GDI device contexts or bitmaps. Outbound calls hand the
 * block itself to GDI, since its header has the layout GDI expects. Inbound calls copy the surface
 * into a temporary bitmap and read that into a new 24-bit block, with dib_capture_dc and
 * dib_from_hbitmap as the shared steps. The strip functions capture the background, draw the strip
 * over it in memory, and then put the result back or return it.
 */
#include "image/dib_gdi.h"

#include "image/dib_depth.h"
#include "image/dib_geometry.h"
#include "image/dib_strip.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"

#include <algorithm>

static_assert(sizeof(BITMAPINFOHEADER) == sizeof(dib_header), "a dib starts with the bitmap header");

namespace {

// The cast covers the palette too: GDI looks for the colour table right behind the header, where
// the block keeps it.
const BITMAPINFO* info_of(const dib* d) { return reinterpret_cast<const BITMAPINFO*>(d); }

// The screen's device context for the length of one call.
struct screen_dc {
    HDC dc = GetDC(nullptr);
    ~screen_dc() {
        if (dc) ReleaseDC(nullptr, dc);
    }
    screen_dc() = default;
    // A copy would release the same device context a second time.
    screen_dc(const screen_dc&) = delete;
    screen_dc& operator=(const screen_dc&) = delete;
};

} // namespace

HBITMAP dib_to_hbitmap(const dib* picture) {
    if (!dib_is_valid(picture)) return nullptr;
    screen_dc screen;
    if (!screen.dc) return nullptr;
    // CBM_INIT has GDI convert the pixels into a bitmap of the screen's format, which no longer
    // depends on the block.
    return CreateDIBitmap(screen.dc, &info_of(picture)->bmiHeader, CBM_INIT, dib_bits(picture), info_of(picture),
                          DIB_RGB_COLORS);
}

int dib_draw(const dib* picture, HDC dc, int x, int y) {
    if (!dib_is_valid(picture) || !dc) return 0;
    const int w = dib_width(picture), h = dib_height(picture);
    StretchDIBits(dc, x, y, w, h, 0, 0, w, h, dib_bits(picture), info_of(picture), DIB_RGB_COLORS, SRCCOPY);
    return 1;
}

int dib_draw_part(const dib* picture, HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                  int src_height) {
    if (!dib_is_valid(picture) || !dc) return 0;
    // Rows are stored bottom-up, so the source's y is counted from the bottom.
    const int from_bottom = dib_height(picture) - src_y - src_height;
    // In a picture 100 rows high, a part of 20 rows from y = 10 starts 100 - 10 - 20 = 70 rows
    // above the bottom.
    StretchDIBits(dc, x, y, width, height, src_x, from_bottom, src_width, src_height, dib_bits(picture),
                  info_of(picture), DIB_RGB_COLORS, SRCCOPY);
    return 1;
}

dib* dib_from_hbitmap(HBITMAP bitmap) {
    if (!bitmap) return nullptr;
    BITMAP facts{};
    if (!GetObjectA(bitmap, sizeof facts, &facts)) return nullptr;
    dib* out = dib_create(facts.bmWidth, facts.bmHeight, true, 0);
    if (!out) return nullptr;
    screen_dc screen;
    // The new block's own header tells GetDIBits which format to deliver, so the bitmap's depth
    // does not matter. A result of 0 means no rows were read, and the block is freed instead of
    // being returned black.
    if (!screen.dc || GetDIBits(screen.dc, bitmap, 0, UINT(facts.bmHeight), dib_bits(out),
                                reinterpret_cast<BITMAPINFO*>(out), DIB_RGB_COLORS) == 0) {
        dib_free(out);
        return nullptr;
    }
    return out;
}

dib* dib_capture_dc(HDC reference, HDC source, int x, int y, int width, int height) {
    if (!reference || !source || width <= 0 || height <= 0) return nullptr;
    // Made from the reference because a fresh memory context holds a monochrome bitmap, and a
    // bitmap made from that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(reference, width, height);
    if (!bitmap) return nullptr;
    HDC memory = CreateCompatibleDC(reference);
    if (memory) {
        SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
        // The context must go before dib_from_hbitmap runs, as GetDIBits requires a bitmap that is
        // not selected into a device context.
        DeleteDC(memory);
    }
    dib* out = memory ? dib_from_hbitmap(bitmap) : nullptr;
    DeleteObject(bitmap);
    return out;
}

dib* dib_capture_hbitmap(HBITMAP bitmap, int x, int y, int width, int height) {
    if (!bitmap) return nullptr;
    screen_dc screen;
    if (!screen.dc) return nullptr;
    HDC memory = CreateCompatibleDC(screen.dc);
    if (!memory) return nullptr;
    SelectObject(memory, bitmap);
    dib* out = dib_capture_dc(screen.dc, memory, x, y, width, height);
    DeleteDC(memory);
    return out;
}

int dib_paste_from_hbitmap(HBITMAP bitmap, int x, int y, int width, int height, dib* destination, int dx, int dy) {
    if (!bitmap || !destination) return 0;
    dib* part = dib_capture_hbitmap(bitmap, x, y, width, height);
    if (!part) return 0;
    // The captured part is 24-bit, so the destination must be 24-bit too for the blit to copy
    // anything.
    dib_blit(destination, dx, dy, width, height, part, 0, 0, width, height, false);
    dib_free(part);
    return 1;
}

dib* dib_to_24bit(const dib* picture) { return dib_depth_to_24(picture); }

int dib_strip_draw_dc(int x, int y, HDC dc, HDC reference, int width, int height, const dib* colour,
                      const dib_strip* strip, int first_row) {
    if (!strip || !dc || !reference) return 0;
    // Keeps the drawing within one frame: a width of 80 on a frame 64 wide becomes 64.
    width = std::min<int>(width, strip->frame_width);
    height = std::min<int>(height, strip->height);
    dib* capture = dib_capture_dc(reference, dc, x, y, width, height);
    if (!capture) return 0;
    dib_strip_draw_part(capture, 0, 0, colour, strip, 0, 0, first_row, width, height);
    dib_draw_part(capture, dc, x, y, width, height, 0, 0, width, height);
    dib_free(capture);
    return 1;
}

dib* dib_capture_with_strip(const dib_strip* strip, HWND window, const dib* colour, int x, int y) {
    if (!strip || !dib_is_valid(colour)) return nullptr;
    const int w = dib_width(colour), h = dib_height(colour);
    RECT area{0, 0, 0, 0};
    if (window)
        GetClientRect(window, &area);
    else
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // A negative coordinate asks for centring on that axis: a picture 200 wide in an area 800 wide
    // starts at 300.
    if (x < 0) x = (area.right - area.left - w) / 2;
    if (y < 0) y = (area.bottom - area.top - h) / 2;
    HDC dc = GetDC(window);
    if (!dc) return nullptr;
    dib* capture = dib_capture_dc(dc, dc, x, y, w, h);
    ReleaseDC(window, dc);
    if (!capture) return nullptr;
    dib_strip_draw(colour, capture, 0, 0, strip, 0, nullptr);
    return capture;
}

HBITMAP hbitmap_capture_with_strip(const dib_strip* strip, HWND window, const dib* colour, int x, int y) {
    dib* capture = dib_capture_with_strip(strip, window, colour, x, y);
    if (!capture) return nullptr;
    HBITMAP bitmap = dib_to_hbitmap(capture);
    // The bitmap has its own pixels, so the capture is freed whether or not the conversion worked.
    dib_free(capture);
    return bitmap;
}
