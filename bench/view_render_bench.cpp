// Rendering a 20-layer 1920 x 1080 document into a 1920 x 1080 frame through the view: the
// composition of every layer into the view's composite and the copy through the view at zoom
// 1, magnified, shrunk and rotated; flattening the layers into one picture; beside them the same
// 20-layer OVER composite done by pixman (the compositor under Cairo) on the same pictures, in
// the same run.
// Compares: each BM_Render* against BM_PixmanOver20Layers32 of the same run (aim: half its time),
// and each BM_Flatten* against it too (aim: at most its time); BM_ReadLayerPlanes and
// BM_FlattenArithmeticInCache* show what bounds them.
#include "bench/bench_support.h"
#include "document/document_shell.h"
#include "document/mox_file.h"
#include "image/pixel_layer_rows.h"
#include "platform/backends/backend.h"
#include "platform/window/win_window.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pixman.h>

namespace {

constexpr int width = 1920, height = 1080, layers = 20;

dib* g_back = nullptr;

// Every layer covers the whole frame with a gradient, some detail and a varying alpha, so that
// no part of the composition can be skipped.
void paint_layer(layer_bitmap* b, int index) { bench_paint_layer_rows(b, index, 0, height); }

struct bench_view {
    mox_file doc;
    HWND window = nullptr;
    bench_view() {
        g_back = dib_create(width, height, true, 0x808080);
        g_document_shell.desktop_rect = [](RECT* out) {
            *out = RECT{0, 0, width, height};
            return 1;
        };
        g_document_shell.desktop_back_buffer = []() { return g_back; };
        platform_start_headless(width, height);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "VIEW_BENCH";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "VIEW_BENCH", "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
        doc.init();
        doc.view->window = window;
        doc.new_document(width, height);
        paint_layer(doc.data->layer_bitmap(0), 0);
        for (int i = 1; i < layers; i++) {
            doc.data->add_layer(true);
            paint_layer(doc.data->layer_bitmap(i), i);
        }
    }
};

bench_view& shared() {
    static bench_view* v = new bench_view; // kept for the whole run
    return *v;
}

// The shared document, its view fitted to the frame at zoom and rotation.
bench_view& shared_at(LONG zoom, LONG rotation) {
    bench_view& v = shared();
    mox_file_canvas* view = v.doc.view;
    view->fit_to_view();
    view->zoom = zoom;
    view->rotation_degrees = rotation;
    view->clamp_scroll();
    return v;
}

// One repaint of the whole frame after every layer changed.
void render(benchmark::State& state, LONG zoom, LONG rotation) {
    bench_view& v = shared_at(zoom, rotation);
    for (auto _ : state) {
        v.doc.data->mark_dirty_layer(-1, false);
        v.doc.render(nullptr);
        benchmark::DoNotOptimize(dib_bits(g_back));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height * layers);
}

void BM_RenderZoom1(benchmark::State& state) { render(state, 1, 0); }
void BM_RenderZoomIn2(benchmark::State& state) { render(state, 2, 0); }
void BM_RenderZoomOut2(benchmark::State& state) { render(state, -2, 0); }
void BM_RenderRotated30(benchmark::State& state) { render(state, 1, 30); }
BENCHMARK(BM_RenderZoom1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderZoomIn2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderZoomOut2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRotated30)->Unit(benchmark::kMillisecond);

// Flattening the same 20 layers into one picture, as export, rendering, wallpaper, movie frames
// and the PSD merged image do: opaque, and with the alpha plane the PNG export keeps.
void flatten(benchmark::State& state, bool with_alpha) {
    bench_view& v = shared();
    for (auto _ : state) {
        dib* alpha = nullptr;
        dib* picture = v.doc.data->flatten(with_alpha ? &alpha : nullptr);
        benchmark::DoNotOptimize(picture);
        dib_free(picture);
        dib_free(alpha);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height * layers);
}

void BM_Flatten20Layers(benchmark::State& state) { flatten(state, false); }
void BM_Flatten20LayersWithAlpha(benchmark::State& state) { flatten(state, true); }
BENCHMARK(BM_Flatten20Layers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flatten20LayersWithAlpha)->Unit(benchmark::kMillisecond);

// What bounds the two: reading every plane of the 20 layers once (memory), and flattening's
// arithmetic alone, the 19 layers' first rows painted over one row again and again as often as
// the frame has rows (everything stays in the cache).
void BM_ReadLayerPlanes(benchmark::State& state) {
    bench_view& v = shared();
    for (auto _ : state) {
        uint64_t any = 0;
        for (int i = 0; i < layers; i++) {
            const layer_bitmap* b = v.doc.data->layer_bitmap(i);
            for (const dib* plane : {static_cast<const dib*>(b->image), static_cast<const dib*>(b->alpha)}) {
                if (!plane) continue;
                const BYTE* p = dib_bits(plane);
                const size_t size = dib_row_stride(plane) * size_t(dib_height(plane));
                for (size_t at = 0; at + 32 <= size; at += 32) {
                    uint64_t words[4];
                    std::memcpy(words, p + at, sizeof words);
                    any |= words[0] | words[1] | words[2] | words[3];
                }
            }
        }
        benchmark::DoNotOptimize(any);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height * layers);
}
BENCHMARK(BM_ReadLayerPlanes)->Unit(benchmark::kMillisecond);

void flatten_arithmetic(benchmark::State& state, bool with_alpha) {
    bench_view& v = shared();
    paint_over_rows rows;
    paint_over_rows_prepare(&rows, 1.0f);
    // Copies of the rows, which (unlike rows of the same place in pictures of the same size) do
    // not all fall on the same sets of the first-level cache.
    std::vector<std::vector<BYTE>> colours, alphas;
    std::vector<paint_over_layer> list;
    for (int i = 1; i < layers; i++) {
        const layer_bitmap* b = v.doc.data->layer_bitmap(i);
        colours.emplace_back(dib_pixel_ptr(b->image, 0, 0), dib_pixel_ptr(b->image, 0, 0) + 3 * width);
        alphas.emplace_back(dib_pixel_ptr(b->alpha, 0, 0), dib_pixel_ptr(b->alpha, 0, 0) + width);
    }
    for (size_t i = 0; i < colours.size(); i++)
        list.push_back(paint_over_layer{&rows, colours[i].data(), alphas[i].data(), 0, width});
    std::vector<BYTE> row(dib_pixel_ptr(v.doc.data->layer_bitmap(0)->image, 0, 0),
                          dib_pixel_ptr(v.doc.data->layer_bitmap(0)->image, 0, 0) + 3 * width);
    std::vector<BYTE> alpha(size_t(width), 255);
    for (auto _ : state) {
        for (int y = 0; y < height; y++)
            pixel_paint_over_layers(row.data(), with_alpha ? alpha.data() : nullptr, list.data(), int(list.size()),
                                    width, nullptr);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height * layers);
}
void BM_FlattenArithmeticInCache(benchmark::State& state) { flatten_arithmetic(state, false); }
void BM_FlattenArithmeticInCacheWithAlpha(benchmark::State& state) { flatten_arithmetic(state, true); }
BENCHMARK(BM_FlattenArithmeticInCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlattenArithmeticInCacheWithAlpha)->Unit(benchmark::kMillisecond);

// The view's copy alone (nothing to compose): what a repaint costs when no layer changed.
void copy(benchmark::State& state, LONG zoom, LONG rotation) {
    bench_view& v = shared_at(zoom, rotation);
    v.doc.render(nullptr);
    for (auto _ : state) {
        v.doc.render(nullptr);
        benchmark::DoNotOptimize(dib_bits(g_back));
    }
}

void BM_CopyThroughViewZoom1(benchmark::State& state) { copy(state, 1, 0); }
void BM_CopyThroughViewZoomIn2(benchmark::State& state) { copy(state, 2, 0); }
void BM_CopyThroughViewZoomOut2(benchmark::State& state) { copy(state, -2, 0); }
void BM_CopyThroughViewRotated30(benchmark::State& state) { copy(state, 1, 30); }
BENCHMARK(BM_CopyThroughViewZoom1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyThroughViewZoomIn2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyThroughViewZoomOut2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyThroughViewRotated30)->Unit(benchmark::kMillisecond);

pixman_image_t* wrap(dib* d, pixman_format_code_t format) {
    return pixman_image_create_bits(format, dib_width(d), dib_height(d), reinterpret_cast<uint32_t*>(dib_bits(d)),
                                    int(dib_row_stride(d)));
}

// pixman's OVER of the same 19 layers with their alpha planes onto the opaque bottom layer's
// copy: the composition alone, layer after layer over the whole frame.
void BM_PixmanOver20Layers(benchmark::State& state) {
    bench_view& v = shared();
    dib* frame = dib_clone(v.doc.data->layer_bitmap(0)->image);
    pixman_image_t* destination = wrap(frame, PIXMAN_r8g8b8);
    pixman_image_t* sources[layers] = {};
    pixman_image_t* masks[layers] = {};
    for (int i = 1; i < layers; i++) {
        sources[i] = wrap(v.doc.data->layer_bitmap(i)->image, PIXMAN_r8g8b8);
        masks[i] = wrap(v.doc.data->layer_bitmap(i)->alpha, PIXMAN_a8);
    }
    pixman_image_t* bottom = wrap(v.doc.data->layer_bitmap(0)->image, PIXMAN_r8g8b8);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, bottom, nullptr, destination, 0, 0, 0, 0, 0, 0, width, height);
        for (int i = 1; i < layers; i++)
            pixman_image_composite32(PIXMAN_OP_OVER, sources[i], masks[i], destination, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::DoNotOptimize(dib_bits(frame));
    }
    for (int i = 1; i < layers; i++) {
        pixman_image_unref(sources[i]);
        pixman_image_unref(masks[i]);
    }
    pixman_image_unref(bottom);
    pixman_image_unref(destination);
    dib_free(frame);
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height * layers);
}
BENCHMARK(BM_PixmanOver20Layers)->Unit(benchmark::kMillisecond);

