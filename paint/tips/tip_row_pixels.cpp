/*
 * Narrows a dab row's painted flags to the selection and fills its colours from a tiled pattern or
 * one pen colour, both arrays indexed from the stretch's first pixel.
 */
#include "paint/tips/tip_row_pixels.h"

#include "image/dib_core.h"
#include "image/regions/rgn_record.h"

bool tip_keep_selected(const rgn* selection, LONG x0, LONG y, LONG count, BYTE* painted) {
    if (!selection) return true;
    bool any = false;
    for (LONG i = 0; i < count; ++i) {
        if (!painted[i]) continue;
        DWORD cell = 0;
        painted[i] = rgn_get_cell(selection, x0 + i, y, &cell) ? 1 : 0;
        any = any || painted[i];
    }
    return any;
}

void tip_colour_run(const dib* pattern, BYTE r, BYTE g, BYTE b, LONG x0, LONG y, LONG count, BYTE* colours) {
    if (!pattern) {
        for (LONG i = 0; i < count; ++i) colours[3 * i] = b, colours[3 * i + 1] = g, colours[3 * i + 2] = r;
        return;
    }
    // The row is fixed for the stretch while the column wraps: width 4 and x0 6 give columns 2, 3,
    // 0, 1.
    const int width = dib_width(pattern), row = int(y % dib_height(pattern));
    for (LONG i = 0, column = x0 % width; i < count; ++i, column = column + 1 == width ? 0 : column + 1) {
        const COLORREF c = dib_get_pixel(pattern, int(column), row);
        colours[3 * i] = GetBValue(c), colours[3 * i + 1] = GetGValue(c), colours[3 * i + 2] = GetRValue(c);
    }
}
