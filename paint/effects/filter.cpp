// Kernel filters, edge kernels, auto levels, mosaic and scatter, and the motion and spin blurs.
#include "paint/effects/filter.h"

#include "image/dib_geometry.h"
#include "image/filters/dib_filter.h"
#include "paint/effects/fx_layer.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Filters that change a layer's pixels in one of two ways. The kernel, levels, mosaic and scatter
// filters get a new picture for the painted box from the dib routines and install it in the layer,
// which owns it from then on. The two blurs read the unchanged layer through a layer_reader,
// gather each output pixel in a blur_sum, write it into a separate work layer and copy the
// selected part back only when every pixel is done. The work layer is needed because neighbouring
// outputs share source pixels.
constexpr float root2 = 1.4142f;
constexpr double pi_single = 3.1415925;

// clang-format off
constexpr float k0[] = {-4, -3, -2, -1, 0, -3, 0, 0, 0, 1, -2, 0, 0, 0, 2, -1, 0, 0, 0, 3, 0, 1, 2, 3, 4};
constexpr float k1[] = {-1, -1, -1, -1, 0, -1, -1, -1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, 1, 1, 1};
constexpr float k2[] = {-11, -9, -13, -8, 0, -12, -11, -10, 0, 11, -10, -9, 1, 9, 10, -9, 0, 11, 10, 11, 0, 11, 10, 9, 10};
constexpr float k3[] = {-5, -2, 0, 0, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, 0, 0, 2, 6};
constexpr float k4[] = {1, 1, 0, 1, 0, -1, 0, -1, -1};
constexpr float k5[] = {-1, 0, 0, 0, 0, 0, 0, 0, 2};
constexpr float k6[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, -7, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
constexpr float k7[] = {0.05f, 0.15f, 0.05f, 0.15f, 0.2f, 0.15f, 0.05f, 0.15f, 0.05f};
constexpr float k8[] = {-4, -4, -4, -4, 20, 0, -4, 0, 0};
constexpr float k9[] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
constexpr float k10[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr float k11[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
constexpr float k12[] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};

constexpr float e0[] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
constexpr float e1[] = {-1, -root2, -1, 0, 0, 0, 1, root2, 1};
constexpr float e2[] = {-1, 0, 1, -root2, 0, root2, -1, 0, 1};
constexpr float e4[] = {-2, -4, -4, -4, -2, -4, 0, 8, 0, -4, -4, 8, 24, 8, -4, -4, 0, 8, 0, -4, -2, -4, -4, -4, -2};
constexpr float e5[] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, -23, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1};
constexpr float e6[] = {-2, -2, -2, -2, 16, -2, -2, -2, -2};
constexpr float e7[] = {0, 1, 2, 1, 0, 1, 2, 3, 2, 0, 2, 3, -35, 3, 2, 1, 2, 3, 2, 1, 0, 1, 2, 1, 0};
constexpr float e8[] = {0, -2, 0, -2, 8, -2, 0, -2, 0};

// Indexed by filter code, so the order of the rows is part of the interface. Weights times scale
// mostly add up to 1, which keeps flat areas at their level: k11 adds up to 16 and is scaled by
// 1/16. Others, such as k0, add up to 0 and leave only differences; k4 does too, and its offset of
// 128 lifts flat areas to mid grey.
const filter_kernel filters[13] = {
    {5, 5, k0, 1, 0, true},   {5, 5, k1, 1, 0, true},        {5, 5, k2, 1, 0, true},
    {5, 5, k3, 1, 0, true},   {3, 3, k4, 1, 128, true},      {3, 3, k5, 1, 0, false},
    {5, 5, k6, 1, 0, false},  {3, 3, k7, 1, 0, false},       {3, 3, k8, 1, 0, true},
    {3, 3, k9, 1, 0, false},  {3, 3, k10, 1.0f / 9, 0, false}, {3, 3, k11, 1.0f / 16, 0, false},
    {3, 3, k12, 1, 0, true},
};
// Indexed by edge type; EDGE_TYPE_COUNT must not exceed the nine rows. Types 1 and 3 share e1 and
// so give the same result.
const filter_kernel edges[9] = {
    {3, 3, e0, 1, 0, true}, {3, 3, e1, 1, 0, true}, {3, 3, e2, 1, 0, true},
    {3, 3, e1, 1, 0, true}, {5, 5, e4, 1, 0, true}, {5, 5, e5, 1, 0, true},
    {3, 3, e6, 1, 0, true}, {5, 5, e7, 1, 0, true}, {3, 3, e8, 1, 0, true},
};
// clang-format on

void painted_box(const layer_bitmap* layer, RECT* box) {
    layer_bitmap_painted_box(layer, box);
    layer_bitmap_clip_rect(layer, box);
}

// Returns 1 without touching the layer when nothing is painted, and 0 when the new picture cannot
// be made or installed.
int apply_kernel(layer_bitmap* layer, const rgn* selection, const filter_kernel* k) {
    RECT box;
    painted_box(layer, &box);
    if (rect_is_empty(&box)) return 1;
    dib* result = dib_filter_convolve(layer->image, &box, selection, k->weights, k->width, k->height, k->scale,
                                      k->offset);
    if (!result) return 0;
    // The grey step works on the new picture before it is installed, so a failure below leaves the
    // layer's own image as it was.
    if (k->grey) dib_filter_grey(result, nullptr, selection);
    if (!layer_bitmap_set_image(layer, result)) {
        // The layer has not taken the picture over, so it is still ours to free.
        dib_free(result);
        return 0;
    }
    return 1;
}

// Direct reads of a layer's pixels for the blurs' inner loops.
struct layer_reader {
    // Borrowed, and the strides are taken once, so the layer must keep its images for as long as
    // the reader is used.
    const layer_bitmap* layer;
    size_t stride, alpha_stride;
    bool read(LONG x, LONG y, BYTE* bgra) const {
        if (x < 0 || y < 0 || x >= layer->width || y >= layer->height) return false;
        // Rows are stored bottom-up: y = 0 is the last row in memory, at (height - 1) * stride.
        const BYTE* p = layer->image_bits + size_t(layer->height - 1 - y) * stride + size_t(x) * 3;
        bgra[0] = p[0], bgra[1] = p[1], bgra[2] = p[2];
        // A layer without an alpha plane reads as fully opaque, so blur_sum never drops its
        // samples.
        bgra[3] = layer->alpha ? layer->alpha_bits[size_t(layer->height - 1 - y) * alpha_stride + size_t(x)] : 255;
        return true;
    }
};

layer_reader reader_of(const layer_bitmap* layer) {
    return layer_reader{layer, dib_row_stride(layer->image), layer->alpha ? dib_row_stride(layer->alpha) : 0};
}

layer_bitmap* work_layer_like(const layer_bitmap* layer) {
    return layer->alpha
               ? layer_bitmap_create_alpha(layer->width, layer->height, layer->thumb_width, layer->thumb_height)
               : layer_bitmap_create(layer->width, layer->height, layer->thumb_width, layer->thumb_height);
}

// The cast cuts toward zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives -3.
// Offsets on both sides of a pixel are thus rounded alike.
LONG round_half_away(float v) { return v >= 0 ? LONG(v + 0.5f) : LONG(v - 0.5f); }

// Sums of the samples of one output pixel, each weighed by a whole number. The colour is the
// weighted mean of the samples that carry colour (any but a transparent one), the alpha the
// weighted mean of every sample inside the layer, each rounded to the nearest level (halves
// up): a flat picture stays flat, also where samples fall outside the layer.
struct blur_sum {
    int b = 0, g = 0, r = 0, a = 0, colour_weight = 0, alpha_weight = 0;
    void add(const BYTE* bgra, int w) {
        // Alpha is counted before the transparent test. One opaque sample with red 200 and one
        // transparent sample of equal weight give red 200 at alpha 128, so the edge fades without
        // darkening.
        a += bgra[3] * w;
        alpha_weight += w;
        if (bgra[3] == 0) return;
        b += bgra[0] * w, g += bgra[1] * w, r += bgra[2] * w;
        colour_weight += w;
    }
    // Rounds in whole numbers: sum 5 over weight 2 gives (10 + 2) / 4 = 3. The weight must be
    // above 0. The weights of spin_blur_apply add up to n * n, so the numerator can reach 511 * n
    // * n, which fits an int up to n = 2050.
    static BYTE mean(int sum, int weight) { return BYTE((2 * sum + weight) / (2 * weight)); }
    // Writes the result into the work layer; false when nothing was written.
    bool write(layer_bitmap* work, LONG x, LONG y, BYTE* out) const {
        // Colour weight never exceeds alpha weight, so this test also guards the alpha division
        // below. On false, out keeps its old contents, which motion_blur_apply relies on.
        if (colour_weight <= 0) return false;
        const BYTE alpha = work->alpha ? mean(a, alpha_weight) : 255;
        if (alpha == 0) return false;
        out[0] = mean(b, colour_weight), out[1] = mean(g, colour_weight), out[2] = mean(r, colour_weight);
        out[3] = alpha;
        BYTE* p = work->image_bits + size_t(work->height - 1 - y) * dib_row_stride(work->image) + size_t(x) * 3;
        p[0] = out[0], p[1] = out[1], p[2] = out[2];
        if (work->alpha)
            work->alpha_bits[size_t(work->height - 1 - y) * dib_row_stride(work->alpha) + size_t(x)] = alpha;
        return true;
    }
};

} // namespace

