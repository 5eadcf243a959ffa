// Adjustments of tone: hue/saturation/value, brightness and contrast, channel percentages and
// offsets, whole-picture brightness, automatic levels.
#include "image/filters/dib_filter.h"

#include "image/dib_guard.h"
#include "image/filters/dib_filter_area.h"

#include <cmath>

namespace {

// In automatic levels, a channel range of 253 gives a scale of 1.008 and counts as unchanged,
// while 252 gives 1.012 and does not.
constexpr float scale_tolerance = 0.01f;

int clamp_byte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

} // namespace

void rgb_to_hsv(int r, int g, int b, int* h, int* s, int* v) {
    int max = r > g ? r : g;
    if (b > max) max = b;
    int min = r < g ? r : g;
    if (b < min) min = b;
    *v = max;
    *h = 180;
    *s = 0;
    // Black leaves here with hue 180 and saturation 0, before the division by max.
    if (max == 0) return;
    *s = (max - min) * 255 / max;
    // With max at most 255, a difference of even 1 gives a saturation of at least 1. So 0 means
    // max equals min, and returning here keeps d below from being 0.
    if (*s == 0) return;
    const int d = max - min;
    // Ties go to red, then green.
    if (r == max)
        *h = (g - b) * 60 / d;
    else if (g == max)
        *h = (b - r) * 60 / d + 120;
    else
        *h = (r - g) * 60 / d + 240;
    // Only the red case can go negative: (200, 0, 100) gives -100 * 60 / 200 = -30, which becomes
    // 330.
    if (*h < 0) *h += 360;
}

void hsv_to_rgb(int h, int s, int v, int* r, int* g, int* b) {
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    // Left at 360, the sextant would be 6, which falls to the default case with q set to 0.
    if (h == 360) h = 0;
    const int k = h / 60, f = h % 60;
    const int p = v - s * v / 255;
    // Only one of q and t belongs to each sextant.
    const int q = (k & 1) ? v - f * s * v / 15300 : 0;
    // 15300 is 60 * 255, the full ranges of f and s. For h 30, s 255, v 200, t is 200 - 30 * 255 *
    // 200 / 15300 = 100 and p is 0, giving (200, 100, 0).
    const int t = (k & 1) ? 0 : v - (60 - f) * s * v / 15300;
    switch (k) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
    }
}

int dib_filter_hsv(dib* picture, const RECT* clip, const rgn* region, int hue, int saturation, int value) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    // Any shift, however far below -360 or above 360, comes down to 0..359.
    const int shift = ((hue % 360) + 360) % 360;
    // The integer round trip through hue, saturation and value is not exact: an adjustment
    // that shifts nothing leaves the pixels as they are rather than running it.
    if (shift == 0 && saturation == 0 && value == 0) return 1;
    // Percentages become steps on the 0..255 scale, truncated toward zero: 50 gives 127 and -50
    // gives -127.
    const int ds = saturation * 255 / 100, dv = value * 255 / 100;
    filter_for_each(picture, area, region, 3, [=](BYTE* p, int, int) {
        int h, s, v;
        rgb_to_hsv(p[2], p[1], p[0], &h, &s, &v);
        h += shift;
        // The sum reaches at most 718, which wraps to 358. Exactly 360 is left alone, since
        // hsv_to_rgb takes it as 0.
        if (h > 360) h = (h - 361) % 360 + 1;
        // A grey's hue of 180 is a placeholder, so raising its saturation would tint it.
        if (s != 0) s = clamp_byte(s + ds); // greys stay grey
        v = clamp_byte(v + dv);
        int r, g, b;
        hsv_to_rgb(h, s, v, &r, &g, &b);
        p[0] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
    });
    return 1;
}

int dib_filter_brightness_contrast(dib* picture, const RECT* clip, const rgn* region, int brightness, int contrast) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    filter_for_each(picture, area, region, 3, [=](BYTE* p, int, int) {
        for (int c = 0; c < 3; c++) {
            int v = p[c];
            if (brightness != 0) {
                // Brightening moves toward white, darkening toward black.
                const int room = brightness < 0 ? v : 255 - v;
                // The percentage applies to the room left, so 100 reaches white and -100 black.
                // For v 100, brightness 50 adds 50 * 155 / 100 = 77, while -50 takes away 50.
                v = clamp_byte(v + brightness * room / 100);
            }
            // Contrast works on the already brightened value and scales its distance from 128: at
            // contrast 50, 100 becomes 150 * -28 / 100 + 128 = 86. At -100 every value becomes
            // 128.
            if (contrast != 0) v = clamp_byte((contrast + 100) * (v - 128) / 100 + 128);
            p[c] = static_cast<BYTE>(v);
        }
    });
    return 1;
}

