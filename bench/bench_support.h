#pragma once
// Pieces several benchmark programs share: the photo-like test picture and the timing of an
// operation on a fresh copy of a layer.
#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

// The stock tree beside the build's programs ("<build>/share/mox/"), where the benchmarks read
// brushes and tips from.
inline std::string bench_stock_folder() {
    char program[4096];
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    const std::string folder = n > 0 ? std::string(program, static_cast<size_t>(n)) : std::string();
    return folder.substr(0, folder.find_last_of('/') + 1) + "../share/mox/";
}

// A photo-like 24-bit picture: smooth gradients with some detail, the same on every run.
inline dib* bench_photo_picture(int width, int height) {
    dib* d = dib_create(width, height, true, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* p = dib_pixel_ptr(d, 0, y);
        for (int x = 0; x < width; ++x, p += 3) {
            int ripple = ((x * 7 + y * 3) % 23) - 11;
            p[0] = BYTE(std::abs((x / 8 + ripple) % 256));
            p[1] = BYTE((y / 5 + x / 16) & 255);
            p[2] = BYTE(std::abs((255 - y / 5 + ripple) % 256));
        }
    }
    return d;
}

// Paints rows top..bottom of a layer with gradients, some detail and a varying alpha (the
// pattern shifts with the layer's index), then grows its painted box over them and renews its
// thumbnail: what the document benchmarks' layers carry.
inline void bench_paint_layer_rows(layer_bitmap* b, int index, int top, int bottom) {
    const int width = dib_width(b->image);
    for (int y = top; y < bottom; y++) {
        BYTE* p = dib_pixel_ptr(b->image, 0, y);
        BYTE* a = b->alpha ? dib_pixel_ptr(b->alpha, 0, y) : nullptr;
        for (int x = 0; x < width; x++, p += 3) {
            const int ripple = ((x * 7 + y * 3 + index * 13) % 23) - 11;
            p[0] = BYTE(std::abs((x / 8 + ripple) % 256));
            p[1] = BYTE((y / 5 + x / 16 + index * 9) & 255);
            p[2] = BYTE(std::abs((255 - y / 5 + ripple) % 256));
            if (a) a[x] = BYTE(128 + ripple * 8);
        }
    }
    RECT band{0, top, width, bottom};
    layer_bitmap_extend_box(b, &band);
    layer_bitmap_update_thumbnail(b);
}

// Times apply(layer) on a fresh clone of source each iteration: operations that change the
// layer in place must not see their own earlier results. Cloning and freeing are not timed.
template <typename Apply> void bench_on_clones(benchmark::State& state, const layer_bitmap* source, Apply apply) {
    for (auto _ : state) {
        state.PauseTiming();
        layer_bitmap* l = layer_bitmap_clone(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(apply(l));
        state.PauseTiming();
        layer_bitmap_free(l);
        state.ResumeTiming();
    }
}
