// Fills, filters and blurs of the painting engine, in process: the flood fill on a 4096 x 4096
// layer and every filter code, edge kernel and blur on 1920 x 1080. bench/paint_vs_magick.sh
// sets ImageMagick beside the same operations.
#include "bench/bench_support.h"
#include "paint/effects/fill.h"
#include "paint/effects/filter.h"
#include "paint/effects/wand.h"

#include <benchmark/benchmark.h>

namespace {

// Times fills, the magic wand, filters, edge kernels and blurs on generated layers. The 1920 x
// 1080 benchmarks go through on_1080p, which builds one picture, runs the given lambda on it
// through bench_on_clones and frees it; the two 4096 x 4096 ones set up their own layer. The
// picture mixes smooth ramps, which wrap every 256 pixels, with hard steps between 60 and 200 at
// the borders of squares of 128 pixels, so a filter meets both gradual and sudden changes.
layer_bitmap* picture(LONG w, LONG h) {
    layer_bitmap* l = layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(l->image, x, y);
            p[0] = BYTE(x), p[1] = BYTE(y), p[2] = BYTE((x ^ y) & 0x80 ? 200 : 60);
        }
    layer_bitmap_update_thumbnail(l);
    return l;
}

void flood_4096(benchmark::State& state) {
    // The layer is used as created, without the ramps and steps of picture(). The flood starts at
    // 2048, 2048, the middle.
    layer_bitmap* source = layer_bitmap_create(4096, 4096, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    bench_on_clones(state, source, [](layer_bitmap* l) {
        RECT dirty;
        return fill_apply(l, FILL_FLOOD, 2048, 2048, 0, 0, RGB(200, 30, 10), 0, 1, 1, nullptr, nullptr, 32, &dirty);
    });
    layer_bitmap_free(source);
}
BENCHMARK(flood_4096)->Unit(benchmark::kMillisecond);

void wand_4096(benchmark::State& state) {
    layer_bitmap* l = picture(4096, 4096);
    // All rounds share one layer without cloning, so this relies on the selection leaving the
    // pixels as they are. Freeing the region is part of the time.
    for (auto _ : state) {
        rgn* r = magic_wand_select(l, 10, 10, 128);
        benchmark::DoNotOptimize(r);
        rgn_free(r);
    }
    layer_bitmap_free(l);
}
BENCHMARK(wand_4096)->Unit(benchmark::kMillisecond);

template <typename Apply> void on_1080p(benchmark::State& state, Apply apply) {
    layer_bitmap* source = picture(1920, 1080);
    bench_on_clones(state, source, apply);
    layer_bitmap_free(source);
}

void filter_1080p(benchmark::State& state) {
    const int code = int(state.range(0));
    on_1080p(state, [code](layer_bitmap* l) { return filter_apply(l, nullptr, code, 4); });
}
// DenseRange includes both ends, hence the minus one: each code from 0 up to the last becomes a
// benchmark of its own, and a code added within the count is timed without a change here.
BENCHMARK(filter_1080p)->DenseRange(0, FILTER_CODE_COUNT - 1)->Unit(benchmark::kMillisecond);

void edge_1080p(benchmark::State& state) {
    const int type = int(state.range(0));
    on_1080p(state, [type](layer_bitmap* l) { return edge_apply(l, nullptr, type); });
}
BENCHMARK(edge_1080p)->DenseRange(0, EDGE_TYPE_COUNT - 1)->Unit(benchmark::kMillisecond);

void motion_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) { return motion_blur_apply(l, nullptr, 5, 30); });
}
BENCHMARK(motion_1080p)->Unit(benchmark::kMillisecond);

void spin_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) { return spin_blur_apply(l, nullptr, 5); });
}
BENCHMARK(spin_1080p)->Unit(benchmark::kMillisecond);

void radial_fill_1080p(benchmark::State& state) {
    // Unlike the flood, this passes two real colours, red and blue, and starts from 960, 540, the
    // middle of the picture.
    on_1080p(state, [](layer_bitmap* l) {
        RECT dirty;
        return fill_apply(l, FILL_RADIAL, 960, 540, 0, 0, RGB(255, 0, 0), RGB(0, 0, 255), 1, 1, nullptr, nullptr, 0,
                          &dirty);
    });
}
BENCHMARK(radial_fill_1080p)->Unit(benchmark::kMillisecond);

} // namespace

// This defines main, so it has to stay outside the unnamed namespace. The BENCHMARK lines above
// have registered their functions before main runs.
BENCHMARK_MAIN();