int dib_filter_channel_percent(dib* picture, const RECT* clip, const rgn* region, int red, int green, int blue) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    // Ordered blue, green, red to match the pixel bytes indexed by c.
    const int percent[3] = {blue, green, red};
    filter_for_each(picture, area, region, 3, [&](BYTE* p, int, int) {
        for (int c = 0; c < 3; c++)
            if (percent[c] != 0) p[c] = static_cast<BYTE>(clamp_byte(p[c] + percent[c] * p[c] / 100));
    });
    return 1;
}

int dib_filter_brightness(dib* picture, int percent) {
    if (!dib_is_valid(picture)) return 0;
    if (percent == 0) return 1;
    const int width = dib_width(picture), height = dib_height(picture);
    // Rounds the row's bits up to whole bytes, so 10 pixels at 1 bit take 2 bytes; stride padding
    // beyond them is not changed.
    const size_t row_bytes = (static_cast<size_t>(width) * dib_bits_per_pixel(picture) + 7) / 8;
    const size_t stride = dib_row_stride(picture);
    dib_will_write(picture, nullptr);
    BYTE* bits = dib_bits(picture);
    for (int y = 0; y < height; y++) {
        BYTE* p = bits + stride * y;
        for (size_t i = 0; i < row_bytes; i++) p[i] = static_cast<BYTE>(clamp_byte(p[i] + p[i] * percent / 100));
    }
    return 1;
}

int dib_filter_channel_offset(dib* picture, const RECT* clip, const rgn* region, int red, int green, int blue) {
    RECT area;
    if (!filter_colour_area(picture, clip, region, &area)) return 0;
    // Clamping loses differences, so the opposite offset need not restore a pixel: 250 + 10 stops
    // at 255, and -10 then gives 245.
    filter_for_each(picture, area, region, 3, [=](BYTE* p, int, int) {
        p[0] = static_cast<BYTE>(clamp_byte(p[0] + blue));
        p[1] = static_cast<BYTE>(clamp_byte(p[1] + green));
        p[2] = static_cast<BYTE>(clamp_byte(p[2] + red));
    });
    return 1;
}

dib* dib_filter_auto_levels(dib* picture, const RECT* clip, const rgn* region) {
    RECT area;
    if (!filter_area(picture, clip, region, &area)) return nullptr;
    int n = dib_bits_per_pixel(picture) / 8;
    if (n > 3) n = 3;
    if (n == 0) return picture;
    // The walk steps by the full pixel size while n limits the stretch to three channels, so the
    // fourth byte of a 32-bit pixel is passed over unchanged.
    const int bytes = dib_bits_per_pixel(picture) / 8;
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    filter_for_each(picture, area, region, bytes, [&](BYTE* p, int, int) {
        for (int c = 0; c < n; c++) {
            if (p[c] < lo[c]) lo[c] = p[c];
            if (p[c] > hi[c]) hi[c] = p[c];
        }
    });
    float scale[3];
    bool all_near_one = true;
    for (int c = 0; c < n; c++) {
        // The substitute range gives a scale of exactly 1, which leaves the channel unchanged and
        // avoids dividing by zero.
        if (lo[c] >= hi[c]) lo[c] = 0, hi[c] = 255; // flat, or nothing selected
        scale[c] = 255.0f / static_cast<float>(hi[c] - lo[c]);
        if (std::fabs(scale[c] - 1.0f) > scale_tolerance) all_near_one = false;
    }
    // One channel outside the tolerance is enough for all of them to be stretched, including those
    // near 1.
    if (all_near_one) return picture;
    // Announced only now, because the measuring pass writes nothing and the return above leaves
    // the picture untouched.
    dib_will_write(picture, &area);
    filter_for_each(picture, area, region, bytes, [&](BYTE* p, int, int) {
        for (int c = 0; c < n; c++) {
            const long double stretched = static_cast<long double>(p[c] - lo[c]) * scale[c];
            // No clamp is needed, since every selected byte lies within lo..hi. With a range of
            // 50..150 the scale is 2.55, and 100 becomes 127.
            p[c] = static_cast<BYTE>(static_cast<int>(stretched));
        }
    });
    return picture;
}
