/*
 * Combines a source picture or a plain colour into a 24-bit destination, in place. dib_composite
 * chooses between a plain blit and the job functions according to which of source and mask are
 * given. Both masked functions run one shared walk and differ only in how a mask byte becomes a
 * weight, while dib_blend_rect has its own loop for opacity, colour key and inversion. Each job is
 * first cut down to an extent of rows and columns relative to its rectangle, and no state here
 * outlives a call.
 */
#include "image/dib_composite.h"

#include "image/dib_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float full_opacity_tolerance = 0.01f;

bool is_picture(const dib* d, int bits) { return dib_is_valid(d) && dib_bits_per_pixel(d) == bits; }

// The part of a job's rectangle that is walked: rows [row0, row1) and columns [col0, col1) of
// the rectangle, destination pixel (x + j, y + i).
struct extent {
    // The zero defaults make an untouched extent empty, which is how job_extent reports that
    // nothing is in range.
    int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    bool empty() const { return row1 <= row0 || col1 <= col0; }
};

// The width actually used is the smallest of what the destination, the source and the mask
// have from their offsets and the job's own size; the destination clips the rows and columns.
extent job_extent(const dib* destination, int x, int y, const dib* source, int sx, int sy, const dib* mask, int mx,
                  int my, int width, int height) {
    // 64-bit arithmetic keeps differences such as dw - x from overflowing for extreme offsets.
    const int64_t dw = dib_width(destination), dh = dib_height(destination);
    int64_t w = std::min<int64_t>(width, dw - x), h = std::min<int64_t>(height, dh - y);
    if (source) {
        w = std::min<int64_t>(w, int64_t(dib_width(source)) - sx);
        h = std::min<int64_t>(h, int64_t(dib_height(source)) - sy);
    }
    if (mask) {
        w = std::min<int64_t>(w, int64_t(dib_width(mask)) - mx);
        h = std::min<int64_t>(h, int64_t(dib_height(mask)) - my);
    }
    extent e;
    if (w <= 0 || h <= 0) return e;
    // A negative x skips the columns left of the destination: with x = -5, width 20 and a
    // destination 10 wide, w is 15 and columns 5 to 14 land on pixels 0 to 9. Negative source or
    // mask offsets are not cut here; the walks skip those pixels one by one.
    e.row0 = int(std::max<int64_t>(0, -int64_t(y)));
    e.row1 = int(std::min<int64_t>(h, dh - y));
    e.col0 = int(std::max<int64_t>(0, -int64_t(x)));
    e.col1 = int(std::min<int64_t>(w, dw - x));
    return e;
}

void colour_bytes(COLORREF c, BYTE out[3]) {
    out[0] = BYTE(c >> 16); // blue
    out[1] = BYTE(c >> 8);  // green
    out[2] = BYTE(c);       // red
}

COLORREF pixel_colour(const BYTE* p) { return COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16; }

// One pixel through a weight k out of 256: 0 keeps, 255 takes the new value.
void blend_weighted(BYTE* d, const BYTE* s, int k) {
    if (k <= 0) return;
    // Dividing by 256 would leave full weight one short: 0 towards 255 at weight 255 gives 65025 /
    // 256 = 254, so 255 copies instead.
    if (k >= 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        return;
    }
    // Weight 128 takes 100 towards 200 to 150; a small step can vanish, as weight 1 over a
    // difference of 100 adds 100 / 256 = 0.
    for (int c = 0; c < 3; ++c) d[c] = BYTE(d[c] + k * (int(s[c]) - int(d[c])) / 256);
}

// Walks the job's pixels through a weight function of the mask byte.
template <typename Weight>
int masked_walk(dib* destination, int x, int y, const dib* source, int sx, int sy, const dib* mask, int mx, int my,
                COLORREF colour, int width, int height, Weight weight) {
    if (!is_picture(destination, 24) || !is_picture(mask, 8) || (source && !is_picture(source, 24))) return 0;
    const extent e = job_extent(destination, x, y, source, sx, sy, mask, mx, my, width, height);
    if (e.empty()) return 0;
    BYTE fill[3];
    colour_bytes(colour, fill);
    BYTE* dbits = dib_bits(destination);
    const BYTE* mbits = dib_bits(mask);
    const BYTE* sbits = source ? dib_bits(source) : nullptr;
    // With no negative offset the extent alone keeps every position inside its picture, so the
    // pointers need no check; otherwise the second loop asks for each pixel and skips null ones.
    const bool direct = x >= 0 && y >= 0 && sx >= 0 && sy >= 0 && mx >= 0 && my >= 0;
    for (int i = e.row0; i < e.row1; ++i) {
        if (direct) {
            // Running row addresses: every position of this row lies inside its picture.
            BYTE* d = dib_pixel_ptr_in(destination, dbits, x + e.col0, y + i);
            const BYTE* m = dib_pixel_ptr_in(mask, const_cast<BYTE*>(mbits), mx + e.col0, my + i);
            const BYTE* s = source ? dib_pixel_ptr_in(source, const_cast<BYTE*>(sbits), sx + e.col0, sy + i) : fill;
            for (int j = e.col0; j < e.col1; ++j, d += 3, ++m) {
                blend_weighted(d, s, weight(*m));
                // The fill colour is a single pixel, so s stays on it when there is no source.
                if (source) s += 3;
            }
            continue;
        }
        for (int j = e.col0; j < e.col1; ++j) {
            const BYTE* m = dib_pixel_ptr(mask, mx + j, my + i);
            const BYTE* s = source ? dib_pixel_ptr(source, sx + j, sy + i) : fill;
            BYTE* d = dib_pixel_ptr(destination, x + j, y + i);
            if (m && s && d) blend_weighted(d, s, weight(*m));
        }
    }
    return 1;
}

} // namespace

