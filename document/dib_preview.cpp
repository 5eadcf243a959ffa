// Preview drawing: handle squares and the transparency checkerboard.
#include "document/dib_preview.h"

namespace {

constexpr BYTE checker_grey = 0xC0;

} // namespace

// Out-of-range edges are clamped, so only the part inside the picture is drawn; a rectangle wholly
// outside, or an inverted one, leaves the loops nothing to do.
void dib_fill_rect(dib* target, COLORREF colour, LONG left, LONG top, LONG right, LONG bottom) {
    if (!dib_is_24bit(target)) return;
    const LONG w = dib_width(target), h = dib_height(target);
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > w) right = w;
    if (bottom > h) bottom = h;
    // dib_blend_pixel at full opacity is a plain replacement.
    for (LONG y = top; y < bottom; y++)
        for (LONG x = left; x < right; x++) dib_blend_pixel(colour, x, y, target, 1.0f, false);
}

dib* dib_checkerboard(LONG width, LONG height, LONG cell) {
    if (cell < 1) return nullptr;
    dib* board = dib_create(width, height, true, 0xFFFFFFFF);
    if (!board) return nullptr;
    BYTE* bits = dib_bits(board);
    for (LONG y = 0; y < height; y++) {
        // The row pointer is fetched anew for each y because rows may be padded. With cell 8,
        // pixel (9, 3) has index sum 1 + 0 and stays white.
        BYTE* p = dib_pixel_ptr_in(board, bits, 0, y);
        for (LONG x = 0; x < width; x++, p += 3)
            if ((y / cell + x / cell) % 2 == 0) p[0] = p[1] = p[2] = checker_grey;
    }
    return board;
}