const filter_kernel* filter_kernel_of(int code) { return code >= 0 && code < 13 ? &filters[code] : nullptr; }
const filter_kernel* edge_kernel_of(int type) { return type >= 0 && type < EDGE_TYPE_COUNT ? &edges[type] : nullptr; }

int filter_apply(layer_bitmap* layer, const rgn* selection, int code, int amount) {
    if (!layer || !layer->image) return 0;
    if (const filter_kernel* k = filter_kernel_of(code)) return apply_kernel(layer, selection, k);
    // An unknown code counts as success and changes nothing. The range test and the final else
    // below need the three remaining codes to be consecutive, with auto levels first and scatter
    // last.
    if (code < FILTER_AUTO_LEVELS || code > FILTER_SCATTER) return 1;
    RECT box;
    painted_box(layer, &box);
    if (rect_is_empty(&box)) return 1;
    amount = std::clamp(amount, 1, FILTER_MAX_AMOUNT);
    dib* result = nullptr;
    if (code == FILTER_AUTO_LEVELS)
        result = dib_filter_auto_levels(layer->image, &box, selection);
    else if (code == FILTER_MOSAIC)
        result = dib_filter_mosaic(layer->image, &box, selection, amount);
    else
        result = dib_filter_scatter_seeded(layer->image, &box, selection, amount, uint32_t(crt_rand()));
    if (!result) return code == FILTER_AUTO_LEVELS ? 1 : 0; // auto levels gives null for an empty area
    // The result may be the layer's own image, which must be neither installed again nor freed.
    if (result != layer->image && !layer_bitmap_set_image(layer, result)) {
        dib_free(result);
        return 0;
    }
    layer_bitmap_update_thumbnail(layer);
    return 1;
}

