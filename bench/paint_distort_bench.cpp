// Distortions, noise, shadow and light of the painting engine, in process, on 1920 x 1080.
// bench/paint_vs_magick.sh sets ImageMagick beside the same operations.
#include "bench/bench_support.h"
#include "paint/effects/distort.h"
#include "paint/effects/shade.h"
#include "platform/crt_random.h"

#include <benchmark/benchmark.h>

namespace {

// Times lens, warp, water drop, mesh, noise, shadow and point light on a generated 1920 x 1080
// layer. Each benchmark gives on_1080p a lambda that applies one effect; on_1080p builds the layer
// with picture(), seeds the random generator, runs the lambda through bench_on_clones and then
// frees the layer. In the picture, the first two bytes of a pixel wrap every 256 pixels and the
// third changes in squares of 128: at 130, 10 the XOR is 136, which has bit 0x80 set and gives
// 200, while at 130, 140 it is 14 and gives 60.
layer_bitmap* picture(LONG w, LONG h, bool alpha) {
    layer_bitmap* l = alpha ? layer_bitmap_create_alpha(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                            : layer_bitmap_create(w, h, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE* p = dib_pixel_ptr(l->image, x, y);
            p[0] = BYTE(x), p[1] = BYTE(y), p[2] = BYTE((x ^ y) & 0x80 ? 200 : 60);
            // With alpha: a painted disc in the middle, as a shadow's source would be.
            if (alpha && (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < 400 * 400)
                *dib_pixel_ptr(l->alpha, x, y) = 255;
        }
    layer_bitmap_compute_painted_box(l);
    layer_bitmap_update_thumbnail(l);
    return l;
}

template <typename Apply> void on_1080p(benchmark::State& state, Apply apply, bool alpha = false) {
    layer_bitmap* source = picture(1920, 1080, alpha);
    // Seeding here gives an effect that draws from this generator the same starting sequence
    // whichever benchmarks ran before it. The seed is set once per run, ahead of all its rounds.
    crt_srand(1);
    bench_on_clones(state, source, apply);
    layer_bitmap_free(source);
}

void lens_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) {
        // The rectangle only receives what the call writes and is then dropped; the effect's
        // return value is what goes back to bench_on_clones.
        RECT dirty;
        return lens_apply(l, 960, 540, 400, 0.5f, nullptr, &dirty);
    });
}
BENCHMARK(lens_1080p)->Unit(benchmark::kMillisecond);

void warp_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) {
        RECT dirty;
        return warp_stroke_apply(l, 100, 200, 540, 1700, 540, 1.0f, 1.0f, nullptr, &dirty);
    });
}
BENCHMARK(warp_1080p)->Unit(benchmark::kMillisecond);

void water_drop_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) {
        RECT dirty;
        return water_drop_apply(l, 960, 540, 100, nullptr, &dirty);
    });
}
BENCHMARK(water_drop_1080p)->Unit(benchmark::kMillisecond);

void mesh_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) {
        RECT dirty;
        return mesh_distort_apply(l, nullptr, 40, &dirty);
    });
}
BENCHMARK(mesh_1080p)->Unit(benchmark::kMillisecond);

void noise_1080p(benchmark::State& state) {
    on_1080p(state,
             [](layer_bitmap* l) { return noise_texture_apply(RGB(255, 255, 255), l, 6, 3, 0.8f, nullptr, nullptr); });
}
BENCHMARK(noise_1080p)->Unit(benchmark::kMillisecond);

void shadow_1080p(benchmark::State& state) {
    // This is the one benchmark that asks for alpha, through the last argument. The opaque disc
    // around 960, 540 then spans rows 141 to 939, so it lies wholly inside the picture.
    on_1080p(
        state,
        [](layer_bitmap* l) {
            RECT dirty;
            // The same layer is passed as both the first and the third argument.
            return shadow_apply(l, nullptr, l, 315, 12, RGB(0, 0, 0), 0.8f, &dirty);
        },
        true);
}
BENCHMARK(shadow_1080p)->Unit(benchmark::kMillisecond);

void point_light_1080p(benchmark::State& state) {
    on_1080p(state, [](layer_bitmap* l) {
        RECT dirty;
        return point_light_apply(&dirty, nullptr, l, 960, 540, 300, 1.0f, RGB(255, 230, 180), 1.0f);
    });
}
BENCHMARK(point_light_1080p)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