// The same composite in the layout pixman prefers: premultiplied 32-bit layers over a 32-bit
// frame (its fastest OVER path), built from the same layers and alphas.
void BM_PixmanOver20Layers32(benchmark::State& state) {
    bench_view& v = shared();
    std::vector<uint32_t> frame(size_t(width) * height), bottom(size_t(width) * height);
    std::vector<std::vector<uint32_t>> layers32(layers);
    for (int i = 0; i < layers; i++) {
        const layer_bitmap* b = v.doc.data->layer_bitmap(i);
        std::vector<uint32_t>& out = i == 0 ? bottom : layers32[size_t(i)];
        out.resize(size_t(width) * height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const BYTE* p = dib_pixel_ptr(b->image, x, y);
                const uint32_t a = b->alpha ? *dib_pixel_ptr(b->alpha, x, y) : 255;
                const uint32_t r = p[2] * a / 255, g = p[1] * a / 255, bl = p[0] * a / 255;
                out[size_t(y) * width + x] = a << 24 | r << 16 | g << 8 | bl;
            }
    }
    pixman_image_t* destination = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, frame.data(), width * 4);
    pixman_image_t* base = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, bottom.data(), width * 4);
    pixman_image_t* sources[layers] = {};
    for (int i = 1; i < layers; i++)
        sources[i] = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, layers32[size_t(i)].data(), width * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, base, nullptr, destination, 0, 0, 0, 0, 0, 0, width, height);
        for (int i = 1; i < layers; i++)
            pixman_image_composite32(PIXMAN_OP_OVER, sources[i], nullptr, destination, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::DoNotOptimize(frame.data());
    }
    for (int i = 1; i < layers; i++) pixman_image_unref(sources[i]);
    pixman_image_unref(base);
    pixman_image_unref(destination);
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height * layers);
}
BENCHMARK(BM_PixmanOver20Layers32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
