// Masked compositing and layer pixel compositing of a 1920 x 1080 picture, in megapixels a
// second, each beside the same blend done by pixman (the compositor under Cairo) in the same
// run; and the region set operations on a selection covering the whole document.
//
// pixman works on the picture's own memory where it can: our 24-bit rows (blue, green, red,
// padded to 4 bytes) are its r8g8b8 format and our masks its a8, so "pixman, same pictures"
// blends exactly the bytes ours does; "pixman, 32-bit" is the layout pixman prefers.
#include "image/dib_composite.h"
#include "image/dib_core.h"
#include "image/pixel_layer.h"
#include "image/regions/rgn_border.h"
#include "image/regions/rgn_set.h"
#include "image/regions/rgn_shape.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <pixman.h>

namespace {

constexpr int width = 1920, height = 1080;
constexpr double megapixels = double(width) * height / 1e6;

dib* make_picture(int seed) {
    dib* d = dib_create(width, height, true, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* p = dib_pixel_ptr(d, 0, y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = BYTE(x * 3 + seed);
            p[1] = BYTE(y * 5 + x / 7);
            p[2] = BYTE((x ^ y) + seed * 7);
        }
    }
    return d;
}

// A soft mask: a quarter fully transparent, a quarter opaque, the rest graded.
dib* make_mask() {
    dib* d = dib_create(width, height, false, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* p = dib_pixel_ptr(d, 0, y);
        for (int x = 0; x < width; ++x) {
            const int band = x * 4 / width;
            p[x] = band == 0 ? 0 : band == 1 ? 255 : BYTE((x + y) & 255);
        }
    }
    return d;
}

void report(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- masked compositing ----------------------------------------------------------------------

void masked_source_ours(benchmark::State& state) {
    dib *dst = make_picture(1), *src = make_picture(2), *mask = make_mask();
    for (auto _ : state) {
        dib_composite_masked(dib_masked_job{dst, 0, 0, src, 0, 0, mask, 0, 0, 0, width, height});
        benchmark::ClobberMemory();
    }
    report(state);
    dib_free(dst);
    dib_free(src);
    dib_free(mask);
}

void masked_colour_ours(benchmark::State& state) {
    dib *dst = make_picture(1), *mask = make_mask();
    for (auto _ : state) {
        dib_blend_masked(dib_masked_opacity_job{dst, 0, 0, nullptr, 0, 0, mask, 0, 0, 0x3366CC, 0.7f, width, height});
        benchmark::ClobberMemory();
    }
    report(state);
    dib_free(dst);
    dib_free(mask);
}

pixman_image_t* wrap(dib* d, pixman_format_code_t format) {
    return pixman_image_create_bits(format, dib_width(d), dib_height(d), reinterpret_cast<uint32_t*>(dib_bits(d)),
                                    int(dib_row_stride(d)));
}

// Times pixman's OVER of s through the mask m (null: none) onto d, the whole picture each
// iteration, then lets the three images go.
void run_pixman_over(benchmark::State& state, pixman_image_t* s, pixman_image_t* m, pixman_image_t* d) {
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::ClobberMemory();
    }
    report(state);
    pixman_image_unref(d);
    pixman_image_unref(s);
    if (m) pixman_image_unref(m);
}

void masked_source_pixman_same(benchmark::State& state) {
    dib *dst = make_picture(1), *src = make_picture(2), *mask = make_mask();
    pixman_image_t *d = wrap(dst, PIXMAN_r8g8b8), *s = wrap(src, PIXMAN_r8g8b8), *m = wrap(mask, PIXMAN_a8);
    run_pixman_over(state, s, m, d);
    dib_free(dst);
    dib_free(src);
    dib_free(mask);
}

void masked_source_pixman_32(benchmark::State& state) {
    std::vector<uint32_t> dst(size_t(width) * height, 0xFF336699), src(size_t(width) * height, 0xFF996633);
    dib* mask = make_mask();
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, dst.data(), width * 4);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, src.data(), width * 4);
    pixman_image_t* m = wrap(mask, PIXMAN_a8);
    run_pixman_over(state, s, m, d);
    dib_free(mask);
}

