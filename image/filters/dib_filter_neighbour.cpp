// Filters that look at neighbouring pixels: mosaic, scatter and convolution.
#include "image/filters/dib_filter.h"

#include "image/dib_guard.h"
#include "image/filters/dib_filter_area.h"
#include "platform/crt_random.h"
#include "platform/system/win_time.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float scale_tolerance = 0.01f;
constexpr int min_scatter_radius = 3;

// The scale and bias applied to a sum, kept within 0..255 (huge weights of both signs can still
// meet as inf - inf: such a sum counts as 0).
inline void store_sum(BYTE* out, float sum, bool apply_scale, float scale, int bias) {
    if (apply_scale) sum = sum * scale;
    sum = sum + static_cast<float>(bias);
    *out = sum > 255.0f ? 255 : (sum >= 0.0f ? static_cast<BYTE>(sum) : 0);
}

// True when no sum of weighted samples can round in float: every weight is a whole multiple of
// 2^-k for some k, and 255 x the sum of the weights' sizes stays below 2^(24 - k), so every
// product and every partial sum is a multiple of 2^-k below 2^(24 - k), which float holds exactly.
bool convolution_is_exact(const float* kernel, int width, int height) {
    int k = 0;
    double total = 0.0;
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); i++) {
        const double w = kernel[i];
        while (k <= 24 && std::ldexp(w, k) != std::floor(std::ldexp(w, k))) k++;
        if (k > 24) return false;
        total += std::fabs(w);
    }
    return 255.0 * total < std::ldexp(1.0, 24 - k);
}

// The sums of one row of pixels, all of whose samples lie inside the picture: count floats (the
// pixels' bytes), weight by weight; row_at(i, j) gives the first sample byte for kernel column i
// and row j. The loop over the bytes runs in vector lanes.
template <typename RowAt>
void sum_row(float* sums, size_t count, const float* kernel, int width, int height, RowAt row_at) {
    std::fill(sums, sums + count, 0.0f);
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) {
            const float w = kernel[static_cast<size_t>(j) * width + i];
            if (w == 0.0f) continue;
            const BYTE* s = row_at(i, j);
            for (size_t b = 0; b < count; b++) sums[b] += w * static_cast<float>(s[b]);
        }
}

} // namespace

dib* dib_filter_mosaic(dib* picture, const RECT* clip, const rgn* region, int size) {
    RECT area;
    if (!filter_area(picture, clip, region, &area)) return nullptr;
    const int n = dib_bits_per_pixel(picture) / 8;
    if (n == 0) return picture;
    if (size < 1) size = 1;
    const int width = dib_width(picture), height = dib_height(picture);
    // Blocks reach past the area by less than a block, never past the picture.
    const RECT blocks{area.left, area.top, area.right + std::min(size, width), area.bottom + std::min(size, height)};
    dib_will_write(picture, &blocks);
    BYTE* bits = dib_bits(picture);
    for (int y0 = area.top; y0 < area.bottom; y0 += size) {
        for (int x0 = area.left; x0 < area.right; x0 += size) {
            if (!filter_selected(region, x0, y0)) continue; // an unselected corner keeps its block
            BYTE corner[4];
            std::memcpy(corner, dib_pixel_ptr_in(picture, bits, x0, y0), static_cast<size_t>(n));
            // A block may reach past the area's right and bottom edges, never past the picture.
            for (int y = y0; y < y0 + size && y < height; y++) {
                BYTE* p = dib_pixel_ptr_in(picture, bits, x0, y);
                for (int x = x0; x < x0 + size && x < width; x++, p += n)
                    if (filter_selected(region, x, y)) std::memcpy(p, corner, static_cast<size_t>(n));
            }
        }
    }
    return picture;
}

dib* dib_filter_scatter_seeded(dib* picture, const RECT* clip, const rgn* region, int radius, uint32_t seed) {
    RECT area;
    if (!filter_area(picture, clip, region, &area)) return nullptr;
    const int n = dib_bits_per_pixel(picture) / 8;
    if (n == 0) return picture;
    if (radius < min_scatter_radius) radius = min_scatter_radius;
    dib* source = dib_clone(picture);
    if (!source) return nullptr;
    dib_will_write(picture, &area);
    const int width = dib_width(picture), height = dib_height(picture);
    BYTE* from = dib_bits(source);
    // A generator of its own: the shared one is not disturbed.
    crt_random_state random;
    random.seed(seed);
    filter_for_each(picture, area, region, n, [&](BYTE* p, int x, int y) {
        const int dx = random.next() % radius;
        const int dy = random.next() % radius;
        if ((dx == 0 && dy == 0) || x + dx >= width || y + dy >= height) return;
        std::memcpy(p, dib_pixel_ptr_in(source, from, x + dx, y + dy), static_cast<size_t>(n));
    });
    dib_free(source);
    return picture;
}

