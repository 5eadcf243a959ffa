#pragma once
// The area and selection walk the adjustments and filters share.
#include "image/dib_core.h"
#include "image/regions/rgn_record.h"

// The picture's rectangle intersected with the region's bounds and the clip rectangle; false
// when that is empty (or the picture is not valid).
bool filter_area(const dib* picture, const RECT* clip, const rgn* region, RECT* area);
// The same for an adjustment about to recolour the area of a 24-bit picture in place: false for
// any other picture; the picture's watcher is told the area (image/dib_guard.h).
bool filter_colour_area(dib* picture, const RECT* clip, const rgn* region, RECT* area);

// Whether (x, y) of the picture is selected: no region, or a non-zero cell.
inline bool filter_selected(const rgn* region, int x, int y) {
    if (!region) return true;
    if (!region->cells) return false;
    const long cx = long(x) - region->x, cy = long(y) - region->y;
    if (cx < 0 || cy < 0 || cx >= region->width || cy >= region->height) return false;
    return region->cells[cy * region->width + cx] != 0;
}

// Calls f(pixel address, x, y) for every selected pixel of the area, rows from the top, each
// row left to right. `bytes` is the pixel size in bytes.
template <class F> void filter_for_each(dib* picture, const RECT& area, const rgn* region, int bytes, F f) {
    BYTE* bits = dib_bits(picture);
    for (int y = area.top; y < area.bottom; y++) {
        BYTE* p = dib_pixel_ptr_in(picture, bits, area.left, y);
        // The area lies inside the region's bounds, so its cells are a plain row.
        const DWORD* cells = nullptr;
        if (region) {
            if (!region->cells) return;
            cells = region->cells + long(y - region->y) * region->width + (area.left - region->x);
        }
        for (int x = area.left; x < area.right; x++, p += bytes)
            if (!cells || cells[x - area.left]) f(p, x, y);
    }
}