void masked_colour_pixman_same(benchmark::State& state) {
    dib *dst = make_picture(1), *mask = make_mask();
    pixman_image_t *d = wrap(dst, PIXMAN_r8g8b8), *m = wrap(mask, PIXMAN_a8);
    const pixman_color_t colour{0xCCCC * 7 / 10, 0x6666 * 7 / 10, 0x3333 * 7 / 10, 0xFFFF * 7 / 10};
    pixman_image_t* s = pixman_image_create_solid_fill(&colour);
    run_pixman_over(state, s, m, d);
    dib_free(dst);
    dib_free(mask);
}

// ---- layer pixel compositing -----------------------------------------------------------------

// A colour painted over every pixel of a layer with an alpha plane, one pixel at a time, as
// strokes and fills do.
void layer_paint_over_ours(benchmark::State& state) {
    opacity_table_init();
    dib *image = make_picture(3), *alpha = make_mask();
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixel_paint_over_at(nullptr, image, alpha, x, y, 200, 120, 40, 0.3f);
        benchmark::ClobberMemory();
    }
    report(state);
    dib_free(image);
    dib_free(alpha);
    opacity_table_free();
}

// The same through the cells of a selection covering the whole document (soft edge included).
void layer_paint_cells_ours(benchmark::State& state) {
    opacity_table_init();
    dib *image = make_picture(3), *alpha = make_mask();
    rgn* selection = rgn_create_rect(0, width, 0, height);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                DWORD cell = 0;
                if (rgn_get_cell(selection, x, y, &cell))
                    pixel_paint_cell_clipped(cell, image, alpha, x, y, 200, 120, 40, 0.3f, selection, nullptr);
            }
        benchmark::ClobberMemory();
    }
    report(state);
    rgn_free(selection);
    dib_free(image);
    dib_free(alpha);
    opacity_table_free();
}

// pixman's nearest blend: a solid colour at 0.3 over a transparent-capable 32-bit layer.
void layer_paint_over_pixman(benchmark::State& state) {
    std::vector<uint32_t> layer(size_t(width) * height);
    for (size_t i = 0; i < layer.size(); ++i) layer[i] = uint32_t(i * 2654435761u) | 0x40000000;
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, layer.data(), width * 4);
    const pixman_color_t colour{uint16_t(200 * 257 * 3 / 10), uint16_t(120 * 257 * 3 / 10), uint16_t(40 * 257 * 3 / 10),
                                uint16_t(0xFFFF * 3 / 10)};
    pixman_image_t* s = pixman_image_create_solid_fill(&colour);
    run_pixman_over(state, s, nullptr, d);
}

// ---- region set operations on a whole-document selection -----------------------------------

struct selection_pair {
    rgn* document = rgn_create_rect(0, width, 0, height);
    rgn* ellipse = rgn_create_ellipse(width / 2 + 300, height / 2, 700, 420);
    ~selection_pair() {
        rgn_free(document);
        rgn_free(ellipse);
    }
};

template <rgn* (*op)(const rgn*, const rgn*)> void region_set_op(benchmark::State& state) {
    selection_pair p;
    for (auto _ : state) {
        rgn* result = op(p.document, p.ellipse);
        benchmark::DoNotOptimize(result);
        rgn_free(result);
    }
    report(state);
}

void region_from_mask(benchmark::State& state) {
    std::vector<BYTE> mask(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) mask[size_t(y) * width + x] = (x / 40 + y / 40) % 5 != 0;
    for (auto _ : state) {
        rgn* result = rgn_from_mask(mask.data(), width, height);
        benchmark::DoNotOptimize(result);
        rgn_free(result);
    }
    report(state);
}

} // namespace

BENCHMARK(masked_source_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(masked_source_pixman_same)->Unit(benchmark::kMillisecond);
BENCHMARK(masked_source_pixman_32)->Unit(benchmark::kMillisecond);
BENCHMARK(masked_colour_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(masked_colour_pixman_same)->Unit(benchmark::kMillisecond);
BENCHMARK(layer_paint_over_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(layer_paint_cells_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(layer_paint_over_pixman)->Unit(benchmark::kMillisecond);
BENCHMARK(region_set_op<rgn_union>)->Name("region_union")->Unit(benchmark::kMillisecond);
BENCHMARK(region_set_op<rgn_intersect>)->Name("region_intersect")->Unit(benchmark::kMillisecond);
BENCHMARK(region_set_op<rgn_subtract>)->Name("region_subtract")->Unit(benchmark::kMillisecond);
BENCHMARK(region_from_mask)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
