/*
 * Answers clipboard queries from the current backend and turns its image into a bitmap. Reading
 * needs OpenClipboard first; asking about a format does not. The bitmap stays owned here, so
 * callers must not use it after CloseClipboard.
 */
#include "platform/window/win_clipboard.h"

#include "platform/backends/backend.h"
#include "platform/gdi/win_gdi.h"

#include <cstring>

// The clipboard as the program sees it: opened, read, closed.

namespace {

bool g_open = false;
HBITMAP g_bitmap = nullptr;

void drop_bitmap() {
    if (g_bitmap) DeleteObject(g_bitmap);
    g_bitmap = nullptr;
}

} // namespace

BOOL OpenClipboard(HWND) {
    if (g_open) return FALSE;
    g_open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    if (!g_open) return FALSE;
    g_open = false;
    drop_bitmap();
    return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    platform_backend* b = platform_current_backend();
    if (!b) return FALSE;
    if (format == CF_BITMAP || format == CF_DIB) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        return b->clipboard_image(&w, &h, &pixels) ? TRUE : FALSE;
    }
    if (format == CF_TEXT) {
        std::string text;
        return b->clipboard_text(&text) ? TRUE : FALSE;
    }
    return FALSE;
}

HANDLE GetClipboardData(UINT format) {
    platform_backend* b = platform_current_backend();
    if (!g_open || !b || format != CF_BITMAP) return nullptr;
    // Ends the handle from an earlier read, even if this read then fails.
    drop_bitmap();
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (!b->clipboard_image(&w, &h, &pixels)) return nullptr;
    // 16384 x 16384 just meets the area cap; 32767 x 32767 passes the side limits but not the cap.
    // The size match keeps CreateDIBitmap from reading past the vector.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || static_cast<uint64_t>(w) * h > (uint64_t(1) << 28) ||
        pixels.size() != static_cast<size_t>(w) * h) {
        return nullptr;
    }
    BITMAPINFO info{};
    // Negative height means the top row comes first; 32-bit rows need no padding.
    info.bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    g_bitmap = CreateDIBitmap(nullptr, &info.bmiHeader, CBM_INIT, pixels.data(), &info, DIB_RGB_COLORS);
    return g_bitmap;
}
