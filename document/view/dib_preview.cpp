// Preview drawing: handle squares and the transparency checkerboard.
#include "document/view/dib_preview.h"

#include "image/drawing/dib_draw.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_record.h"
#include "image/regions/rgn_shape.h"

#include <cstring>

namespace {

// The same byte goes into all three colour bytes of a pixel, so their order does not matter.
constexpr BYTE checker_grey = 0xC0;

// Right and bottom are exclusive, so the lines stop one pixel short of them: (10, 10, 14, 13)
// touches columns 10 to 13 and rows 10 to 12.
void rect_edges(dib* target, LONG left, LONG top, LONG right, LONG bottom, bool invert) {
    dib_draw_line(target, left, top, right - 1, top, 0, 1.0f, invert);
    dib_draw_line(target, right - 1, top, right - 1, bottom - 1, 0, 1.0f, invert);
    dib_draw_line(target, left, bottom - 1, right - 1, bottom - 1, 0, 1.0f, invert);
    dib_draw_line(target, left, top, left, bottom - 1, 0, 1.0f, invert);
}

// Takes over the region and frees it after drawing. Null is let through, so callers can pass the
// result of a create call unchecked.
void border_inverted(dib* target, rgn* region) {
    if (!region) return;
    rgn_draw_border(target, region, 0, 1.0f, true);
    rgn_free(region);
}

} // namespace

void dib_draw_line_inverted(dib* target, LONG x0, LONG y0, LONG x1, LONG y1) {
    dib_draw_line(target, x0, y0, x1, y1, 0, 1.0f, true);
}

void dib_draw_rect_outline_inverted(dib* target, LONG left, LONG top, LONG right, LONG bottom) {
    rect_edges(target, left, top, right, bottom, true);
}

void dib_draw_rect_outline_black(dib* target, LONG left, LONG top, LONG right, LONG bottom) {
    rect_edges(target, left, top, right, bottom, false);
}

void dib_draw_ellipse_outline_inverted(dib* target, LONG cx, LONG cy, LONG radius_x, LONG radius_y) {
    if (!target || radius_x <= 0 || radius_y <= 0) return;
    border_inverted(target, rgn_create_ellipse(cx, cy, radius_x, radius_y));
}

void dib_draw_round_rect_outline_inverted(dib* target, LONG corner_radius, LONG cx, LONG cy, LONG half_width,
                                          LONG half_height) {
    if (!target || corner_radius < 1 || half_width < 1 || half_height < 1) return;
    border_inverted(target, rgn_create_round_rect(corner_radius, cx, cy, half_width, half_height));
}

void dib_fill_rect(dib* target, COLORREF colour, LONG left, LONG top, LONG right, LONG bottom) {
    if (!dib_is_24bit(target)) return;
    const LONG w = dib_width(target), h = dib_height(target);
    // Clipping once here keeps the loops on existing pixels. A rectangle beside the picture ends
    // up with left >= right: with w 100, columns 120 to 140 become 120 to 100 and nothing is
    // drawn.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > w) right = w;
    if (bottom > h) bottom = h;
    // dib_blend_pixel at full opacity is a plain replacement.
    for (LONG y = top; y < bottom; y++)
        for (LONG x = left; x < right; x++) dib_blend_pixel(colour, x, y, target, 1.0f, false);
}

dib* dib_checkerboard(LONG width, LONG height, LONG cell) {
    // A cell of 0 would divide by zero in the parity test below.
    if (cell < 1) return nullptr;
    dib* board = dib_create(width, height, true, 0xFFFFFFFF);
    if (!board) return nullptr;
    BYTE* bits = dib_bits(board);
    for (LONG y = 0; y < height; y++) {
        BYTE* p = dib_pixel_ptr_in(board, bits, 0, y);
        // A row two cells down repeats this one.
        if (y >= 2 * cell) {
            // Rows are filled from the top down, so the source row is already finished. With cell
            // 8, rows 0 to 15 are computed and row 16 copies row 0.
            std::memcpy(p, dib_pixel_ptr_in(board, bits, 0, y - 2 * cell), size_t(width) * 3);
            continue;
        }
        // With cell 8, pixel (8, 0) gives 0 + 1, which is odd, and stays white; (8, 8) gives 1 + 1
        // and turns grey.
        for (LONG x = 0; x < width; x++, p += 3)
            if ((y / cell + x / cell) % 2 == 0) p[0] = p[1] = p[2] = checker_grey;
    }
    return board;
}
