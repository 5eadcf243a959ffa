/*
 * Measures and draws text with GDI, reads key state and turns anchors into pixel coordinates. Text
 * measurement goes through extent(), which holds its device context in a measuring_dc, so selected
 * fonts and borrowed contexts are given back on return. The drawing functions save and restore the
 * context's state themselves. The anchor functions first take a reference size from the window or
 * screen, then pass each coordinate to resolve().
 */
#include "framework/app_ui.h"

#include "platform/gdi/win_font.h"
#include "platform/gdi/win_gdi.h"
#include "platform/utf8_text.h"
#include "platform/window/win_input.h"
#include "platform/window/win_window.h"

#include <cstring>
#include <string>

namespace {

// The DC to measure on: the given one, or the screen's (released by the holder).
struct measuring_dc {
    HDC dc;
    bool borrowed;
    HGDIOBJ old_font = nullptr;
    // A null font selects nothing, so old_font stays null and the destructor leaves the context's
    // font as it was.
    measuring_dc(HDC given, HFONT font) : dc(given ? given : GetDC(nullptr)), borrowed(!given) {
        if (dc && font) old_font = SelectObject(dc, font);
    }
    ~measuring_dc() {
        // The font goes back before the release, while the context is still held.
        if (dc && old_font) SelectObject(dc, old_font);
        if (borrowed && dc) ReleaseDC(nullptr, dc);
    }
    measuring_dc(const measuring_dc&) = delete;
    measuring_dc& operator=(const measuring_dc&) = delete;
};

SIZE extent(const char* text, HFONT font, HDC dc) {
    SIZE size{0, 0};
    if (!text) return size;
    measuring_dc m(dc, font);
    if (m.dc) GetTextExtentPointA(m.dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

// A window whose client area cannot be read counts as 0 by 0, so its anchors resolve to their bare
// offsets.
SIZE reference_size(HWND window) {
    if (window) {
        RECT r{};
        if (GetClientRect(window, &r)) return SIZE{r.right - r.left, r.bottom - r.top};
        return SIZE{0, 0};
    }
    return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Against a reference of 800, mode 1 with offset -20 gives 780 and mode 2 with offset -50 gives
// 350. Any other mode returns the offset unchanged.
int32_t resolve(const app_anchor& anchor, int32_t reference) {
    if (anchor.mode == 1) return anchor.offset + reference;
    if (anchor.mode == 2) return anchor.offset + reference / 2;
    return anchor.offset;
}

} // namespace

int32_t ui_text_width(const char* text, HFONT font, HDC dc) { return extent(text, font, dc).cx; }
int32_t ui_text_height(const char* text, HFONT font, HDC dc) { return extent(text, font, dc).cy; }

void ui_fit_text(const char* text, HFONT font, HDC dc, int32_t width, char* out, size_t size) {
    if (!out || size == 0) return;
    utf8_copy_bounded(out, text, size);
    if (!text || extent(out, font, dc).cx <= width) return;
    static const char ellipsis[] = "\xE2\x80\xA6";
    // Holds one context with the font selected for the whole loop; the trials below pass a null
    // font and so measure with this one.
    measuring_dc m(dc, font);
    size_t length = std::strlen(out);
    while (length > 0) {
        // Asking for at most length - 1 bytes drops at least one character a round, which is what
        // ends the loop.
        length = utf8_fit_length(text, length, length - 1);
        // The array's size of 4 includes the terminating zero. With a 10-byte buffer, at most 6
        // bytes of text can stand before the ellipsis.
        if (length + sizeof ellipsis > size) continue;
        const std::string trial = std::string(text, length) + ellipsis;
        if (extent(trial.c_str(), nullptr, m.dc).cx <= width) {
            utf8_copy_bounded(out, trial.c_str(), size);
            return;
        }
    }
    utf8_copy_bounded(out, ellipsis, size);
}

void draw_text_in_rect(HDC dc, const char* text, const RECT* rect, HFONT font) {
    if (!dc || !text || !rect) return;
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    COLORREF old_colour = SetTextColor(dc, 0x404040);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    int width = rect->right - rect->left;
    int y = rect->top;
    const char* line = text;
    // Leaves only after the piece that ends at the terminating zero. Nothing stops it at the
    // rectangle's bottom, so surplus lines are drawn below it.
    while (true) {
        const char* end = line;
        while (*end && *end != '\n' && *end != '\r') ++end;
        int length = static_cast<int>(end - line);
        SIZE size{0, 0};
        GetTextExtentPointA(dc, line, length, &size);
        // In a rectangle 100 wide, a line of 40 starts 30 from the left edge.
        int x = size.cx < width ? rect->left + (width - size.cx) / 2 : rect->left;
        if (length) TextOutA(dc, x, y, line, length);
        // A blank line that measures no height borrows that of "X", so it still moves the next
        // line down.
        if (size.cy == 0) GetTextExtentPointA(dc, "X", 1, &size);
        y += size.cy;
        if (!*end) break;
        // A "\r\n" pair is skipped as one break; counted singly it would add a blank line.
        line = end + (end[0] == '\r' && end[1] == '\n' ? 2 : 1);
    }
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    if (old_font) SelectObject(dc, old_font);
}

void draw_text_centered(const RECT* rect, const char* text, HDC dc, HFONT font, COLORREF colour) {
    if (!dc || !text || !rect) return;
    HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
    SIZE size{0, 0};
    GetTextExtentPointA(dc, text, static_cast<int>(std::strlen(text)), &size);
    RECT box = *rect;
    // A text 16 tall in a box of 40 moves down by 12. In a box of 10 the shift is -3, so it sticks
    // out above and below, and DT_NOCLIP keeps those parts visible.
    box.top += ((rect->bottom - rect->top) - size.cy) / 2;
    box.bottom = box.top + size.cy;
    COLORREF old_colour = SetTextColor(dc, colour);
    int old_mode = SetBkMode(dc, TRANSPARENT);
    // DT_NOPREFIX draws an ampersand as itself instead of underlining the next character.
    DrawTextA(dc, text, -1, &box, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    if (old_font) SelectObject(dc, old_font);
}

// The high bit of the state marks a pressed key and makes the value negative; the toggle bit of
// keys such as Caps Lock has no effect on the sign.
int is_key_down(int virtual_key) { return GetKeyState(virtual_key) < 0 ? 1 : 0; }
int ctrl_shortcut_held() { return is_key_down(VK_CONTROL) && !is_key_down(VK_MENU) ? 1 : 0; }
int alt_action_held() { return is_key_down(VK_MENU) && !is_key_down(VK_CONTROL) ? 1 : 0; }

int is_full_screen(HWND window) {
    if (!window) return 0;
    RECT r{};
    if (!GetClientRect(window, &r)) return 0;
    // Only the sizes are compared, with those of the primary screen; the window's position plays
    // no part.
    return r.right - r.left == GetSystemMetrics(SM_CXSCREEN) && r.bottom - r.top == GetSystemMetrics(SM_CYSCREEN) ? 1
                                                                                                                  : 0;
}

int32_t anchor_x(const app_anchor& anchor, HWND window) { return resolve(anchor, reference_size(window).cx); }
int32_t anchor_y(const app_anchor& anchor, HWND window) { return resolve(anchor, reference_size(window).cy); }

// Measures the reference once for both axes; either output may be null.
void anchor_point(const app_anchor& ax, const app_anchor& ay, HWND window, int32_t* x, int32_t* y) {
    SIZE s = reference_size(window);
    if (x) *x = resolve(ax, s.cx);
    if (y) *y = resolve(ay, s.cy);
}

void anchor_rect(const app_anchor anchors[4], HWND window, RECT* out) {
    if (!anchors || !out) return;
    SIZE s = reference_size(window);
    int32_t x1 = resolve(anchors[0], s.cx), y1 = resolve(anchors[1], s.cy);
    int32_t x2 = resolve(anchors[2], s.cx), y2 = resolve(anchors[3], s.cy);
    // In a client area 15 wide, a left anchor at absolute 20 and a right one 10 in from the edge
    // resolve to 20 and 5. They are swapped to 5 and 20, so the width never turns negative.
    out->left = x1 < x2 ? x1 : x2;
    out->right = x1 < x2 ? x2 : x1;
    out->top = y1 < y2 ? y1 : y2;
    out->bottom = y1 < y2 ? y2 : y1;
}