dib* dib_filter_scatter(dib* picture, const RECT* clip, const rgn* region, int radius) {
    return dib_filter_scatter_seeded(picture, clip, region, radius, GetTickCount());
}

dib* dib_filter_convolve(const dib* picture, const RECT* clip, const rgn* region, const float* kernel, int width,
                         int height, float scale, int bias) {
    if (!dib_is_valid(picture) || !kernel || width < 1 || height < 1) return nullptr;
    // A weight or scale that is not a number would paint every pixel it touches black.
    if (!std::isfinite(scale)) return nullptr;
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); i++)
        if (!std::isfinite(kernel[i])) return nullptr;
    dib* result = dib_clone(picture);
    if (!result) return nullptr;
    RECT area;
    const int n = dib_bits_per_pixel(picture) / 8;
    if (n == 0 || !filter_area(picture, clip, region, &area)) return result;
    // The kernel covers offsets -hw .. width-1-hw: for odd sizes -hw..hw; an even size has one
    // more column (row) before the pixel, so every weight read lies inside the kernel.
    const int hw = width / 2, hh = height / 2;
    const int picture_width = dib_width(picture), picture_height = dib_height(picture);
    const bool apply_scale = std::fabs(scale - 1.0f) > scale_tolerance;
    const BYTE* in = dib_bits(picture);
    BYTE* out_bits = dib_bits(result);
    const size_t stride = dib_row_stride(picture);
    auto pixel = [&](int x, int y) {
        return in + stride * static_cast<size_t>(picture_height - 1 - y) + static_cast<size_t>(x) * n;
    };
    const int channels = n < 4 ? n : 4;
    // The pixel's sums of weighted samples, each step rounded to float as the filter has always
    // rounded it.
    auto convolve_pixel = [&](int x, int y) {
        float sums[4];
        for (int c = 0; c < channels; c++) sums[c] = 0.0f;
        const BYTE* centre = pixel(x, y);
        for (int j = -hh; j < height - hh; j++) {
            const float* row = kernel + static_cast<size_t>(j + hh) * width;
            for (int i = -hw; i < width - hw; i++) {
                const int sx = x + i, sy = y + j;
                // Samples outside the picture count as the pixel itself.
                const BYTE* s = (sx < 0 || sy < 0 || sx >= picture_width || sy >= picture_height) ? centre
                                                                                                  : pixel(sx, sy);
                const long double weight = row[i + hw];
                for (int c = 0; c < channels; c++)
                    sums[c] = static_cast<float>(static_cast<long double>(sums[c]) + s[c] * weight);
            }
        }
        BYTE* out = out_bits + stride * static_cast<size_t>(picture_height - 1 - y) + static_cast<size_t>(x) * n;
        for (int c = 0; c < channels; c++) store_sum(out + c, sums[c], apply_scale, scale, bias);
    };
    // Where no sum can round (convolution_is_exact), the sums are the same in any order and
    // precision: the pixels whose samples all lie inside the picture are then summed a row at a
    // time, weight by weight, in float lanes.
    const int inner_left = std::max(static_cast<int>(area.left), hw);
    const int inner_right = std::min(static_cast<int>(area.right), picture_width - (width - 1 - hw));
    const bool rows_at_once = channels == n && inner_left < inner_right && convolution_is_exact(kernel, width, height);
    std::vector<float> sums;
    if (rows_at_once) sums.resize(static_cast<size_t>(inner_right - inner_left) * n);
    for (int y = area.top; y < area.bottom; y++) {
        const bool inner_row = rows_at_once && y - hh >= 0 && y + (height - 1 - hh) < picture_height;
        if (!inner_row) {
            for (int x = area.left; x < area.right; x++)
                if (filter_selected(region, x, y)) convolve_pixel(x, y);
            continue;
        }
        for (int x = area.left; x < inner_left; x++)
            if (filter_selected(region, x, y)) convolve_pixel(x, y);
        sum_row(sums.data(), sums.size(), kernel, width, height,
                [&](int i, int j) { return pixel(inner_left + i - hw, y + j - hh); });
        BYTE* out = out_bits + stride * static_cast<size_t>(picture_height - 1 - y) +
                    static_cast<size_t>(inner_left) * n;
        for (int x = inner_left; x < inner_right; x++, out += n) {
            if (!filter_selected(region, x, y)) continue;
            const float* pixel_sums = sums.data() + static_cast<size_t>(x - inner_left) * n;
            for (int c = 0; c < n; c++) store_sum(out + c, pixel_sums[c], apply_scale, scale, bias);
        }
        for (int x = inner_right; x < area.right; x++)
            if (filter_selected(region, x, y)) convolve_pixel(x, y);
    }
    return result;
}
