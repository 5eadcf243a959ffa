#include "image/filters/dib_filter_area.h"

#include "image/dib_geometry.h"

bool filter_area(const dib* picture, const RECT* clip, const rgn* region, RECT* area) {
    if (!dib_is_valid(picture)) return false;
    const RECT whole{0, 0, dib_width(picture), dib_height(picture)};
    return rect_clip_region(clip, &whole, area, region) != 0;
}