int edge_apply(layer_bitmap* layer, const rgn* selection, int type) {
    if (!layer || !layer->image) return 0;
    const filter_kernel* k = edge_kernel_of(type);
    return k ? apply_kernel(layer, selection, k) : 1;
}

int motion_blur_apply(layer_bitmap* layer, const rgn* selection, int distance, int angle) {
    if (!layer || !layer->image || distance <= 0 || angle < 0 || angle > 180) return 0;
    RECT area;
    if (!fx_layer_area(layer, selection, &area)) return 0;
    const int n = std::min(distance, BLUR_MAX_DISTANCE);
    layer_bitmap* work = work_layer_like(layer);
    if (!work) return 0;
    const layer_reader in = reader_of(layer);
    const float t = float(angle * pi_single / 180);
    // The angle is measured with y pointing up while rows count downward, hence the minus. Samples
    // run to both sides of the pixel, so 0 to 180 degrees covers every direction.
    const float cx = std::cos(t), cy = -std::sin(t);
    // Starts transparent, so a repeat before the first written pixel adds alpha weight but no
    // colour.
    BYTE last[4] = {0, 0, 0, 0};
    LONG last_x = area.left, last_y = area.top;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            blur_sum sum;
            float ox = -n * cx, oy = -n * cy;
            // Takes 2n + 1 samples, the pixel itself in the middle: n = 3 gives 7.
            for (int k = -n; k <= n; ++k, ox += cx, oy += cy) {
                const LONG sx = x + round_half_away(ox), sy = y + round_half_away(oy);
                BYTE sample[4];
                if (!in.read(sx, sy, sample)) continue;
                // Transparent samples near the last output repeat its colour and alpha, so that a
                // stroke smears out into its transparent surroundings instead of thinning at once.
                const bool repeat_last = layer->alpha && sample[3] == 0 &&
                                         std::hypot(double(sx - last_x), double(sy - last_y)) <= double(n);
                sum.add(repeat_last ? last : sample, 1); // every sample weighs the same
            }
            // Each written pixel becomes the colour that later ones may repeat, so the result
            // depends on the scan order and the loops cannot be reordered or run in parallel.
            if (sum.write(work, x, y, last)) last_x = x, last_y = y;
        }
    const int done = fx_layer_copy_selected(work, selection, layer);
    layer_bitmap_free(work);
    return done;
}

int spin_blur_apply(layer_bitmap* layer, const rgn* selection, int steps) {
    if (!layer || !layer->image || steps <= 0) return 0;
    RECT area;
    if (!fx_layer_area(layer, selection, &area)) return 0;
    const int n = std::min(steps, BLUR_MAX_STEPS);
    layer_bitmap* work = work_layer_like(layer);
    if (!work) return 0;
    const layer_reader in = reader_of(layer);
    const LONG centre_x = layer->width / 2, centre_y = layer->height / 2;
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) {
            // The line's direction is worked out anew for each pixel from its offset to the
            // layer's centre, with y turned to point up.
            const float p = vec_angle(int(x - centre_x), int(centre_y - y));
            const float cx = std::cos(p), cy = -std::sin(p);
            blur_sum sum;
            float ox = -n * cx, oy = -n * cy;
            for (int k = -n; k <= n; ++k, ox += cx, oy += cy) {
                // The nearer the sample, the more it weighs: n - |k|, nothing at the ends.
                const int weight = n - std::abs(k);
                BYTE sample[4];
                // For n = 3 the weights are 0, 1, 2, 3, 2, 1, 0, adding up to 9. With n = 1 only
                // the pixel itself counts and keeps its value.
                if (weight <= 0 || !in.read(x + round_half_away(ox), y + round_half_away(oy), sample)) continue;
                sum.add(sample, weight);
            }
            BYTE out[4];
            sum.write(work, x, y, out);
        }
    // The copy's result is the return value; the work layer is freed either way.
    const int done = fx_layer_copy_selected(work, selection, layer);
    layer_bitmap_free(work);
    return done;
}
