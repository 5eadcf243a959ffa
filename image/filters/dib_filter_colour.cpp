// Adjustments that recolour pixels: grey, threshold, invert, gradient map, colour replacement.
#include "image/filters/dib_filter.h"

#include "image/dib_geometry.h"
#include "image/filters/dib_filter_area.h"

namespace {

// The single-precision weights, widened as they are.
constexpr double weight_red = 0.299f;
constexpr double weight_green = 0.584f;
constexpr double weight_blue = 0.144f;

} // namespace

BYTE rgb_to_grey(int r, int g, int b) {
    const float sum = static_cast<float>(weight_red * r + weight_green * g + weight_blue * b);
    // Tested before the cast because a larger float does not fit a BYTE: white sums to about 261.9
    // and returns 255.
    if (sum > 255.0f) return 255;
    return static_cast<BYTE>(sum);
}

int dib_filter_grey(dib* picture, const RECT* clip, const rgn* region) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    // The grey is computed from all three bytes before the chained assignment stores it, so no
    // channel is read after being overwritten.
    filter_for_each(picture, area, region, 3,
                    [](BYTE* p, int, int) { p[0] = p[1] = p[2] = rgb_to_grey(p[2], p[1], p[0]); });
    return 1;
}

int dib_filter_threshold(dib* picture, const RECT* clip, const rgn* region) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    // Starting with the range reversed lets the first selected pixel set both ends.
    int lo = 255, hi = 0;
    filter_for_each(picture, area, region, 3, [&](BYTE* p, int, int) {
        const int grey = rgb_to_grey(p[2], p[1], p[0]);
        if (grey < lo) lo = grey;
        if (grey > hi) hi = grey;
    });
    // Each half truncates by itself: 51 and 101 give 25 + 50 = 75. For a flat area the result
    // never exceeds its grey, so the whole area turns white.
    const int threshold = lo / 2 + hi / 2;
    // The range pass wrote nothing, so this one recomputes the same greys.
    filter_for_each(picture, area, region, 3, [threshold](BYTE* p, int, int) {
        const BYTE level = rgb_to_grey(p[2], p[1], p[0]) >= threshold ? 255 : 0;
        p[0] = p[1] = p[2] = level;
    });
    return 1;
}

int dib_filter_invert(dib* picture, const RECT* clip, const rgn* region) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    filter_for_each(picture, area, region, 3, [](BYTE* p, int, int) {
        p[0] = static_cast<BYTE>(255 - p[0]);
        p[1] = static_cast<BYTE>(255 - p[1]);
        p[2] = static_cast<BYTE>(255 - p[2]);
    });
    return 1;
}

int dib_filter_gradient_map(dib* picture, const RECT* clip, const rgn* region, const dib* palette, int low, int high) {
    RECT area;
    // The palette is checked before filter_colour_area, so a refused call announces no write. The
    // width of 256 keeps every m from 0 to 255 inside the row.
    if (!dib_is_24bit(palette) || dib_width(palette) != 256 || high < low) return 0;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    const BYTE* top_row = dib_pixel_ptr(palette, 0, 0);
    filter_for_each(picture, area, region, 3, [=](BYTE* p, int, int) {
        int m = p[0];
        if (p[1] > m) m = p[1];
        if (p[2] > m) m = p[2];
        // Pixels outside the range keep their colour; with low 100, a pixel whose largest channel
        // is 99 is untouched.
        if (m < low || m > high) return;
        const BYTE* entry = top_row + 3 * m;
        p[0] = entry[0];
        p[1] = entry[1];
        p[2] = entry[2];
    });
    return 1;
}

int dib_filter_replace_colour(dib* picture, const RECT* clip, const rgn* region, COLORREF key, COLORREF colour,
                              int tolerance) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    filter_for_each(picture, area, region, 3, [=](BYTE* p, int, int) {
        // Pixel bytes run blue, green, red, so they are passed in reverse to build a COLORREF
        // comparable with the key.
        if (!colour_within_tolerance(RGB(p[2], p[1], p[0]), key, tolerance)) return;
        p[0] = GetBValue(colour);
        p[1] = GetGValue(colour);
        p[2] = GetRValue(colour);
    });
    return 1;
}
