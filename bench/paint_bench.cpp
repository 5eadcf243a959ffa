// The raster brush engine's speed: single dabs of radius 1 to 200 painted into a layer, with and
// without the colour sampling of smudging, beside a plain fill of the same number of pixels in
// the same run (bench/paint_dab_ratio.sh prints the ratios: the engine's work per pixel over
// the memory's); a hard dab beside cairo's anti-aliased circle of the same radius and opacity
// on a 32-bit picture; and one whole stroke with every raster pen.
#include "bench/bench_support.h"
#include "document/layers/layer_bitmap.h"
#include "image/dib_core.h"
#include "image/regions/rgn_border.h"
#include "paint/brush/mp_surface.h"
#include "paint/pen/pen_engine.h"
#include "paint/pen/pen_resources.h"
#include "platform/system/platform_clock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include <cairo.h>
#include <unistd.h>

namespace {

constexpr int side = 512;

struct bench_layer {
    // Dabs go onto an opaque layer, so that smudging picks up paint and carries it on.
    explicit bench_layer(bool alpha = true)
        : layer(alpha ? layer_bitmap_create_alpha(side, side, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)
                      : layer_bitmap_create(side, side, LAYER_THUMB_WIDTH, LAYER_THUMB_HEIGHT)) {}
    ~bench_layer() { layer_bitmap_free(layer); }
    layer_bitmap* layer;
};

// The pixels a dab of this radius covers (those within the radius of its centre).
int64_t covered(float radius) {
    int64_t n = 0;
    const int r = static_cast<int>(std::ceil(radius)) + 1;
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const float dx = x + 0.5f - 0.25f, dy = y + 0.5f - 0.25f;
            if (dx * dx + dy * dy <= radius * radius) ++n;
        }
    return n;
}

void set_counters(benchmark::State& state, int64_t pixels) {
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixels / 1e6,
                                                     benchmark::Counter::kIsRate);
}

void BM_Dab(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const bool smudge = state.range(1) != 0;
    bench_layer l(false);
    mp_surface surface(0.2f, 0.3f, 0.8f);
    surface.layer = l.layer;
    const float cx = side / 2 + 0.25f, cy = side / 2 + 0.25f;
    float r = 0.2f, g = 0.3f, b = 0.8f, a = 1.0f;
    for (auto _ : state) {
        if (smudge) surface.get_color(cx, cy, radius, &r, &g, &b, &a);
        RECT rect;
        surface.draw_dab(cx, cy, radius, r, g, b, 0.5f, 0.8f, a, 1.0f, 0.0f, &rect);
        benchmark::DoNotOptimize(rect);
    }
    set_counters(state, covered(radius));
}

// The same number of pixels written plainly: colour and alpha, row by row.
void BM_PlainFill(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const int64_t pixels = covered(radius);
    bench_layer l;
    const int w = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(pixels))));
    for (auto _ : state) {
        int64_t left = pixels;
        for (int y = 0; left > 0; ++y) {
            const int n = static_cast<int>(std::min<int64_t>(w, left));
            BYTE* p = dib_pixel_ptr(l.layer->image, 0, y);
            BYTE* a = dib_pixel_ptr(l.layer->alpha, 0, y);
            for (int x = 0; x < n; ++x, p += 3) {
                p[0] = 200, p[1] = 70, p[2] = 50;
                a[x] = 128;
            }
            left -= n;
        }
        benchmark::ClobberMemory();
    }
    set_counters(state, pixels);
}

const int radii[] = {1, 2, 5, 10, 20, 50, 100, 200};

void dab_arguments(benchmark::internal::Benchmark* b) {
    for (int r : radii)
        for (int smudge : {0, 1}) b->Args({r, smudge});
}

void fill_arguments(benchmark::internal::Benchmark* b) {
    for (int r : radii) b->Args({r});
}

BENCHMARK(BM_Dab)->Apply(dab_arguments);
BENCHMARK(BM_PlainFill)->Apply(fill_arguments);

// One hard dab (hardness 1) at half opacity on an opaque layer, as a pen with full hardness
// paints it.
void BM_DabHard(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    bench_layer l(false);
    mp_surface surface(0.2f, 0.3f, 0.8f);
    surface.layer = l.layer;
    const float cx = side / 2 + 0.25f, cy = side / 2 + 0.25f;
    for (auto _ : state) {
        RECT rect;
        surface.draw_dab(cx, cy, radius, 0.2f, 0.3f, 0.8f, 0.5f, 1.0f, 1.0f, 1.0f, 0.0f, &rect);
        benchmark::DoNotOptimize(rect);
    }
    set_counters(state, covered(radius));
}

// The peer: cairo filling an anti-aliased circle of the same radius in the same colour at half
// opacity over an opaque 32-bit picture.
void BM_CairoCircle(benchmark::State& state) {
    const double radius = static_cast<double>(state.range(0));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 0.2, 0.3, 0.8, 0.5);
    const double cx = side / 2 + 0.25, cy = side / 2 + 0.25;
    for (auto _ : state) {
        cairo_new_path(cr);
        cairo_arc(cr, cx, cy, radius, 0.0, 2.0 * M_PI);
        cairo_fill(cr);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    set_counters(state, covered(static_cast<float>(radius)));
}

void hard_arguments(benchmark::internal::Benchmark* b) {
    for (int r : {10, 50, 100, 200}) b->Arg(r);
}

BENCHMARK(BM_DabHard)->Apply(hard_arguments);
BENCHMARK(BM_CairoCircle)->Apply(hard_arguments);

std::string g_stock;

// The stock tree beside the benchmark program: "Gpenpat\mp" is "<stock>/GLIB/penpat/mp".
void stock_resolver(char* out, const char* name) {
    std::string path = g_stock + "GLIB/" + (name[0] ? name + 1 : name);
    for (char& c : path)
        if (c == '\\') c = '/';
    std::snprintf(out, PEN_PATH_SIZE, "%s", path.c_str());
}

void BM_PenStroke(benchmark::State& state) {
    const pen_table_row* row = pen_table_find(static_cast<int32_t>(state.range(0)));
    mox_pen_engine engine;
    if (!engine.select_pen(row->key, 0) || !engine.set_size(0.6f)) {
        state.SkipWithError("the pen cannot be selected (is the stock tree built?)");
        return;
    }
    state.SetLabel(row->name);
    int64_t segments = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench_layer l;
        platform_clock_set_virtual(7);
        state.ResumeTiming();
        engine.begin_stroke(l.layer, 30, side / 2, 1, 0.3f);
        for (int i = 1; i <= 120; ++i) {
            platform_clock_advance(16);
            const float t = i / 120.0f;
            RECT d;
            engine.stroke_segment(1, l.layer, 30 + t * (side - 60), side / 2 + 120 * std::sin(t * 6.283f), 0x2040C0,
                                  1.0f, 0.3f + 0.7f * std::sin(t * 3.1416f), 0, 0, nullptr, nullptr, &d);
            ++segments;
        }
        engine.end_stroke();
        state.PauseTiming();
        {
            bench_layer discard; // freed outside the timing
        }
        state.ResumeTiming();
    }
    state.counters["segments/s"] = benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsRate);
}

void pen_arguments(benchmark::internal::Benchmark* b) {
    for (const pen_table_row& row : pen_table)
        if (row.engine == PEN_ENGINE_RASTER) b->Arg(row.key);
}

BENCHMARK(BM_PenStroke)->Apply(pen_arguments)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    g_stock = bench_stock_folder();
    pen_set_resource_resolver(stock_resolver);
    opacity_table_init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