int dib_composite_masked(const dib_masked_job& job) {
    return masked_walk(job.destination, job.x, job.y, job.source, job.source_x, job.source_y, job.mask, job.mask_x,
                       job.mask_y, job.colour, job.width, job.height, [](BYTE m) { return int(m); });
}

int dib_blend_masked(const dib_masked_opacity_job& job) {
    // Above 1 the mask is strengthened (weights kept within 255), as the layer composition does.
    const float opacity = mask_factor_within_range(job.opacity);
    if (opacity <= full_opacity_tolerance) return 0;
    // The weight of each mask byte, worked out once per call.
    int weights[256];
    // At opacity 0.5 mask byte 200 weighs 100; a product above 255 is held at 255, which
    // blend_weighted treats as a full copy.
    for (int m = 0; m < 256; ++m) weights[m] = std::clamp(round_nearest(float(m) * opacity), 0, 255);
    return masked_walk(job.destination, job.x, job.y, job.source, job.source_x, job.source_y, job.mask, job.mask_x,
                       job.mask_y, job.colour, job.width, job.height, [&weights](BYTE m) { return weights[m]; });
}

int dib_blend_rect(const dib_rect_job& job) {
    dib* destination = job.destination;
    const dib* source = job.source;
    if (!is_picture(destination, 24) || (source && !is_picture(source, 24))) return 0;
    const extent e = job_extent(destination, job.x, job.y, source, job.source_x, job.source_y, nullptr, 0, 0, job.width,
                                job.height);
    if (e.empty()) return 0;
    COLORREF key = job.key_colour;
    if (job.key_from_source) {
        const dib* keyed = source ? source : destination;
        // Read before the loop, which may repaint this very pixel when the destination is keyed.
        key = pixel_colour(dib_bits(keyed)); // the first stored pixel: bottom-left
    }
    const int tolerance = job.tolerance & 0xFF;
    const float opacity = opacity_within_range(job.opacity);
    const bool full = std::fabs(opacity - 1.0f) <= full_opacity_tolerance;
    BYTE fill[3];
    colour_bytes(job.colour, fill);
    for (int i = e.row0; i < e.row1; ++i)
        for (int j = e.col0; j < e.col1; ++j) {
            BYTE* d = dib_pixel_ptr(destination, job.x + j, job.y + i);
            if (!d) continue;
            // Inversion comes before source, key and opacity, though a source that is given still
            // limits the extent.
            if (job.invert) {
                d[0] = BYTE(255 - d[0]);
                d[1] = BYTE(255 - d[1]);
                d[2] = BYTE(255 - d[2]);
                continue;
            }
            const BYTE* s = fill;
            if (source) {
                s = dib_pixel_ptr(source, job.source_x + j, job.source_y + i);
                if (!s) continue;
                if (job.key && colour_within_tolerance(pixel_colour(s), key, tolerance)) continue;
            } else if (job.key && !colour_within_tolerance(pixel_colour(d), key, tolerance)) {
                continue;
            }
            if (full) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else {
                // The float result is cut, not rounded: 101 towards 200 at 0.5 is 150.5 and
                // becomes 150.
                for (int c = 0; c < 3; ++c) d[c] = BYTE(float(d[c]) + float(int(s[c]) - int(d[c])) * opacity);
            }
        }
    return 1;
}

int dib_composite(dib* destination, int x, int y, int width, int height, const dib* source, const dib* mask,
                  COLORREF colour, float opacity) {
    // The results of the functions called below are dropped, so a 1 does not show that pixels
    // changed.
    if (!destination) return 0;
    if (source && !mask) {
        dib_blit(destination, x, y, width, height, source, 0, 0, width, height, false);
    } else if (source) {
        // The jobs are filled by position, so reordering the fields of a job structure means
        // reordering the values here too.
        dib_composite_masked(dib_masked_job{destination, x, y, source, 0, 0, mask, 0, 0, colour, width, height});
    } else if (mask) {
        dib_blend_masked(
            dib_masked_opacity_job{destination, x, y, nullptr, 0, 0, mask, 0, 0, colour, opacity, width, height});
    } else {
        dib_blend_rect(
            dib_rect_job{destination, x, y, nullptr, 0, 0, false, false, false, 0, 0, colour, opacity, width, height});
    }
    return 1;
}
