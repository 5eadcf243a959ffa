/*
 * Works out the rectangle an adjustment may touch; the 24-bit variant also announces it to the
 * picture's watcher, but not before the depth and a non-empty area are confirmed.
 */
#include "image/filters/dib_filter_area.h"

#include "image/dib_geometry.h"
#include "image/dib_guard.h"

bool filter_area(const dib* picture, const RECT* clip, const rgn* region, RECT* area) {
    if (!dib_is_valid(picture)) return false;
    const RECT whole{0, 0, dib_width(picture), dib_height(picture)};
    return rect_clip_region(clip, &whole, area, region) != 0;
}

bool filter_colour_area(dib* picture, const RECT* clip, const rgn* region, RECT* area) {
    if (!dib_is_24bit(picture) || !filter_area(picture, clip, region, area)) return false;
    dib_will_write(picture, area);
    return true;
}
